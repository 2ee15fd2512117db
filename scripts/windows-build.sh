# Sourced by the Windows scripts (package-windows.sh, test-windows.sh):
# configures the cross-build of the program in one build folder against the
# library prefix that scripts/build-windows-deps.sh printed.
#
# windows_configure <build folder> <library prefix> [cmake args...]
windows_configure() {
  local build=$1 prefix=$2 root launcher=()
  shift 2
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  mkdir -p "$build"
  # The configuration keeps the paths it found in the library folder: built
  # against another folder (another cache location or key), it starts afresh.
  if [ "$(cat "$build/libraries-folder" 2>/dev/null)" != "$prefix" ]; then rm -f "$build/CMakeCache.txt"; fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" -DTALVO_WIN64_PREFIX="$prefix" \
    -DTALVO_BUILD_BENCH=OFF "${launcher[@]}" "$@" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; return 1; }
  echo "$prefix" >"$build/libraries-folder"
}
