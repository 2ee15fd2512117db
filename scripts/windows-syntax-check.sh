#!/usr/bin/env bash
# Compiles every source of the program as the Windows build has them (the
# *_win.cpp twins instead of *_posix.cpp, every unit and the entry point) with
# the MinGW-w64 cross compiler (-fsyntax-only, warnings as errors).
#
# The libraries' headers come from the Windows dependency prefix when one is
# given (scripts/build-windows-deps.sh); otherwise from the host's development
# packages, each library's folder linked alone into a scratch include folder so
# that none of the host's C library headers is seen.
# Usage: windows_compile_check.sh <compiler> <source dir> [<windows prefix>]
set -euo pipefail
compiler=$1
root=$2
prefix=${3:-}

includes=()
if [ -n "$prefix" ] && [ -d "$prefix/include" ]; then
  includes=(-isystem "$prefix/include" -isystem "$prefix/include/imgui"
    -isystem "$prefix/include/qrcodegen" -isystem "$prefix/include/stb")
  defines=(-DCURL_STATICLIB -DUTF8PROC_STATIC)
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  multiarch=/usr/include/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
  for name in GLFW nlohmann sodium sodium.h secp256k1.h secp256k1_ecdh.h secp256k1_extrakeys.h \
    secp256k1_preallocated.h secp256k1_recovery.h secp256k1_schnorrsig.h utf8proc.h; do
    if [ -e "/usr/include/$name" ]; then ln -s "/usr/include/$name" "$scratch/$name"; fi
  done
  [ -d "$multiarch/curl" ] && ln -s "$multiarch/curl" "$scratch/curl"
  # OpenSSL's configuration header lives in the multiarch folder.
  if [ -d /usr/include/openssl ]; then
    mkdir "$scratch/openssl"
    ln -s /usr/include/openssl/* "$scratch/openssl/"
    for header in "$multiarch"/openssl/*.h; do
      [ -e "$header" ] && ln -sf "$header" "$scratch/openssl/"
    done
  fi
  includes=(-isystem "$scratch" -isystem /usr/include/imgui -isystem /usr/include/qrcodegen
    -isystem /usr/include/stb)
  defines=(-DCURL_STATICLIB -DUTF8PROC_STATIC)
fi

# Every unit with its rooms (src/app/ui and the like).
sources=()
while IFS= read -r source; do
  case "$source" in
    *_posix.cpp) continue ;;
  esac
  sources+=("$source")
done < <(find "$root/src" -name '*.cpp' | sort)
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} "$compiler" -std=c++23 -Wall -Wextra -Werror -fsyntax-only \
    -I"$root/src" "${includes[@]}" "${defines[@]}" {}
echo "${#sources[@]} sources compile for Windows"
