#!/usr/bin/env bash
# End-to-end run of the Windows program (talvo-wallet.exe) under Wine on a
# private Xvfb, against chainsim, driven through tests/app/e2e_driver.sh like
# the Linux run.
#
# The servers' certificates are checked against the Windows ROOT store: the
# variables through which OpenSSL or Wine could otherwise find the host's
# bundles (SSL_CERT_FILE, SSL_CERT_DIR) are unset.
#   1. chainsim's CA in Wine's ROOT store, no TALVO_WALLET_CA_FILE: create a
#      Signet wallet, acknowledge the backup, "Sync complete · ESPLORA ·
#      DIRECT"; COPY ADDRESS equals the first address an independent reader
#      derives from the vault's phrase; chainsim funds it; a payment is checked
#      and accepted by chainsim (a payment link pasted in upper case, the
#      high-fee line met at 300 sat/vB); a payment at 1 sat/vB is sped up and
#      chainsim confirms the replacement; RECEIVE's QR code decodes to its
#      link; the window closes with status 0.
#   2. The CA taken out of the ROOT store: opening and syncing fails on the
#      certificate, the sums read "—"; the window closes with status 0.
#   3. Still not in the store, but named by TALVO_WALLET_CA_FILE, Electrum
#      only: "Sync complete · ELECTRUM · DIRECT" with the same balance.
#
# Usage: e2e_windows_test.sh <talvo-wallet.exe> <x11 close tool> <chainsim dir> <artifacts dir>
# Environment: WINEPREFIX (a prepared prefix of its own), wine on PATH.
set -euo pipefail

binary=$1
close_tool=$2
chainsim_dir=$3
shots=$4
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xwininfo xclip import zbarimg node curl wine openssl; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; exit 1; }
done
[ -n "${WINEPREFIX:-}" ] || { echo "e2e: WINEPREFIX is not set"; exit 1; }
unset SSL_CERT_FILE SSL_CERT_DIR
export WINEDEBUG=${WINEDEBUG:--all}
export E2E_RUNNER=wine

work=$(mktemp -d)
source "$here/e2e_driver.sh"
trap 'e2e_cleanup; rm -rf "$work"' EXIT
mkdir -p "$shots"

# root_store add|remove <PEM file>: chainsim's CA in or out of the machine's
# ROOT store, the registry key Windows keeps it under (its SHA-1 thumbprint;
# the value "Blob" holds the certificate as property 32, CERT_CERT_PROP_ID).
root_store() {
  local action=$1 pem=$2 thumb der_hex length key
  thumb=$(openssl x509 -in "$pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  key="HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    if [ "$action" = add ]; then
      der_hex=$(openssl x509 -in "$pem" -outform DER | od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$//')
      length=$(openssl x509 -in "$pem" -outform DER | wc -c)
      printf '[%s]\r\n"Blob"=hex:20,00,00,00,01,00,00,00,%02x,%02x,%02x,%02x,%s\r\n' "$key" \
        $((length & 255)) $((length >> 8 & 255)) $((length >> 16 & 255)) $((length >> 24 & 255)) "$der_hex"
    else
      printf '[-%s]\r\n' "$key"
    fi
  } >"$work/root-$action.reg"
  wine regedit /S "$(winepath -w "$work/root-$action.reg")" >/dev/null 2>&1
}

start_chainsim "$chainsim_dir"
start_private_xvfb "$work" || exit 1
app="$work/app"

# 1. Trusted through the ROOT store: a new wallet over Esplora, a payment.
root_store add "$ca_file"
launch_wallet "$binary" "$app" "" TALVO_WALLET_ENDPOINTS="$esplora_endpoint"
set_language en
wait_for "CREATE TALVO WALLET"
click "TOR: ON"
create_signet_wallet "correct horse 1"
acknowledge_backup
status=$(wait_for_prefix "Sync complete" 90)
[ "$status" = "Sync complete · ESPLORA · DIRECT" ] || fail "status \"$status\""
import -window "$window" "$shots/windows-synced.png" 2>/dev/null || true
echo "e2e (Wine): $status"

copied=$(copied_address_matches_vault "$app" "correct horse 1" "$chainsim_dir")
echo "e2e (Wine): address $copied"

chainsim_fund "$copied" 250000
reopen_and_sync "correct horse 1" 90
wait_for "250000 sat" 30

recipient=tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx
click "SEND"
wait_for "Send Bitcoin"
high=$(pay_link_meeting_high_fee "$recipient")
echo "e2e (Wine): $high"
retype_into "send_fee_rate" "5"
wait_gone "$high"
click "I checked the address and amount and understand this transfer is irreversible"
click "SIGN & BROADCAST"
status=$(wait_for_prefix "Transaction sent: " 90)
txid=$(cut -c19-82 <<<"$status")
fee=$(sed -n 's/.* · fee: \([0-9]*\) sat$/\1/p' <<<"$status")
[ -n "$fee" ] || fail "status \"$status\""
curl -fsS -X POST -H 'Content-Type: application/json' -d "{\"address\":\"$recipient\"}" "$control/history" |
  grep -q "$txid" || fail "chainsim does not hold $txid"
wait_for "$(( 250000 - 100000 - fee )) sat" 60
echo "e2e (Wine): sent $txid, fee $fee sat"
read -r slow sped sped_fee <<<"$(speed_up_slow_payment "$recipient")"
balance="$(( 250000 - 100000 - fee - 20000 - sped_fee )) sat"
wait_for "$balance" 60
echo "e2e (Wine): sped up $slow as $sped, fee $sped_fee sat"
echo "e2e (Wine): receive QR code $(check_receive_qr)"
close_wallet "$close_tool"

# 2. Not in the ROOT store and no CA file: the certificate check fails.
root_store remove "$ca_file"
launch_wallet "$binary" "$app" "" TALVO_WALLET_ENDPOINTS="$esplora_endpoint"
set_language en
click "TOR: ON"
type_into "password" "correct horse 1"
click "OPEN & SYNC"
status=$(wait_for_prefix "Wallet opened offline; sync failed" 120)
grep -qi "certificate" <<<"$status" || fail "not a certificate failure: \"$status\""
wait_for "—"
[ -z "$(widget "0 sat")" ] || fail "an offline wallet shows \"0 sat\""
[ -z "$(awk -F'\t' 'index($9, "Sync complete") == 1' "$work/widgets")" ] || fail "synced without the CA"
echo "e2e (Wine): without the CA: $status"
close_wallet "$close_tool"

# 3. The CA named by TALVO_WALLET_CA_FILE, Electrum only.
launch_wallet "$binary" "$app" "" TALVO_WALLET_ENDPOINTS="$electrum_endpoint" TALVO_WALLET_CA_FILE="$ca_file"
set_language en
click "TOR: ON"
type_into "password" "correct horse 1"
click "OPEN & SYNC"
status=$(wait_for_prefix "Sync complete" 90)
[ "$status" = "Sync complete · ELECTRUM · DIRECT" ] || fail "status \"$status\""
wait_for "$balance" 30
echo "e2e (Wine): $status, $balance"
close_wallet "$close_tool"
echo "e2e (Wine): passed"
