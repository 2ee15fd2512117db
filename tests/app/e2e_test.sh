#!/usr/bin/env bash
# End-to-end run of the real talvo-wallet window on the direct route, against
# chainsim (real Electrum/Esplora servers on loopback with a test CA), driven
# through tests/app/e2e_driver.sh.
#
# Flow: every screen before a wallet exists (start, restore dialog, support
# dialog in both modes, its QR code decoded from the screenshot); create a
# Signet wallet, acknowledge the backup window, "Sync complete · ESPLORA ·
# DIRECT", "COPY ADDRESS" gives the first address of the phrase an independent
# reader finds in the vault; chainsim funds it; SYNC, password, OPEN & SYNC
# shows the balance and the transaction count; a payment to a chainsim address
# is checked and accepted by chainsim and the counters change; the history
# window lists it by its full id and copies it; a payment at 1 sat/vB is sped
# up from its history row and chainsim confirms the replacement; RECEIVE's QR
# code decodes to the link it shows at both sizes, with and without an
# amount; the window
# closes with status 0; the phrase typed over two lines into the restore
# dialog of a second copy gives the same wallet, history and balance, the
# payment in its history window; MAX then pays the whole balance in one output.
# The payment is a link pasted in upper case, meets the high-fee line at 300
# sat/vB, then takes the server's "~10 min" fee hint and pays the fee shown
# before signing (chainsim agrees). A cancelled open shows "—" for its sums. Every screen is checked for fit and screenshotted in
# both languages at 960x540 and 820x460. Also (tests/app/e2e_phrase_cancel.sh):
# SHOW PHRASE refuses a wrong password and shows the vault's words for the
# right one; CANCEL during a stalled sync opens the wallet offline.
#
# Usage: e2e_test.sh <talvo-wallet> <talvo_x11_close_window> <chainsim dir> <artifacts dir> [lsan suppressions]
set -euo pipefail

binary=$1
close_tool=$2
chainsim_dir=$3
shots=$4
lsan_supp=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xwininfo xclip import zbarimg node curl; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
source "$here/e2e_driver.sh"
source "$here/e2e_phrase_cancel.sh"
trap 'e2e_cleanup; rm -rf "$work"' EXIT
mkdir -p "$shots"

start_chainsim "$chainsim_dir"
set_fee_estimates
start_private_xvfb "$work" || exit 1
app="$work/app"
launch_wallet "$binary" "$app" "$lsan_supp" \
  TALVO_WALLET_ENDPOINTS="$esplora_endpoint,$electrum_endpoint" TALVO_WALLET_CA_FILE="$ca_file"

# Before any wallet: the start screen, the restore dialog, the support dialog.
set_language en
wait_for "CREATE TALVO WALLET"
shots_of start-create
click "RESTORE FROM RECOVERY PHRASE"
wait_for "Restore TALVO WALLET"
shots_of restore
click "restore_close"

donation=tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx
click "SUPPORT"
wait_for "Support TALVO WALLET"
shots_of support-entry
type_into "donation_input" "  $donation "
click "SAVE ADDRESS"
wait_for "Donation address saved"
[ "$(cat "$app/data/donation_address.txt")" = "$donation" ] || fail "donation file: $(cat "$app/data/donation_address.txt")"
wait_for "CHANGE ADDRESS"
shots_of support-qr
decoded=$(zbarimg --quiet --raw "$shots/support-qr-en.png") || fail "no QR code found in the screenshot"
[ "$decoded" = "$donation" ] || fail "QR code reads \"$decoded\""
click "support_close"

# Direct route, Signet, a new wallet.
click "TOR: ON"
create_signet_wallet "correct horse 1"
wait_for "backup_phrase"
shots_of backup
acknowledge_backup
status=$(wait_for_prefix "Sync complete" 60)
[ "$status" = "Sync complete · ESPLORA · DIRECT" ] || fail "status \"$status\""
shots_of wallet-synced

# The address must be the first receive address of the phrase in the vault,
# read and derived by code that shares nothing with the wallet.
copied=$(copied_address_matches_vault "$app" "correct horse 1" "$chainsim_dir")
echo "e2e: address $copied"
phrase=$(vault_phrase "$app" "correct horse 1")

# SHOW PHRASE: a wrong password, then the right one; Escape closes it.
check_show_phrase "correct horse 1" "$phrase"

# chainsim pays the address; a new open shows it.
chainsim_fund "$copied" 250000
# On the start screen: its screenshots, then CANCEL while the sync is held up
# (which ends on the start screen again), then the open that syncs.
before_open() {
  shots_of start-open
  check_cancel_during_sync "correct horse 1"
}
reopen_and_sync "correct horse 1" 60 before_open
wait_for "250000 sat"
wait_for "1"

# A payment to a chainsim address: chainsim checks it before accepting it.
recipient=tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx
click "SEND"
wait_for "Send Bitcoin"
# A payment link pasted into the recipient field; a fee rate far above the
# server's estimates is called out before paying.
high=$(pay_link_meeting_high_fee "$recipient")
shots_of send-high-fee
echo "e2e: $high"
# The server's "~10 min" estimate fills the fee rate; the fee line follows.
hinted=$(press_fee_hint 100000)
wait_gone "$high"
read -r hint_rate shown_fee <<<"$hinted"
click "I checked the address and amount and understand this transfer is irreversible"
shots_of send
click "SIGN & BROADCAST"
status=$(wait_for_prefix "Transaction sent: " 60)
txid=$(cut -c19-82 <<<"$status")
fee=$(sed -n 's/.* · fee: \([0-9]*\) sat$/\1/p' <<<"$status")
[ -n "$fee" ] || fail "status \"$status\""
[ "$fee" = "$shown_fee" ] || fail "paid a fee of $fee sat, the dialog showed $shown_fee"
check_fee_paid "$txid" "$fee" "$hint_rate"
curl -fsS -X POST -H 'Content-Type: application/json' -d "{\"address\":\"$recipient\"}" "$control/history" |
  grep -q "$txid" || fail "chainsim does not hold $txid"
wait_for "$(( 250000 - 100000 - fee )) sat"
wait_for "2"
[ -z "$(widget "Send Bitcoin")" ] || fail "the send dialog stayed open"
shots_of wallet-sent
echo "e2e: sent $txid, fee $fee sat"

# The transaction counter opens the history: both transactions by their full
# ids, the payment first, whose COPY button copies its id.
click "transactions_counter"
wait_for "Transaction history"
wait_for "$txid"
shots_of history
click "COPY"
[ "$(xclip -o -selection clipboard)" = "$txid" ] || fail "COPY in the history gave \"$(xclip -o -selection clipboard)\""
click "history_close"

# A payment at 1 sat/vB sped up from its history row; chainsim confirms the
# replacement.
speed_up_shots() { shots_of speed-up; }
read -r slow sped sped_fee <<<"$(speed_up_slow_payment "$recipient" speed_up_shots)"
left=$(( 250000 - 100000 - fee - 20000 - sped_fee ))
wait_for "$left sat"
wait_for "3"
echo "e2e: sped up $slow as $sped, fee $sped_fee sat"

# RECEIVE: the QR code decodes to the link the window shows, at both sizes.
link=$(check_receive_qr 960x540 820x460)
click "RECEIVE"
wait_for "Receive Bitcoin"
shots_of receive
click "receive_close"
echo "e2e: receive QR code $link"

close_wallet "$close_tool"

# The same wallet restored in a second folder from the vault's phrase, typed
# over two lines into the masked field: the same history and balance.
launch_wallet "$binary" "$work/restored" "$lsan_supp" \
  TALVO_WALLET_ENDPOINTS="$esplora_endpoint,$electrum_endpoint" TALVO_WALLET_CA_FILE="$ca_file"
set_language en
click "TOR: ON"
click "SIGNET TEST"
click "RESTORE FROM RECOVERY PHRASE"
read -r -a words <<<"$phrase"
type_into "restore_phrase" "${words[*]:0:12}"
xdotool key Return
xdotool type --delay 15 "${words[*]:12}"
type_into "restore_password" "another horse 2"
type_into "restore_confirm" "another horse 2"
click "RESTORE & SYNC"
status=$(wait_for_prefix "Sync complete" 60)
[ "$status" = "Sync complete · ESPLORA · DIRECT" ] || fail "status \"$status\" after restore"
wait_for "$left sat"
wait_for "3"
[ -z "$(widget "IMPORTANT: wallet backup")" ] || fail "a restored wallet showed the backup window"
click "transactions_counter"
wait_for "$txid"
wait_for "$sped"
[ -z "$(widget "$slow")" ] || fail "the restored history lists the replaced payment"
click "history_close"
[ -f "$work/restored/data/talvo.wallet" ] || fail "no vault written by the restore"
# MAX pays the whole balance in one output, the fee line's figures exactly.
pay_everything_with_max "$left" "$recipient"
close_wallet "$close_tool"
echo "e2e: ok (screenshots in $shots)"
