#!/bin/bash
# Assembles the Tor runtime for the Linux build in runtime/tor beside this
# script, without downloading anything: Debian's tor, taken as /usr/bin/tor,
# and the wallet's own Snowflake transport as pluggable_transports/lyrebird.
#
# The transport is the one the build put beside this script, in
#   snowflake-client/lyrebird
# (scripts/build-snowflake-client.sh linux <that path>). When it is missing,
# this script builds it there with build-snowflake-client.sh, found beside this
# script (a source checkout's scripts/) or in ../../scripts (a build folder
# build/<name> of a checkout); with neither, it fails and names the command.
#
# No input but the files above. Output: progress lines, the last one naming the
# installed folder. Exit status 0 means runtime/tor holds tor and
# pluggable_transports/lyrebird; anything else is a failure, and then an
# earlier runtime/tor is left as it was.

# The program starts this script with /bin/sh; the rest is bash.
if [ -z "${BASH_VERSION:-}" ]; then exec /bin/bash "$0" "$@"; fi
set -euo pipefail

# Only the system's own programs: nothing on the caller's PATH stands in for
# cp, mv or the programs below.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

# Where Debian's tor package installs the program.
DEBIAN_TOR=/usr/bin/tor

here=$(cd "$(dirname "$0")" && pwd)
target=$here/runtime/tor
transport=$here/snowflake-client/lyrebird

say() { echo "setup_tor_runtime: $*"; }
fail() {
  say "$*" >&2
  exit 1
}

[ -x "$DEBIAN_TOR" ] || fail "Debian's tor is not installed ($DEBIAN_TOR): apt-get install tor"

if [ ! -x "$transport" ]; then
  builder=""
  for candidate in "$here/build-snowflake-client.sh" "$here/../../scripts/build-snowflake-client.sh"; do
    if [ -f "$candidate" ]; then
      builder=$candidate
      break
    fi
  done
  [ -n "$builder" ] || fail "the Snowflake transport $transport is missing; build it with:
  bash <source checkout>/scripts/build-snowflake-client.sh linux $transport"
  say "the Snowflake transport is missing; building it with $builder"
  bash "$builder" linux "$transport" || fail "building the Snowflake transport failed"
  [ -x "$transport" ] || fail "$builder did not produce $transport"
fi

# The tree is made next to its place and swapped in, so that runtime/tor is
# never half written.
mkdir -p "$here/runtime"
work=$(mktemp -d "$here/runtime/.tor.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tor/pluggable_transports"
cp "$DEBIAN_TOR" "$work/tor/tor"
cp "$transport" "$work/tor/pluggable_transports/lyrebird"
chmod 755 "$work/tor/tor" "$work/tor/pluggable_transports/lyrebird"
if [ -e "$target" ]; then mv "$target" "$work/old"; fi
if ! mv "$work/tor" "$target"; then
  if [ -e "$work/old" ]; then mv "$work/old" "$target"; fi
  fail "cannot put the runtime in place at $target"
fi
say "Tor runtime installed in $target"
