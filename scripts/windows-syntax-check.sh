#!/usr/bin/env bash
# Compiles one source of the program as the Windows build has it with the
# MinGW-w64 cross compiler (-fsyntax-only, warnings as errors) and, when it
# compiles, writes <stamp> and its dependency file <stamp>.d. The build runs
# it for every source but the *_posix.cpp twins (cmake/WindowsSyntaxCheck.cmake),
# so a Linux build alone shows what would not compile for Windows.
#
# The libraries' headers come from the Windows dependency prefix when one is
# given (scripts/build-windows-deps.sh); otherwise from the host's development
# packages, each library's folder linked alone into <scratch> so that none of
# the host's C library headers is seen.
# Usage: windows-syntax-check.sh <compiler> <source dir> <windows prefix or ""> <scratch> <source> <stamp>
set -euo pipefail
compiler=$1 root=$2 prefix=$3 scratch=$4 source=$5 stamp=$6

defines=(-DCURL_STATICLIB -DUTF8PROC_STATIC)
if [ -n "$prefix" ] && [ -d "$prefix/include" ]; then
  includes=(-isystem "$prefix/include" -isystem "$prefix/include/imgui"
    -isystem "$prefix/include/qrcodegen" -isystem "$prefix/include/stb")
else
  # Made once, the links the same for every source. Checks run in parallel:
  # each makes its own copy and the first to finish puts it in place.
  if [ ! -e "$scratch/.complete" ]; then
    mkdir -p "$(dirname "$scratch")"
    staging=$(mktemp -d "$scratch.XXXXXX")
    multiarch=/usr/include/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
    for name in GLFW nlohmann sodium sodium.h secp256k1.h secp256k1_ecdh.h secp256k1_extrakeys.h \
      secp256k1_preallocated.h secp256k1_recovery.h secp256k1_schnorrsig.h utf8proc.h; do
      if [ -e "/usr/include/$name" ]; then ln -s "/usr/include/$name" "$staging/$name"; fi
    done
    [ -d "$multiarch/curl" ] && ln -s "$multiarch/curl" "$staging/curl"
    # OpenSSL's configuration header lives in the multiarch folder.
    if [ -d /usr/include/openssl ]; then
      mkdir "$staging/openssl"
      ln -s /usr/include/openssl/* "$staging/openssl/"
      for header in "$multiarch"/openssl/*.h; do
        [ -e "$header" ] && ln -sf "$header" "$staging/openssl/"
      done
    fi
    touch "$staging/.complete"
    mv -T "$staging" "$scratch" 2>/dev/null || rm -rf "$staging"
  fi
  includes=(-isystem "$scratch" -isystem /usr/include/imgui -isystem /usr/include/qrcodegen
    -isystem /usr/include/stb)
fi

mkdir -p "$(dirname "$stamp")"
"$compiler" -std=c++23 -Wall -Wextra -Werror -fsyntax-only -MMD -MF "$stamp.d" -MT "$stamp" \
  -I"$root/src" "${includes[@]}" "${defines[@]}" "$source"
touch "$stamp"
