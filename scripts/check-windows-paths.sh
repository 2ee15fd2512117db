#!/usr/bin/env bash
# Checks Windows programs (or static libraries) for two kinds of paths that
# must not be inside them:
#   - build paths: the repository, the cache folder the Windows libraries are
#     built in (${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet), and every folder
#     given as an argument (say the library prefix), each also as its real
#     path; looked for as plain and as UTF-16 text;
#   - OpenSSL folders (OPENSSLDIR, ENGINESDIR, MODULESDIR, as OpenSSL records
#     them) outside C:/Program Files: OpenSSL reads openssl.cnf there and loads
#     the modules it names, so it must be a folder only an administrator can
#     write.
# Prints what it checked in each file and every finding.
#
# Usage: check-windows-paths.sh [folder...] <file...>
#   (arguments that are folders are paths to look for; the others are files
#   to check)
# Exits 1 when a file holds a build path or an unsafe OpenSSL folder, 2 on a
# usage error. The last line printed is "paths: <n> files clean" or
# "paths: FAILED ...".
set -euo pipefail

say() { echo "paths: $*"; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

needles=("$root" "${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet")
files=()
for arg in "$@"; do
  if [ -d "$arg" ]; then needles+=("$arg"); else files+=("$arg"); fi
done
[ ${#files[@]} -gt 0 ] || { echo "usage: $0 [folder...] <file...>" >&2; exit 2; }
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "paths: no such file: $f" >&2; exit 2; }
done

# Each path as given and as its real path, without a trailing slash; paths so
# short that they would match by chance ("/", "/root") are refused.
declare -A seen=()
paths=()
for n in "${needles[@]}"; do
  for p in "$n" "$(realpath -m -- "$n")"; do
    p=${p%/}
    if [ -z "$p" ] || [ -n "${seen[$p]+x}" ]; then continue; fi
    seen[$p]=1
    if [ "${#p}" -lt 8 ]; then echo "paths: $p is too short to look for" >&2; exit 2; fi
    paths+=("$p")
  done
done

failed=0
for f in "${files[@]}"; do
  text=$(mktemp)
  # Narrow and UTF-16 strings of at least 6 characters, from the whole file.
  { strings -a -n 6 "$f"; strings -a -n 6 -e l "$f"; } >"$text"
  found=0
  for p in "${paths[@]}"; do
    if grep -qF -- "$p" "$text"; then
      say "$f holds the build path $p, as in:"
      grep -F -- "$p" "$text" | sort -u | head -n 5 | sed 's/^/paths:   /'
      found=1
    fi
  done
  # OpenSSL records its folders as OPENSSLDIR: "<dir>" (and so on); a file
  # with OpenSSL inside but without these records cannot be vouched for.
  dirs=$(grep -oE '(OPENSSLDIR|ENGINESDIR|MODULESDIR): "[^"]*"' "$text" | sort -u || true)
  has_openssl=0
  # OPENSSL_VERSION_TEXT, as in "OpenSSL 3.0.22 25 Aug 2026".
  if grep -qE 'OpenSSL [0-9]+\.[0-9]+\.[0-9]+[a-z]* +[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}' "$text"; then
    has_openssl=1
  fi
  openssl_note="no OpenSSL inside"
  if [ -n "$dirs" ]; then
    openssl_note="OpenSSL folders:"
    while read -r line; do
      value=${line#*: \"}
      value=${value%\"}
      # Below C:/Program Files, with no ".." leading out of it.
      if [[ "$value" != *..* && ("$value" == "C:/Program Files/"* || "$value" == "C:\\Program Files\\"*) ]]; then
        openssl_note+=" ${line%%:*}=$value"
      else
        say "$f: OpenSSL's ${line%%:*} is $value, not a folder below C:/Program Files"
        found=1
      fi
    done <<<"$dirs"
  elif [ "$has_openssl" = 1 ]; then
    say "$f holds OpenSSL but not its folder records (OPENSSLDIR: \"...\")"
    found=1
  fi
  rm -f "$text"
  if [ "$found" = 1 ]; then
    failed=$((failed + 1))
    say "FAILED $f"
  else
    say "clean $f (${#paths[@]} build paths looked for; $openssl_note)"
  fi
done

if [ "$failed" -gt 0 ]; then
  say "FAILED: $failed of ${#files[@]} files hold build paths or unsafe OpenSSL folders"
  exit 1
fi
say "${#files[@]} files clean"
