#!/usr/bin/env bash
# Compiles the Windows build's sources of the platform and tor units with the
# MinGW-w64 cross compiler (-fsyntax-only): the platform sources written for
# Windows (*_win.cpp and those with _WIN32 branches) and every tor source. A
# source that includes a library the cross toolchain lacks (libsodium) is
# named and left out.
# Usage: windows_compile_check.sh <compiler> <source dir>
set -euo pipefail
compiler=$1
root=$2
sources=()
for source in "$root"/src/platform/*.cpp "$root"/src/tor/*.cpp; do
  case "$source" in
    *_posix.cpp) continue ;;
    */src/platform/*_win.cpp | */src/tor/*) ;;
    *) grep -q '_WIN32' "$source" || continue ;;
  esac
  if grep -q '#include <sodium.h>' "$source"; then
    echo "skipped (needs libsodium): $source"
    continue
  fi
  sources+=("$source")
done
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} "$compiler" -std=c++23 -Wall -Wextra -Werror -fsyntax-only -I"$root/src" {}
echo "${#sources[@]} sources compile for Windows"
