#!/usr/bin/env bash
# Builds the wallet's third-party libraries for Windows x86-64 as static
# libraries, and the Tor client (tor.exe, on zlib and libevent built here and
# the same OpenSSL), from Debian 12's source packages (with Debian's patches),
# with the MinGW-w64 cross compiler, into one prefix outside the checkout:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet/win64-deps-<key>
# holding lib/, include/, lib/pkgconfig/, bin/tor.exe, bin/lyrebird.exe (the
# Snowflake transport, from scripts/build-snowflake-client.sh) and licenses/
# (one <package>.txt for each library inside talvo-wallet.exe or tor.exe, and
# the MinGW-w64 and GCC runtime licences).
# The key covers the source package versions, the compiler and RECIPE, so a
# second run finds the finished prefix (its stamp file) and returns at once.
# Nothing built carries a build path, a build date or a host name: the same
# sources give the same bytes in any cache folder.
# The last line of output is the prefix's path.
#
# Needs: g++-mingw-w64-x86-64-posix, cmake, ninja, pkg-config, autoconf,
# automake, libtool, dpkg-dev, golang-go, golang-snowflake-dev
# (scripts/install-deps.sh windows installs them).
# Environment: TALVO_WIN64_JOBS (make -j, default 2).
set -euo pipefail
shopt -s inherit_errexit

JOBS=${TALVO_WIN64_JOBS:-2}
HOST=x86_64-w64-mingw32
CC_WIN=$HOST-gcc-posix
CXX_WIN=$HOST-g++-posix
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE_ROOT=${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet
SOURCES_DIR=$CACHE_ROOT/win64-sources
# Raise when a change below alters what gets built (flags, libraries, .pc files).
RECIPE=2

# Debian source package names, in build order (curl and tor need OpenSSL's
# prefix, tor zlib's and libevent's). No benchmark framework: the Windows
# build has no benchmarks.
PACKAGES=(openssl curl libsodium libsecp256k1 glfw3 googletest utf8proc
  nlohmann-json3 libstb qr-code-generator imgui zlib libevent tor)
# Those whose code ends up in talvo-wallet.exe or tor.exe: their licences ship
# with the program (the test framework's does not).
SHIPPED=(openssl curl libsodium libsecp256k1 glfw3 utf8proc nlohmann-json3 libstb
  qr-code-generator imgui zlib libevent tor)

# OpenSSL reads openssl.cnf below OPENSSLDIR and loads engines and provider
# modules from ENGINESDIR and MODULESDIR. Compiled in, these must be folders
# only an administrator can write (those of the official Windows builds), not
# the build prefix: a C:\ path like that one any user may create, and the
# wallet or Tor would then load whatever library a planted openssl.cnf names.
OPENSSL_DIRS=("OPENSSLDIR=C:/Program Files/Common Files/SSL"
  "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
  "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules")

log() { echo "win64-deps: $*" >&2; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# --- source packages --------------------------------------------------------
# Source packages come from the archives apt already uses for binary ones: a
# deb-src twin of each enabled deb entry (scripts/apt-deb-src.sh).
ensure_deb_src() {
  if [ -n "$(apt-cache showsrc openssl 2>/dev/null)" ]; then return; fi
  local tmp written f
  tmp=$(mktemp -d)
  written=$(bash "$ROOT/scripts/apt-deb-src.sh" /etc/apt "$tmp/talvo-deb-src")
  if [ -z "$written" ]; then
    rm -rf "$tmp"
    log "apt has no enabled deb entry to take source packages from"
    return 1
  fi
  for f in $written; do
    log "adding source packages to apt: /etc/apt/sources.list.d/${f##*/}"
    $SUDO install -m 644 "$f" "/etc/apt/sources.list.d/${f##*/}"
  done
  rm -rf "$tmp"
  $SUDO apt-get update -qq
}

# The files apt would fetch for every source package, asked once per run (apt
# is slow to answer on a busy machine): "URI name SHA256" per line. Run away
# from any fetched files: apt leaves those out of the list.
print_uris() { # <package or package=version...>
  (cd / && apt-get source --print-uris -qq "$@" 2>/dev/null) |
    sed -n "s/^'\([^']*\)' \([^ ]*\) [0-9]* SHA256:\([0-9a-f]*\)$/\1 \2 \3/p"
}
list_all_uris() { print_uris "${PACKAGES[@]}" >"$URIS"; }
# The files of one source package (they are named <package>_<version>...).
source_uris() { awk -v p="$1_" 'index($2, p) == 1' "$URIS"; }

# Fetches one file into SOURCES_DIR and checks it against apt's signed index.
fetch_file() { # <uri> <name> <sha256>
  local part=$SOURCES_DIR/$2.part
  curl -fsSL --retry 3 -o "$part" "$1" || { rm -f "$part"; return 1; }
  if [ "$(sha256sum <"$part" | cut -d' ' -f1)" != "$3" ]; then
    rm -f "$part"
    log "$1 does not match apt's SHA-256"
    return 1
  fi
  mv "$part" "$SOURCES_DIR/$2"
}

# The same file (name and hash) as listed for the package's other versions:
# mirrors have answered 404 for an upstream tarball under a security update
# while serving it under the release's version.
other_uris() { # <package> <name> <sha256>
  local version
  apt-cache showsrc "$1" 2>/dev/null </dev/null | sed -n 's/^Version: //p' | sort -u |
    while read -r version; do
      print_uris "$1=$version" </dev/null | awk -v n="$2" -v h="$3" '$2 == n && $3 == h {print $1}'
    done
}

# Fetches the files of one source package into SOURCES_DIR (kept across runs).
# Only the upstream tarball is required: mirrors have answered 404 for a
# package's .dsc or Debian files while serving the upstream one.
fetch_source() {
  local pkg=$1 uri name sha alt fetched
  while read -r uri name sha; do
    [ -s "$SOURCES_DIR/$name" ] && continue
    fetch_file "$uri" "$name" "$sha" && continue
    fetched=0
    for alt in $(other_uris "$pkg" "$name" "$sha"); do
      [ "$alt" != "$uri" ] || continue
      if fetch_file "$alt" "$name" "$sha"; then
        log "fetched $name from $alt (same SHA-256)"
        fetched=1
        break
      fi
    done
    [ "$fetched" = 1 ] && continue
    case "$name" in
      *.orig.tar.?? | *.orig.tar.???) log "cannot fetch $uri"; return 1 ;;
      *) log "cannot fetch $uri (left out)" ;;
    esac
  done < <(source_uris "$pkg")
}

dsc_of() { source_uris "$1" | awk '$2 ~ /\.dsc$/ {print $2}'; }
file_of() { source_uris "$1" | awk -v p="$2" '$2 ~ p {print $2}' | head -n1; }

# Unpacks a source package into the build folder with Debian's patches applied
# (by dpkg-source, or from the Debian tarball's quilt series or the Debian diff
# when the .dsc is missing); prints the tree's path. Without a Debian
# changelog, the newest upstream file time goes to <work>/<package>.epoch.
unpack() {
  local pkg=$1 dir=$WORK/$1 dsc orig debian patch
  dsc=$(dsc_of "$pkg")
  rm -rf "$dir" "$WORK/$pkg.epoch"
  if [ -s "$SOURCES_DIR/$dsc" ] &&
    dpkg-source --no-check -x "$SOURCES_DIR/$dsc" "$dir" >"$WORK/$pkg.unpack.log" 2>&1; then
    echo "$dir"
    return
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  orig=$(file_of "$pkg" '\\.orig\\.tar\\.[a-z0-9]+$')
  tar -xf "$SOURCES_DIR/$orig" -C "$dir" --strip-components=1
  find "$dir" -type f -printf '%T@\n' | sort -n | tail -n1 | cut -d. -f1 >"$WORK/$pkg.epoch"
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
  debian=$(file_of "$pkg" '\\.diff\\.gz$')
  if [ -n "$debian" ] && [ -s "$SOURCES_DIR/$debian" ]; then
    zcat "$SOURCES_DIR/$debian" | patch -d "$dir" -p1 -s >&2
  fi
  echo "$dir"
}

# The time a package's build may show as its own (OpenSSL's "built on", any
# __DATE__): its Debian changelog's date, else its newest upstream file. Never
# the clock, nor the caller's SOURCE_DATE_EPOCH: the libraries stay the same
# whatever commit is being packaged.
package_epoch() { # <package> <source dir>
  if [ -f "$2/debian/changelog" ]; then
    dpkg-parsechangelog -l "$2/debian/changelog" -S Timestamp
  elif [ -s "$WORK/$1.epoch" ]; then
    cat "$WORK/$1.epoch"
  else
    echo 0
  fi
}

# Licence of a source package: Debian's copyright file, else the upstream one.
copy_license() { # <package> <source dir>
  local f
  mkdir -p "$PREFIX/licenses"
  for f in debian/copyright LICENSE LICENSE.txt LICENSE.md LICENSE.MIT LICENCE COPYING COPYING.txt; do
    if [ -f "$2/$f" ]; then
      cp "$2/$f" "$PREFIX/licenses/$1.txt"
      return
    fi
  done
  # Some upstreams state it in the README's "License" section only.
  for f in "$2"/README* "$2"/Readme*; do
    [ -f "$f" ] || continue
    awk 'tolower($0) ~ /^#* *licen[cs]e *$/ { on = 1 } on' "$f" >"$PREFIX/licenses/$1.txt"
    [ -s "$PREFIX/licenses/$1.txt" ] && return
  done
  rm -f "$PREFIX/licenses/$1.txt"
  log "no licence file in $1"
  return 1
}

# What the toolchain links into every program: the MinGW-w64 runtime (CRT and
# winpthreads) and GCC's runtime libraries (libgcc, libstdc++, libssp).
copy_toolchain_licenses() {
  local from
  mkdir -p "$PREFIX/licenses"
  for from in /usr/share/doc/mingw-w64-x86-64-dev/copyright /usr/share/doc/mingw-w64-common/copyright; do
    if [ -f "$from" ]; then cp "$from" "$PREFIX/licenses/mingw-w64.txt"; break; fi
  done
  for from in /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright /usr/share/doc/gcc-mingw-w64-base/copyright; do
    if [ -f "$from" ]; then cp "$from" "$PREFIX/licenses/gcc-mingw-w64.txt"; break; fi
  done
  [ -f "$PREFIX/licenses/mingw-w64.txt" ] || { log "no MinGW-w64 copyright file under /usr/share/doc"; return 1; }
  [ -f "$PREFIX/licenses/gcc-mingw-w64.txt" ] || { log "no gcc-mingw-w64 copyright file under /usr/share/doc"; return 1; }
}

# --- build helpers ----------------------------------------------------------
# Set for each package before its build function runs: the flags that keep
# build paths and debug information out of the objects.
SRC_MAP=""
cmake_build() { # <source dir> <cmake args...>
  local src=$1 lang args=()
  shift
  # Archives without time stamps or owners.
  for lang in C CXX; do
    args+=("-DCMAKE_${lang}_ARCHIVE_CREATE=<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>"
      "-DCMAKE_${lang}_ARCHIVE_APPEND=<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>"
      "-DCMAKE_${lang}_ARCHIVE_FINISH=<CMAKE_RANLIB> -D <TARGET>")
  done
  cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER=$CC_WIN -DCMAKE_CXX_COMPILER=$CXX_WIN -DCMAKE_RC_COMPILER=$HOST-windres \
    -DCMAKE_AR="$(command -v $HOST-ar)" -DCMAKE_RANLIB="$(command -v $HOST-ranlib)" \
    -DCMAKE_C_FLAGS="-g0 $SRC_MAP" -DCMAKE_CXX_FLAGS="-g0 $SRC_MAP" "${args[@]}" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$src/_build" -j "$JOBS"
  cmake --install "$src/_build"
}

configure_host() { # autotools configure for the cross target, static only
  ./configure --host=$HOST --prefix="$PREFIX" --libdir="$PREFIX/lib" \
    --enable-static --disable-shared --disable-dependency-tracking \
    CC=$CC_WIN CXX=$CXX_WIN CFLAGS="-O2 -g0 $SRC_MAP" CXXFLAGS="-O2 -g0 $SRC_MAP" \
    AR_FLAGS=crD RANLIB="$HOST-ranlib -D" "$@"
}

write_pc() { # <name> <contents>
  mkdir -p "$PREFIX/lib/pkgconfig"
  printf '%s\n' "prefix=$PREFIX" "$2" >"$PREFIX/lib/pkgconfig/$1.pc"
}

# --- one function per library -----------------------------------------------
build_openssl() {
  local src=$1 cflags
  cd "$src"
  # $SRC_MAP is split into its two options on purpose.
  # shellcheck disable=SC2086
  ./Configure mingw64 no-shared no-tests --prefix="$PREFIX" --libdir=lib \
    CC=$CC_WIN AR=$HOST-ar ARFLAGS=rD RANLIB=$HOST-ranlib RC=$HOST-windres -g0 $SRC_MAP
  # "openssl version -f" shows the compiler flags: made without the path maps,
  # which name the build folders.
  cflags=$(sed -n 's/^CFLAGS=//p' Makefile | sed 's/ *-ffile-prefix-map=[^ ]*//g')
  make crypto/buildinf.h CFLAGS="$cflags"
  make -j"$JOBS" build_libs "${OPENSSL_DIRS[@]}"
  make install_dev "${OPENSSL_DIRS[@]}"
}

build_curl() {
  cd "$1"
  # Only libcurl is installed; the curl tool and the manual are not needed.
  # OpenSSL's configuration is not loaded: libcurl sets up TLS itself.
  PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" configure_host \
    --with-openssl="$PREFIX" --disable-openssl-auto-load-config \
    --without-libpsl --without-brotli --without-zstd --without-zlib \
    --without-libidn2 --without-nghttp2 --without-librtmp --without-libssh2 \
    --disable-ldap --disable-ldaps --disable-manual --disable-dict --disable-gopher \
    --disable-imap --disable-pop3 --disable-rtsp --disable-smtp --disable-telnet --disable-tftp \
    --disable-mqtt --disable-smb --disable-file --disable-ftp \
    LIBS="-lws2_32 -lcrypt32 -lbcrypt"
  grep -q '^#define CURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG 1' lib/curl_config.h ||
    { echo "libcurl would load OpenSSL's configuration" >&2; return 1; }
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
  # shellcheck disable=SC2086
  $CXX_WIN -std=c++17 -O2 -g0 $SRC_MAP -c "$1/cpp/qrcodegen.cpp" -o "$1/qrcodegen.o"
  rm -f "$PREFIX/lib/libqrcodegencpp.a"
  $HOST-ar rcsD "$PREFIX/lib/libqrcodegencpp.a" "$1/qrcodegen.o"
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
  local files=(imgui imgui_draw imgui_tables imgui_widgets imgui_demo
    backends/imgui_impl_glfw backends/imgui_impl_opengl3 misc/cpp/imgui_stdlib)
  for f in "${files[@]}"; do objs+=("$src/$(basename "$f").o"); done
  for f in "${files[@]}"; do
    echo "$CXX_WIN -std=c++17 -O2 -g0 $SRC_MAP -I$src -I$PREFIX/include -c $src/$f.cpp -o $src/$(basename "$f").o"
  done | xargs -P "$JOBS" -I{} sh -c '{}'
  rm -f "$PREFIX/lib/libimgui.a"
  $HOST-ar rcsD "$PREFIX/lib/libimgui.a" "${objs[@]}"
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

# zlib, libevent and tor are there for tor.exe only: only what it links is built.
build_zlib() {
  cd "$1"
  # Debian's tarball has no Windows makefile; configure knows MinGW by CHOST.
  CHOST=$HOST CC=$CC_WIN AR=$HOST-ar ARFLAGS=rcD RANLIB="$HOST-ranlib -D" \
    CFLAGS="-O2 -g0 $SRC_MAP" ./configure --static --prefix="$PREFIX"
  make -j"$JOBS" libz.a
  install -m 644 -D libz.a "$PREFIX/lib/libz.a"
  install -m 644 zlib.h zconf.h "$PREFIX/include/"
}

build_libevent() {
  cd "$1"
  # Debian's patches change Makefile.am. Autotools here take about two thirds
  # of the CPU time of the CMake build, whose configure step alone is longer.
  autoreconf -fi >/dev/null 2>&1
  configure_host --disable-openssl --disable-samples --disable-libevent-regress \
    --disable-debug-mode
  # The generated header first: the library's objects include it.
  make include/event2/event-config.h
  make -j"$JOBS" libevent.la
  install -m 644 -D .libs/libevent.a "$PREFIX/lib/libevent.a"
  mkdir -p "$PREFIX/include/event2"
  install -m 644 include/event2/*.h "$PREFIX/include/event2/"
}

build_tor() {
  local src=$1
  cd "$src"
  # A client only: no relay or directory authority code. Without --enable-gpl
  # the proof-of-work module (for onion services) stays out and tor keeps its
  # BSD licence. -static: no libssp or winpthread DLL beside it; -mwindows: a
  # GUI program, so no console window opens over the wallet. The prefix is a
  # name only: tor.exe is copied out, and on Windows tor finds its files below
  # %APPDATA%, never below a compiled-in folder.
  ./configure --host=$HOST --prefix=/win64-deps --disable-dependency-tracking \
    --disable-asciidoc --disable-manpage --disable-html-manual --disable-unittests \
    --disable-module-relay --disable-lzma --disable-zstd --disable-seccomp \
    --disable-tool-name-check --enable-static-libevent --enable-static-openssl --enable-static-zlib \
    --with-libevent-dir="$PREFIX" --with-openssl-dir="$PREFIX" --with-zlib-dir="$PREFIX" \
    CC=$CC_WIN AR=$HOST-ar RANLIB=$HOST-ranlib \
    CFLAGS="-O2 -g0 $SRC_MAP" LDFLAGS="-static -mwindows -Wl,--no-insert-timestamp"
  # (Its scripts run $RANLIB as one word: ranlib's own default, -D, applies.)
  make -j"$JOBS" ARFLAGS=crD src/app/tor.exe
  mkdir -p "$PREFIX/bin"
  # strip stamps the PE header with the time unless SOURCE_DATE_EPOCH is set:
  # 0, as the linker left it.
  SOURCE_DATE_EPOCH=0 $HOST-strip -o "$PREFIX/bin/tor.exe.new" src/app/tor.exe
  check_pe "$PREFIX/bin/tor.exe.new" 2
  bash "$ROOT/scripts/check-windows-paths.sh" "$PREFIX" "$WORK" "$PREFIX/bin/tor.exe.new"
  mv -f "$PREFIX/bin/tor.exe.new" "$PREFIX/bin/tor.exe"
}

# Checks a built program: it imports system DLLs only, runs in the wanted
# subsystem (2 GUI, 3 console) with ASLR and DEP, and its header holds no time.
check_pe() { # <exe> <subsystem>
  local exe=$1 header dll bad=0 pe_offset stamp
  header=$($HOST-objdump -p "$exe")
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | advapi32.dll | user32.dll | gdi32.dll | ws2_32.dll | crypt32.dll | \
        bcrypt.dll | iphlpapi.dll | shell32.dll | shlwapi.dll | msvcrt.dll | ole32.dll | \
        userenv.dll | secur32.dll | ntdll.dll | dnsapi.dll | winmm.dll) ;;
      *) echo "$exe imports $dll, not a system DLL" >&2; bad=1 ;;
    esac
  done < <(sed -n 's/^\s*DLL Name: //p' <<<"$header")
  grep -Eq "^Subsystem\s+0*$2\s" <<<"$header" ||
    { echo "$exe: subsystem is not $2: $(grep '^Subsystem' <<<"$header")" >&2; bad=1; }
  for flag in DYNAMIC_BASE NX_COMPAT; do
    grep -Eq "^\s+$flag\b" <<<"$header" || { echo "$exe: no $flag" >&2; bad=1; }
  done
  pe_offset=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
  stamp=$(od -An -tu4 -j $((pe_offset + 8)) -N 4 "$exe" | tr -d ' ')
  [ "$stamp" = 0 ] || { echo "$exe: header time $stamp, not 0" >&2; bad=1; }
  return "$bad"
}

# The Snowflake transport, built by its own script (which caches by its
# inputs). Done again when that script, its patch, Go or Debian's Go packages
# change; the libraries stay.
ensure_lyrebird() {
  local marker=$PREFIX/.done-lyrebird fingerprint helper=$ROOT/scripts/build-snowflake-client.sh
  [ -f "$helper" ] || { log "$helper is missing"; return 1; }
  fingerprint=$({
    cat "$helper" "$ROOT"/packaging/snowflake/* 2>/dev/null
    go version 2>/dev/null || true
    dpkg-query -W -f='${Package} ${Version}\n' 'golang-*' 2>/dev/null | sort
  } | sha256sum | cut -d' ' -f1)
  if [ -f "$PREFIX/bin/lyrebird.exe" ] && [ "$(cat "$marker" 2>/dev/null)" = "$fingerprint" ]; then
    return
  fi
  log "building the Snowflake transport (lyrebird.exe)"
  local t0=$SECONDS
  mkdir -p "$PREFIX/bin"
  if ! bash "$helper" windows "$PREFIX/bin/lyrebird.exe" >"$CACHE_ROOT/lyrebird.log" 2>&1; then
    log "building lyrebird.exe failed; last lines of $CACHE_ROOT/lyrebird.log:"
    tail -n 30 "$CACHE_ROOT/lyrebird.log" >&2
    return 1
  fi
  bash "$ROOT/scripts/check-windows-paths.sh" "$PREFIX" "$PREFIX/bin/lyrebird.exe" >/dev/null
  echo "$fingerprint" >"$marker"
  log "built lyrebird.exe in $((SECONDS - t0)) s"
}

# --- main -------------------------------------------------------------------
ensure_deb_src
mkdir -p "$SOURCES_DIR"
URIS=$(mktemp)
trap 'rm -f "$URIS"' EXIT
list_all_uris

versions=""
for pkg in "${PACKAGES[@]}"; do
  dsc=$(dsc_of "$pkg")
  [ -n "$dsc" ] || { log "no Debian source package $pkg"; exit 1; }
  versions+="$dsc"$'\n'
done
key=$( { printf '%s' "$versions"; $CXX_WIN --version | head -n1; echo "recipe $RECIPE"; } | sha256sum | cut -c1-16)
PREFIX=$CACHE_ROOT/win64-deps-$key
STAMP=$PREFIX/.complete
WORK=$CACHE_ROOT/win64-build-$key

if [ -f "$STAMP" ]; then
  log "reusing $PREFIX"
else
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
    # In the background so that errexit holds inside the build function; the
    # CPU time of the build goes to <package>.times.
    (
      SRC_MAP="-ffile-prefix-map=$dir=$pkg -ffile-prefix-map=$PREFIX=/win64-deps"
      SOURCE_DATE_EPOCH=$(package_epoch "$pkg" "$dir")
      export SOURCE_DATE_EPOCH
      build_"$pkg" "$dir"
      times >"$WORK/$pkg.times"
    ) >"$WORK/$pkg.log" 2>&1 &
    if ! wait $!; then
      log "building $pkg failed; last lines of $WORK/$pkg.log:"
      tail -n 30 "$WORK/$pkg.log" >&2
      exit 1
    fi
    cpu=$(sed -n 2p "$WORK/$pkg.times" | sed 's/m/ /g; s/s//g' |
      awk '{ printf "%d", $1 * 60 + $2 + $3 * 60 + $4 }')
    log "built $pkg in $((SECONDS - t0)) s (CPU $cpu s)"
    case " ${SHIPPED[*]} " in *" $pkg "*) copy_license "$pkg" "$dir" ;; esac
    rm -rf "$dir"
    touch "$PREFIX/.done-$pkg"
  done
  copy_toolchain_licenses
  printf '%s' "$versions" >"$PREFIX/versions.txt"
  touch "$STAMP"
  rm -rf "$WORK"
  log "libraries and tor.exe done in $((SECONDS - start)) s"
fi
ensure_lyrebird
echo "$PREFIX"
