#!/usr/bin/env bash
# End-to-end runs of the real talvo-wallet window on the Tor route, against
# chainsim, driven through tests/app/e2e_driver.sh.
#
# 1. A Tor runtime under TALVO_WALLET_HOME whose "tor" is talvo_fake_tor with
#    a real SOCKS5 proxy (microsocks) on Tor's SOCKS port: a new Signet wallet
#    syncs through it ("Sync complete · ELECTRUM · TOR"), chainsim sees the
#    connections, and closing the window leaves neither the Tor program nor
#    its proxy running.
# 2. No Tor runtime anywhere and no setup script: opening the same wallet
#    (Enter in the password field) ends "Wallet opened offline; sync
#    failed: …" with SEND disabled, and chainsim sees no connection at all
#    (the route fails closed).
# 3. The Tor runtime of 1 with a bootstrap that stays at 45 %: the header
#    shows the progress bar, CANCEL stops Tor and the wallet opens offline
#    with "cancelled" (tests/app/e2e_phrase_cancel.sh).
#
# Uses Tor's fixed ports 9250/9251 (run alone).
#
# Usage: e2e_tor_test.sh <talvo-wallet> <talvo_x11_close_window> <talvo_fake_tor> <chainsim dir>
#                        <artifacts dir> [lsan suppressions]
set -euo pipefail

binary=$1
close_tool=$2
fake_tor=$3
chainsim_dir=$4
shots=$5
lsan_supp=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xwininfo import microsocks node curl pgrep; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
source "$here/e2e_driver.sh"
source "$here/e2e_phrase_cancel.sh"
trap 'e2e_cleanup; pkill -KILL -f "$work/" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$shots"

start_chainsim "$chainsim_dir"
start_private_xvfb "$work" || exit 1
app="$work/app"
endpoints="$esplora_endpoint,$electrum_endpoint"

# The runtime as the setup script lays it out: the Tor program and, where the
# configuration points, the transport (never run by the stand-in).
tor_home="$work/tor-home"
mkdir -p "$tor_home/runtime/tor/pluggable_transports"
cp "$fake_tor" "$tor_home/runtime/tor/tor"
printf '#!/bin/sh\nexit 0\n' >"$tor_home/runtime/tor/pluggable_transports/lyrebird"
chmod +x "$tor_home/runtime/tor/pluggable_transports/lyrebird"
# The per-user working copy goes below this folder.
user_data="$work/user-data"
mkdir -p "$user_data"

tor_processes() { pgrep -f "$user_data/TALVO_WALLET/tor8" || true; }
proxy_processes() { pgrep -f "microsocks -i 127.0.0.1 -p 9250" || true; }
[ -z "$(proxy_processes)" ] || fail "a SOCKS proxy already listens on Tor's port"

# 1. Through the stand-in Tor and its real SOCKS5 proxy.
launch_wallet "$binary" "$app" "$lsan_supp" \
  TALVO_WALLET_ENDPOINTS="$endpoints" TALVO_WALLET_CA_FILE="$ca_file" \
  TALVO_WALLET_HOME="$tor_home" XDG_DATA_HOME="$user_data" TALVO_FAKE_TOR_SOCKS=microsocks
set_language en
wait_for "TOR: ON"
create_signet_wallet "correct horse 1"
acknowledge_backup
status=$(wait_for_prefix "Sync complete" 60)
[ "$status" = "Sync complete · ELECTRUM · TOR" ] || fail "status \"$status\""
[ "$(chainsim_connections)" -gt 0 ] || fail "chainsim saw no connection"
grep -q "TOR Electrum connected: $electrum_endpoint" "$work/stderr" || fail "no Electrum connection through Tor reported"
# The open wallet keeps its Tor (for a payment) until it is closed.
[ -n "$(tor_processes)" ] || fail "no Tor process while the wallet is open"
[ -n "$(proxy_processes)" ] || fail "no SOCKS proxy while the wallet is open"
sleep 0.4
import -window "$window" "$shots/wallet-tor-en.png"
close_wallet "$close_tool"
for _ in $(seq 50); do [ -z "$(tor_processes)$(proxy_processes)" ] && break; sleep 0.1; done
[ -z "$(tor_processes)" ] || fail "Tor still runs after the window closed: $(tor_processes)"
[ -z "$(proxy_processes)" ] || fail "Tor's SOCKS proxy still runs after the window closed"
echo "e2e: synced through Tor; nothing left running"

# 2. No runtime in any candidate folder, no working copy, no setup script.
empty_home="$work/empty-home"
empty_user_data="$work/empty-user-data"
mkdir -p "$empty_home" "$empty_user_data"
before=$(chainsim_connections)
launch_wallet "$binary" "$app" "$lsan_supp" \
  TALVO_WALLET_ENDPOINTS="$endpoints" TALVO_WALLET_CA_FILE="$ca_file" \
  TALVO_WALLET_HOME="$empty_home" XDG_DATA_HOME="$empty_user_data"
set_language en
wait_for "OPEN TALVO WALLET"
wait_for "TOR: ON"
type_into "password" "correct horse 1"
# Enter in the password field presses OPEN & SYNC.
press_key Return
status=$(wait_for_prefix "Wallet opened offline; sync failed: " 60)
echo "e2e: $status"
expect_disabled "SEND"
[ "$(chainsim_connections)" = "$before" ] || fail "chainsim saw a connection with Tor unavailable"
sleep 0.4
import -window "$window" "$shots/wallet-tor-offline-en.png"
close_wallet "$close_tool"

# 3. A Tor start that stays at 45 %: progress bar, then CANCEL.
launch_wallet "$binary" "$app" "$lsan_supp" \
  TALVO_WALLET_ENDPOINTS="$endpoints" TALVO_WALLET_CA_FILE="$ca_file" \
  TALVO_WALLET_HOME="$tor_home" XDG_DATA_HOME="$user_data" TALVO_FAKE_TOR_PROGRESS=10,45
set_language en
check_tor_progress_and_cancel "correct horse 1" tor_processes
close_wallet "$close_tool"
echo "e2e: ok (screenshots in $shots)"
