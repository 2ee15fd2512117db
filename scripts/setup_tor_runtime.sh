#!/bin/sh
# Installs the Tor runtime for the Linux build into runtime/tor beside this
# script: the tor program with pluggable_transports/lyrebird next to it.
#
# It downloads one pinned Tor Expert Bundle from the Tor Project over HTTPS and
# unpacks it only when its SHA-256 matches the pinned value; nothing else that
# was downloaded is ever used. Where the download is impossible (no network),
# it assembles the runtime from Debian's tor and snowflake-client packages,
# which apt has verified, the latter standing in for lyrebird's Snowflake mode.
#
# TALVO_TOR_SETUP_SOURCE: "auto" (default: bundle, else Debian), "bundle", "debian".
# TALVO_TOR_BUNDLE_FILE:  an already downloaded archive to use instead of
#                         fetching it (verified the same way).
# Exit status 0 means runtime/tor is in place; anything else is a failure.
set -eu

# Only the system's own programs: nothing on the caller's PATH stands in for
# curl, tar, sha256sum or the Debian programs below.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH

# Where Debian's tor and snowflake-client packages install their programs.
DEBIAN_TOR=/usr/bin/tor
DEBIAN_SNOWFLAKE_CLIENT=/usr/bin/snowflake-client

# The pinned bundle. Before changing it, take the archive's hash from the
# release's sha256sums-signed-build.txt after checking that file's signature
# (Tor Browser Developers signing key EF6E286DDA85EA2A4BA7DE684E2C6E8793298290).
# NOTE: this hash was not checked against the signed list when it was pinned;
# confirm it before a release.
BUNDLE_VERSION=15.0.4
BUNDLE_NAME="tor-expert-bundle-linux-x86_64-$BUNDLE_VERSION.tar.gz"
BUNDLE_URL="https://archive.torproject.org/tor-package-archive/torbrowser/$BUNDLE_VERSION/$BUNDLE_NAME"
BUNDLE_SHA256=b9d0cbb76b2d8cca37313393b7b02a931e8b63d58aacbeed18b24d5cbb887fe8

here=$(cd "$(dirname "$0")" && pwd)
target="$here/runtime/tor"
source_choice=${TALVO_TOR_SETUP_SOURCE:-auto}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

say() { echo "setup_tor_runtime: $*"; }

# Puts a finished tree in place of runtime/tor in one step.
install_tree() {
  mkdir -p "$here/runtime"
  rm -rf "$here/runtime/tor.new"
  cp -R "$1" "$here/runtime/tor.new"
  rm -rf "$target"
  mv "$here/runtime/tor.new" "$target"
  say "Tor runtime installed in $target"
}

# 0: installed; 1: refused (bad archive); 2: could not download.
from_bundle() {
  archive="$work/$BUNDLE_NAME"
  if [ -n "${TALVO_TOR_BUNDLE_FILE:-}" ]; then
    cp "$TALVO_TOR_BUNDLE_FILE" "$archive"
  else
    command -v curl >/dev/null 2>&1 || { say "curl is not installed"; return 2; }
    say "downloading $BUNDLE_URL"
    if ! curl --proto '=https' --tlsv1.2 --fail --silent --show-error --location \
        --connect-timeout 20 --max-time 600 --output "$archive" "$BUNDLE_URL"; then
      return 2
    fi
  fi
  actual=$(sha256sum "$archive" | cut -d' ' -f1)
  if [ "$actual" != "$BUNDLE_SHA256" ]; then
    say "refusing $BUNDLE_NAME: SHA-256 $actual does not match the pinned $BUNDLE_SHA256"
    return 1
  fi
  mkdir "$work/unpacked"
  tar -xzf "$archive" -C "$work/unpacked" --no-same-owner
  if [ ! -f "$work/unpacked/tor/tor" ] || [ ! -f "$work/unpacked/tor/pluggable_transports/lyrebird" ]; then
    say "the bundle lacks tor/tor or tor/pluggable_transports/lyrebird"
    return 1
  fi
  install_tree "$work/unpacked/tor"
}

from_debian() {
  if [ ! -x "$DEBIAN_TOR" ] || [ ! -x "$DEBIAN_SNOWFLAKE_CLIENT" ]; then
    say "Debian's tor and snowflake-client are not installed (apt-get install tor snowflake-client)"
    return 1
  fi
  mkdir -p "$work/tor/pluggable_transports"
  cp "$DEBIAN_TOR" "$work/tor/tor"
  cp "$DEBIAN_SNOWFLAKE_CLIENT" "$work/tor/pluggable_transports/lyrebird"
  chmod 755 "$work/tor/tor" "$work/tor/pluggable_transports/lyrebird"
  install_tree "$work/tor"
}

case "$source_choice" in
  bundle) from_bundle ;;
  debian) from_debian ;;
  auto)
    status=0
    from_bundle || status=$?
    case $status in
      0) ;;
      2) say "download failed; assembling the runtime from Debian packages"; from_debian ;;
      *) exit "$status" ;;
    esac
    ;;
  *) say "unknown TALVO_TOR_SETUP_SOURCE: $source_choice"; exit 1 ;;
esac
