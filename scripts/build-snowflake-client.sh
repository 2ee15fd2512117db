#!/usr/bin/env bash
# Builds the wallet's Snowflake transport (the runtime's lyrebird / lyrebird.exe)
# from Debian's Snowflake client source with packaging/snowflake/front-domains.patch
# applied, for x86-64 Linux or Windows, without any download of Go modules.
#
#   build-snowflake-client.sh <linux|windows> <output file>
#
# The source is copied from /usr/share/gocode into a private GOPATH in a work
# folder, patched there and built in GOPATH mode (GOPATH=<work>:/usr/share/gocode)
# with CGO off, -trimpath and an empty build id, so that any two builds of the
# same inputs are bit-identical. The result is kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet/snowflake-client/<key>/, the key
# being the hash of the patch, this script, the Go version and the versions of
# the installed Debian Go packages; a second run with the same key only copies.
#
# Needs (checked, never installed here):
#   linux and windows: golang-go, golang-snowflake-dev (with its golang-*-dev
#     dependencies, golang-golang-x-sys-dev among them), patch;
#   windows also: dpkg-dev, and deb-src entries in the machine's apt sources,
#     because Debian's golang-golang-x-sys-dev leaves out golang.org/x/sys/windows:
#     that package comes from the golang-golang-x-sys source package of the
#     installed version (apt-get source), unpacked once into the cache folder.
#
# Environment:
#   TALVO_SNOWFLAKE_WORK     work folder to use and keep (default: a temporary
#                            folder, removed at the end); must be empty or absent.
#   TALVO_SNOWFLAKE_REBUILD  1: build even when the cache has the result, and
#                            replace the cached file.
#
# The last line printed is the absolute path of the output file.
set -euo pipefail

# Only the system's own programs: nothing on the caller's PATH stands in for
# go, patch or apt-get.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

say() { echo "build-snowflake-client: $*"; }
fail() {
  echo "build-snowflake-client: $*" >&2
  exit 1
}

[ $# -eq 2 ] || fail "usage: build-snowflake-client.sh <linux|windows> <output file>"
target=$1
case "$target" in
  linux) goos=linux name=lyrebird ;;
  windows) goos=windows name=lyrebird.exe ;;
  *) fail "unknown target '$target' (linux or windows)" ;;
esac
[ -n "$2" ] || fail "the output file is empty"
output_dir=$(dirname -- "$2")
mkdir -p -- "$output_dir"
output="$(cd -- "$output_dir" && pwd)/$(basename -- "$2")"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
patch_file=$root/packaging/snowflake/front-domains.patch
go_program=/usr/bin/go
gocode=/usr/share/gocode/src
snowflake_import=git.torproject.org/pluggable-transports/snowflake.git
snowflake_source=$gocode/$snowflake_import
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/talvo-wallet

# What is missing, with the Debian package that brings it.
missing=()
[ -x "$go_program" ] || missing+=("golang-go ($go_program)")
[ -f "$snowflake_source/client/snowflake.go" ] || missing+=("golang-snowflake-dev ($snowflake_source)")
[ -d "$gocode/golang.org/x/sys/unix" ] || missing+=("golang-golang-x-sys-dev ($gocode/golang.org/x/sys)")
[ -x /usr/bin/patch ] || missing+=("patch (/usr/bin/patch)")
if [ "$target" = windows ]; then
  [ -x /usr/bin/dpkg-source ] || missing+=("dpkg-dev (/usr/bin/dpkg-source)")
fi
if [ ${#missing[@]} -gt 0 ]; then
  fail "missing: ${missing[*]}; install them with apt-get install"
fi
[ -f "$patch_file" ] || fail "the patch $patch_file is missing"

go_version=$("$go_program" version)
packages=$(dpkg-query -W -f='${Package} ${Version}\n' 'golang-*' 2>/dev/null | sort)
xsys_version=$(dpkg-query -W -f='${Version}' golang-golang-x-sys-dev)
key=$({
  echo "target $target"
  echo "patch $(sha256sum <"$patch_file" | cut -d' ' -f1)"
  echo "script $(sha256sum <"${BASH_SOURCE[0]}" | cut -d' ' -f1)"
  echo "$go_version"
  echo "$packages"
} | sha256sum | cut -c1-24)
cached=$cache_root/snowflake-client/$key/$name
# The cached file's SHA-256, checked before it is used again.
cached_sum=$cached.sha256

# Copies $1 to the output in one step, executable.
deliver() {
  cp -- "$1" "$output.tmp.$$"
  chmod 755 "$output.tmp.$$"
  mv -f -- "$output.tmp.$$" "$output"
  say "$target transport $(sha256sum <"$output" | cut -d' ' -f1)"
  echo "$output"
}

if [ -f "$cached" ] && [ "${TALVO_SNOWFLAKE_REBUILD:-0}" != 1 ]; then
  if [ "$(sha256sum <"$cached" | cut -d' ' -f1)" = "$(cat "$cached_sum" 2>/dev/null)" ]; then
    say "cached build $key"
    deliver "$cached"
    exit 0
  fi
  say "the cached build $key does not match its recorded hash; building again"
fi

# The golang.org/x/sys tree of the installed version, from its Debian source
# package, unpacked once into the cache; prints its folder.
xsys_source_tree() {
  local tree=$cache_root/sources/golang-golang-x-sys-$xsys_version
  if [ ! -d "$tree/windows" ]; then
    mkdir -p "$cache_root/sources"
    local fetch
    fetch=$(mktemp -d "$cache_root/sources/.fetch.XXXXXX")
    # apt-get checks the files against the signed source index.
    if ! (cd "$fetch" && apt-get source --download-only -qq "golang-golang-x-sys=$xsys_version" >&2); then
      rm -rf "$fetch"
      fail "cannot fetch the source package golang-golang-x-sys=$xsys_version. Its golang.org/x/sys/windows
is not in any binary package. Give apt the deb-src twin of each enabled deb entry of its sources
(a file of your own under /etc/apt/sources.list.d/ with 'Types: deb-src'), run apt-get update, then
this script again."
    fi
    (cd "$fetch" && dpkg-source -x ./*.dsc unpacked >&2) || { rm -rf "$fetch"; fail "cannot unpack golang-golang-x-sys $xsys_version"; }
    [ -d "$fetch/unpacked/windows" ] || { rm -rf "$fetch"; fail "golang-golang-x-sys $xsys_version has no windows/ folder"; }
    # One step; a run alongside that got there first keeps its tree.
    mv -T "$fetch/unpacked" "$tree" 2>/dev/null || true
    rm -rf "$fetch"
    [ -d "$tree/windows" ] || fail "cannot put the golang-golang-x-sys source in $tree"
  fi
  echo "$tree"
}

if [ -n "${TALVO_SNOWFLAKE_WORK:-}" ]; then
  work=$TALVO_SNOWFLAKE_WORK
  mkdir -p -- "$work"
  [ -z "$(ls -A -- "$work")" ] || fail "the work folder $work is not empty"
  work=$(cd -- "$work" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

started=$SECONDS
gopath=$work/gopath
mkdir -p "$gopath/src/$(dirname "$snowflake_import")" "$work/gocache" "$work/tmp" "$work/home" "$work/out"
cp -R "$snowflake_source" "$gopath/src/$snowflake_import"
chmod -R u+w "$gopath/src"
(cd "$gopath/src/$snowflake_import" && patch -p1 --forward --quiet --no-backup-if-mismatch <"$patch_file") ||
  fail "$patch_file does not apply to Debian's golang-snowflake-dev $(dpkg-query -W -f='${Version}' golang-snowflake-dev)"
if [ "$target" = windows ]; then
  # The whole tree, not windows/ alone: it imports x/sys/internal/..., which Go
  # only allows from below the same GOPATH entry.
  tree=$(xsys_source_tree)
  mkdir -p "$gopath/src/golang.org/x"
  cp -R "$tree" "$gopath/src/golang.org/x/sys"
  rm -rf "$gopath/src/golang.org/x/sys/debian" "$gopath/src/golang.org/x/sys/.pc"
fi

say "building the $target transport ($go_version, work folder $work)"
# A clean environment: no GOFLAGS, go.env or proxy of the caller's reaches the build.
env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" GOTMPDIR="$work/tmp" GOCACHE="$work/gocache" \
  GOENV=off GOFLAGS= GOPROXY=off GO111MODULE=off GOPATH="$gopath:/usr/share/gocode" \
  GOOS="$goos" GOARCH=amd64 GOAMD64=v1 CGO_ENABLED=0 GOMAXPROCS=2 \
  "$go_program" build -p 2 -trimpath -ldflags="-s -w -buildid=" -o "$work/out/$name" "$snowflake_import/client" ||
  fail "the $target build failed"
say "built in $((SECONDS - started)) s"

mkdir -p "$(dirname "$cached")"
cp "$work/out/$name" "$cached.tmp.$$"
sha256sum <"$work/out/$name" | cut -d' ' -f1 >"$cached_sum.tmp.$$"
mv -f "$cached.tmp.$$" "$cached"
mv -f "$cached_sum.tmp.$$" "$cached_sum"
deliver "$cached"
