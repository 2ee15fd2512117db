#!/usr/bin/env bash
# Makes the Windows release in dist/:
#   talvo-wallet-<version>-win64.zip   the portable program in a folder of its
#                                      own: talvo-wallet.exe, the Tor runtime
#                                      (tor.exe, the Snowflake transport as
#                                      lyrebird.exe), setup_tor_runtime.ps1,
#                                      README.txt, LICENSE.txt, licenses\ and
#                                      SHA256SUMS of every file
#   talvo-wallet-<version>-setup.exe   the same files as a per-user installer
#   SHA256SUMS                         the hashes of the two
# <version> is the content of VERSION. The output is reproducible: the same
# commit gives the same bytes in any folder, with any cache folder
# (scripts/check-reproducible.sh checks it): file times are the commit's
# time (SOURCE_DATE_EPOCH), zip entries are sorted and carry no owner or
# extra times, and nothing built embeds a path or a date.
#
# Environment: TALVO_WIN64_JOBS (parallel jobs, default 2), TALVO_WIN64_BUILD
# (the build folder, default build/windows, shared with test-windows.sh),
# SOURCE_DATE_EPOCH (default: the time of the checked-out commit).
# The last line printed holds the paths of the zip and the installer.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${TALVO_WIN64_JOBS:-2}
build=${TALVO_WIN64_BUILD:-$root/build/windows}
dist=$root/dist
version=$(head -n1 VERSION)
name=talvo-wallet-$version-win64
say() { echo "package-windows: $*" >&2; }
source scripts/windows-build.sh

[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { say "VERSION holds \"$version\", not x.y.z"; exit 1; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C

bash scripts/install-deps.sh wallet windows
prefix=$(TALVO_WIN64_JOBS=$jobs bash scripts/build-windows-deps.sh | tail -n1)
for program in tor.exe lyrebird.exe; do
  [ -f "$prefix/bin/$program" ] || { say "$prefix/bin/$program is missing"; exit 1; }
done

windows_configure "$build" "$prefix"
cmake --build "$build" -j "$jobs" --target talvo-wallet >&2

# The files of the release, laid out as the user gets them.
stage_root=$(mktemp -d)
trap 'rm -rf "$stage_root"' EXIT
stage=$stage_root/$name
mkdir -p "$stage/runtime/tor/pluggable_transports" "$stage/licenses"
cp "$build/talvo-wallet.exe" "$stage/"
cp scripts/setup_tor_runtime.ps1 "$stage/"
cp "$prefix/bin/tor.exe" "$stage/runtime/tor/tor.exe"
cp "$prefix/bin/lyrebird.exe" "$stage/runtime/tor/pluggable_transports/lyrebird.exe"
sed "s/@VERSION@/$version/" packaging/windows/README.txt >"$stage/README.txt"
cp LICENSE "$stage/LICENSE.txt"
cp "$prefix"/licenses/*.txt "$stage/licenses/"
cp assets/DejaVuSans-LICENSE.txt "$stage/licenses/dejavu-fonts.txt"
# The transport is Go: the Go runtime and the Debian Go sources it was built
# from (every package golang-snowflake-dev pulls in, a few more than it links).
mkdir -p "$stage/licenses/snowflake-transport"
go_version=$(go env GOVERSION | sed -n 's/^go\([0-9]*\.[0-9]*\).*/\1/p')
for package in golang-snowflake-dev "golang-$go_version-src" $(apt-cache depends --recurse --installed --no-recommends \
  --no-suggests golang-snowflake-dev 2>/dev/null | grep -E '^golang-' | sort -u); do
  [ -f "/usr/share/doc/$package/copyright" ] && cp "/usr/share/doc/$package/copyright" "$stage/licenses/snowflake-transport/$package.txt"
done
[ -f "$stage/licenses/snowflake-transport/golang-snowflake-dev.txt" ] || { say "no licence of the Snowflake source"; exit 1; }
# Text files in Windows line ends, so that Notepad of any age shows them right.
for text in "$stage"/README.txt "$stage"/LICENSE.txt "$stage"/licenses/*.txt "$stage"/licenses/*/*.txt; do
  sed -i 's/\r$//; s/$/\r/' "$text"
done
(cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort | xargs -d '\n' sha256sum) >"$stage/SHA256SUMS"
find "$stage_root" -type d -exec chmod 755 {} +
find "$stage_root" -type f -exec chmod 644 {} +
find "$stage_root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$dist"
zip_file=$dist/$name.zip
setup_file=$dist/talvo-wallet-$version-setup.exe
rm -f "$zip_file" "$setup_file"
(cd "$stage_root" && find "$name" -type f | sort | zip -q -X -D "$zip_file" -@)
say "zip: $(du -k "$zip_file" | cut -f1) kB"

# The installer's file list and the uninstaller's, in the same order.
{
  previous=""
  while read -r file; do
    dir=$(dirname "$file")
    if [ "$dir" != "$previous" ]; then
      if [ "$dir" = . ]; then echo "SetOutPath \"\$INSTDIR\""; else echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""; fi
      previous=$dir
    fi
    echo "File \"\${STAGE}/$file\""
  done < <(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
  echo "SetOutPath \"\$INSTDIR\""
} >"$stage_root/files.nsh"
{
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    echo "Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r dir; do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
  done
} >"$stage_root/unfiles.nsh"
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup_file" \
  -DFILES="$stage_root/files.nsh" -DUNFILES="$stage_root/unfiles.nsh" \
  -DICON="$root/packaging/windows/talvo-wallet.ico" -DSIZE_KB="$size_kb" packaging/windows/installer.nsi >&2
touch -d "@$SOURCE_DATE_EPOCH" "$zip_file" "$setup_file"
say "installer: $(du -k "$setup_file" | cut -f1) kB"

(cd "$dist" && sha256sum "$(basename "$zip_file")" "$(basename "$setup_file")") >"$dist/SHA256SUMS"
sed 's/^/package-windows: /' "$dist/SHA256SUMS" >&2
echo "$zip_file $setup_file"
