#!/usr/bin/env bash
# Builds the wallet's third-party libraries for Windows x86-64 as static
# libraries, from Debian 12's source packages (with Debian's patches), with the
# MinGW-w64 cross compiler, into one prefix outside the checkout:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet/win64-deps-<key>
# The key covers the source package versions, the compiler and RECIPE, so a
# second run finds the finished prefix (its stamp file) and returns at once.
# The last line of output is the prefix's path.
#
# Needs: g++-mingw-w64-x86-64-posix, cmake, ninja, pkg-config, autoconf,
# automake, libtool, dpkg-dev (scripts/test-windows.sh installs them).
# Environment: TALVO_WIN64_JOBS (make -j, default 2).
set -euo pipefail
shopt -s inherit_errexit

JOBS=${TALVO_WIN64_JOBS:-2}
HOST=x86_64-w64-mingw32
CC_WIN=$HOST-gcc-posix
CXX_WIN=$HOST-g++-posix
CACHE_ROOT=${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet
SOURCES_DIR=$CACHE_ROOT/win64-sources
# Raise when a change below alters what gets built (flags, libraries, .pc files).
RECIPE=1

# Debian source package names, in build order (curl needs OpenSSL's prefix).
PACKAGES=(openssl curl libsodium libsecp256k1 glfw3 googletest benchmark utf8proc
  nlohmann-json3 libstb qr-code-generator imgui)

log() { echo "win64-deps: $*" >&2; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# --- source packages --------------------------------------------------------
ensure_deb_src() {
  if [ -n "$(apt-cache showsrc openssl 2>/dev/null)" ]; then return; fi
  local list=/etc/apt/sources.list.d/talvo-deb-src.sources
  log "adding Debian 12 source packages to apt ($list)"
  $SUDO tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
}

# The files apt would fetch for a source package: "URI name" per line.
source_uris() {
  # Run away from any fetched files: apt leaves those out of the list.
  (cd / && apt-get source --print-uris -qq "$1" 2>/dev/null) | sed -n "s/^'\([^']*\)' \([^ ]*\) .*/\1 \2/p"
}

# Fetches the files of one source package into SOURCES_DIR (kept across runs).
# Only the upstream tarball is required: mirrors have answered 404 for a
# package's .dsc or Debian tarball while serving the upstream one.
fetch_source() {
  local pkg=$1 uri name
  while read -r uri name; do
    [ -s "$SOURCES_DIR/$name" ] && continue
    if ! curl -fsSL --retry 3 -o "$SOURCES_DIR/$name.part" "$uri"; then
      rm -f "$SOURCES_DIR/$name.part"
      case "$name" in
        *.orig.tar.?? | *.orig.tar.???) log "cannot fetch $uri"; return 1 ;;
        *) log "cannot fetch $uri (left out)"; continue ;;
      esac
    fi
    mv "$SOURCES_DIR/$name.part" "$SOURCES_DIR/$name"
  done < <(source_uris "$pkg")
}

dsc_of() { source_uris "$1" | awk '$2 ~ /\.dsc$/ {print $2}'; }
file_of() { source_uris "$1" | awk -v p="$2" '$2 ~ p {print $2}' | head -n1; }

# Unpacks a source package into the build folder with Debian's patches applied
# (by dpkg-source, or from the Debian tarball's quilt series when the .dsc is
# missing); prints the tree's path.
unpack() {
  local pkg=$1 dir=$WORK/$1 dsc orig debian patch
  dsc=$(dsc_of "$pkg")
  rm -rf "$dir"
  if [ -s "$SOURCES_DIR/$dsc" ] &&
    dpkg-source --no-check -x "$SOURCES_DIR/$dsc" "$dir" >"$WORK/$pkg.unpack.log" 2>&1; then
    echo "$dir"
    return
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  orig=$(file_of "$pkg" '\\.orig\\.tar\\.[a-z0-9]+$')
  tar -xf "$SOURCES_DIR/$orig" -C "$dir" --strip-components=1
  debian=$(file_of "$pkg" '\\.debian\\.tar\\.')
  if [ -n "$debian" ] && [ -s "$SOURCES_DIR/$debian" ]; then
    tar -xf "$SOURCES_DIR/$debian" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      while read -r patch _; do
        case "$patch" in '' | '#'*) continue ;; esac
        patch -d "$dir" -p1 -s <"$dir/debian/patches/$patch" >&2
      done <"$dir/debian/patches/series"
    fi
  fi
  echo "$dir"
}

# --- build helpers ----------------------------------------------------------
cmake_build() { # <source dir> <cmake args...>
  local src=$1; shift
  cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER=$CC_WIN -DCMAKE_CXX_COMPILER=$CXX_WIN -DCMAKE_RC_COMPILER=$HOST-windres \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$src/_build" -j "$JOBS"
  cmake --install "$src/_build"
}

configure_host() { # autotools configure for the cross target, static only
  ./configure --host=$HOST --prefix="$PREFIX" --libdir="$PREFIX/lib" \
    --enable-static --disable-shared CC=$CC_WIN CXX=$CXX_WIN "$@"
}

write_pc() { # <name> <contents>
  mkdir -p "$PREFIX/lib/pkgconfig"
  printf '%s\n' "prefix=$PREFIX" "$2" >"$PREFIX/lib/pkgconfig/$1.pc"
}

# --- one function per library -----------------------------------------------
build_openssl() {
  cd "$1"
  ./Configure mingw64 no-shared no-tests --prefix="$PREFIX" --libdir=lib \
    CC=$CC_WIN AR=$HOST-ar RANLIB=$HOST-ranlib RC=$HOST-windres
  make -j"$JOBS" build_libs
  make install_dev
}

build_curl() {
  cd "$1"
  # Only libcurl is installed; the curl tool and the manual are not needed.
  PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" configure_host \
    --with-openssl="$PREFIX" --without-libpsl --without-brotli --without-zstd --without-zlib \
    --without-libidn2 --without-nghttp2 --without-librtmp --without-libssh2 \
    --disable-ldap --disable-ldaps --disable-manual --disable-dict --disable-gopher \
    --disable-imap --disable-pop3 --disable-rtsp --disable-smtp --disable-telnet --disable-tftp \
    --disable-mqtt --disable-smb --disable-file --disable-ftp \
    LIBS="-lws2_32 -lcrypt32 -lbcrypt"
  make -j"$JOBS" -C lib
  make -C lib install
  make -C include install
  make install-pkgconfigDATA
}

build_libsodium() {
  cd "$1"
  # autogen.sh would download config.guess; autoreconf uses the installed one.
  autoreconf -ivf >/dev/null
  configure_host
  make -j"$JOBS" -C src
  make -C src install
  make install-pkgconfigDATA
}

build_libsecp256k1() {
  cd "$1"
  ./autogen.sh >/dev/null
  configure_host --enable-module-recovery --enable-module-ecdh --enable-module-extrakeys \
    --enable-module-schnorrsig --disable-tests --disable-exhaustive-tests --disable-benchmark
  make -j"$JOBS"
  make install
}

build_glfw3() {
  cmake_build "$1" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

build_googletest() {
  cmake_build "$1"
}

build_benchmark() {
  # Debian's patches remove the git lookup of the version: give it.
  local version
  version=$(dsc_of benchmark | sed -n 's/^benchmark_\([0-9.]*\).*/\1/p')
  cmake_build "$1" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DGIT_VERSION="$version"
}

build_utf8proc() {
  cmake_build "$1" -DUTF8PROC_ENABLE_TESTING=OFF
  # No .pc is installed; a static build must not see the API as dllimport.
  write_pc libutf8proc "includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: libutf8proc
Description: UTF8 processing
Version: 2.8.0
Libs: -L\${libdir} -lutf8proc
Cflags: -I\${includedir} -DUTF8PROC_STATIC"
}

build_nlohmann-json3() {
  cmake_build "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_libstb() {
  mkdir -p "$PREFIX/include/stb"
  cp "$1"/stb_*.h "$PREFIX/include/stb/"
  write_pc stb "includedir=\${prefix}/include/stb

Name: stb
Description: single-file image and audio processing libraries for C/C++
Version: 0.0
Cflags: -I\${includedir}"
}

build_qr-code-generator() {
  local out=$PREFIX/include/qrcodegen
  mkdir -p "$out" "$PREFIX/lib"
  $CXX_WIN -std=c++17 -O2 -c "$1/cpp/qrcodegen.cpp" -o "$1/qrcodegen.o"
  $HOST-ar rcs "$PREFIX/lib/libqrcodegencpp.a" "$1/qrcodegen.o"
  cp "$1/cpp/qrcodegen.hpp" "$out/"
  write_pc qrcodegencpp "includedir=\${prefix}/include/qrcodegen
libdir=\${prefix}/lib

Name: qrcodegencpp
Description: QR Code generator library - C++ version
Version: 1.8.0
Libs: -L\${libdir} -lqrcodegencpp
Cflags: -I\${includedir}"
}

build_imgui() {
  # The core, the GLFW and OpenGL 3 back ends and the std::string helpers, laid
  # out as Debian installs them (include/imgui/..., backends/ below it).
  local src=$1 inc=$PREFIX/include/imgui objs=() f
  mkdir -p "$inc/backends" "$PREFIX/lib"
  for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo \
    backends/imgui_impl_glfw backends/imgui_impl_opengl3 misc/cpp/imgui_stdlib; do
    objs+=("$src/$(basename "$f").o")
    echo "$CXX_WIN -std=c++17 -O2 -I$src -I$PREFIX/include -c $src/$f.cpp -o $src/$(basename "$f").o"
  done | xargs -P "$JOBS" -I{} sh -c '{}'
  rm -f "$PREFIX/lib/libimgui.a"
  $HOST-ar rcs "$PREFIX/lib/libimgui.a" "${objs[@]}"
  cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h "$inc/"
  cp "$src"/misc/cpp/imgui_stdlib.h "$inc/"
  cp "$src"/backends/imgui_impl_glfw.h "$src"/backends/imgui_impl_opengl3.h \
    "$src"/backends/imgui_impl_opengl3_loader.h "$inc/backends/"
  write_pc imgui "includedir=\${prefix}/include/imgui
libdir=\${prefix}/lib

Name: imgui
Description: Bloat-free Immediate Mode Graphical User interface for C++
Version: 1.86
Requires: stb glfw3
Libs: -L\${libdir} -limgui
Libs.private: -lopengl32 -limm32 -luser32
Cflags: -I\${includedir}"
}

# --- main -------------------------------------------------------------------
ensure_deb_src
mkdir -p "$SOURCES_DIR"

versions=""
for pkg in "${PACKAGES[@]}"; do
  dsc=$(dsc_of "$pkg")
  [ -n "$dsc" ] || { log "no Debian source package $pkg"; exit 1; }
  versions+="$dsc"$'\n'
done
key=$( { printf '%s' "$versions"; $CXX_WIN --version | head -n1; echo "recipe $RECIPE"; } | sha256sum | cut -c1-16)
PREFIX=$CACHE_ROOT/win64-deps-$key
STAMP=$PREFIX/.complete

if [ -f "$STAMP" ]; then
  log "reusing $PREFIX"
  echo "$PREFIX"
  exit 0
fi

WORK=$CACHE_ROOT/win64-build-$key
mkdir -p "$PREFIX" "$WORK"
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
export PKG_CONFIG_PATH=""
start=$SECONDS
for pkg in "${PACKAGES[@]}"; do
  # A library finished by an interrupted run is not built again.
  [ -f "$PREFIX/.done-$pkg" ] && continue
  fetch_source "$pkg"
  dir=$(unpack "$pkg")
  log "building $pkg ($(dsc_of "$pkg" | sed 's/\.dsc$//'))"
  t0=$SECONDS
  # In the background so that errexit holds inside the build function.
  (build_"$pkg" "$dir") >"$WORK/$pkg.log" 2>&1 &
  if ! wait $!; then
    log "building $pkg failed; last lines of $WORK/$pkg.log:"
    tail -n 30 "$WORK/$pkg.log" >&2
    exit 1
  fi
  log "built $pkg in $((SECONDS - t0)) s"
  rm -rf "$dir"
  touch "$PREFIX/.done-$pkg"
done
printf '%s' "$versions" >"$PREFIX/versions.txt"
touch "$STAMP"
rm -rf "$WORK"
log "done in $((SECONDS - start)) s"
echo "$PREFIX"
