#!/usr/bin/env bash
# End-to-end run of the real talvo-wallet window on a private Xvfb server,
# against chainsim (real Electrum/Esplora servers on loopback with a test CA).
#
# Driven like a user: xdotool clicks and types, xclip reads the clipboard.
# Widgets are found by their visible label in the file the program writes
# under TALVO_WALLET_WIDGET_DUMP (one line per widget: kind, x, y, w, h,
# enabled, label). Screenshots stay in the artifacts folder.
#
# Flow: direct route, create a Signet wallet, acknowledge the backup window,
# "Sync complete · ESPLORA · DIRECT", "COPY ADDRESS" gives the address that an
# independent derivation from the shown phrase gives; chainsim funds it; SYNC,
# password, OPEN & SYNC shows the balance and the transaction count; a payment
# to a chainsim address is accepted by chainsim and the counters change.
#
# Usage: e2e_test.sh <talvo-wallet> <chainsim dir> <artifacts dir> [lsan suppressions]
set -euo pipefail

binary=$1
chainsim_dir=$2
shots=$3
lsan_supp=${4:-}

for tool in Xvfb xdotool xclip import node curl; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# Reports on standard error, so a failure inside $(...) is still seen.
fail() {
  {
    echo "e2e: $*"
    [ -f "$work/widgets" ] && { echo "--- last frame's widgets"; cat "$work/widgets"; }
    [ -f "$work/stderr" ] && { echo "--- program stderr"; tail -n 40 "$work/stderr"; }
  } >&2
  exit 1
}

# chainsim: ports and CA on its first output line.
node "$chainsim_dir/server.js" --network signet --stay >"$work/chainsim.json" 2>"$work/chainsim.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/chainsim.json" ] && break; sleep 0.05; done
[ -s "$work/chainsim.json" ] || fail "chainsim did not start: $(cat "$work/chainsim.log")"
field() { node -e "process.stdout.write(String(JSON.parse(require('fs').readFileSync('$work/chainsim.json','utf8').split('\n')[0])['$1']))"; }
control="http://127.0.0.1:$(field control_port)"
endpoints="https://localhost:$(field esplora_port)/api,ssl://localhost:$(field electrum_port)"
ca_file=$(field ca_file)

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/app" "$shots"
cp "$binary" "$work/app/talvo-wallet"
source "$(dirname "$0")/gl_sanitizer_env.sh"
gl_sanitizer_env "$binary" "$lsan_supp"
(cd "$work/app" && LD_PRELOAD="$GL_PRELOAD" TALVO_WALLET_ENDPOINTS="$endpoints" TALVO_WALLET_CA_FILE="$ca_file" \
  TALVO_WALLET_WIDGET_DUMP="$work/widgets" exec ./talvo-wallet) >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
pids+=($app_pid)

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^TALVO WALLET$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && [ -s "$work/widgets" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "program exited early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window"

# The widget line whose label is exactly $1 (first match), or nothing.
widget() { awk -F'\t' -v want="$1" '$7 == want { print; exit }' "$work/widgets"; }
# Waits until a widget labelled exactly $1 is drawn ($2 seconds, default 30).
wait_for() {
  local limit=$(( ${2:-30} * 10 ))
  for _ in $(seq "$limit"); do
    [ -n "$(widget "$1")" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "program exited while waiting for \"$1\""
    sleep 0.1
  done
  fail "no widget \"$1\""
}
# Waits for a label starting with $1 and prints the whole label.
wait_for_prefix() {
  local limit=$(( ${2:-30} * 10 ))
  for _ in $(seq "$limit"); do
    local line
    line=$(awk -F'\t' -v want="$1" 'index($7, want) == 1 { print $7; exit }' "$work/widgets")
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  fail "no label starting with \"$1\""
}
click() {
  wait_for "$1"
  sleep 0.4  # a new window sizes itself over its first frames
  local line x y
  line=$(widget "$1")
  [ "$(cut -f6 <<<"$line")" = 1 ] || fail "\"$1\" is disabled"
  x=$(awk -F'\t' '{ printf "%d", $2 + $4 / 2 }' <<<"$line")
  y=$(awk -F'\t' '{ printf "%d", $3 + $5 / 2 }' <<<"$line")
  xdotool mousemove --window "$window" "$x" "$y" click 1
  sleep 0.3
}
type_into() {
  click "$1"
  xdotool type --delay 15 "$2"
  sleep 0.2
}
shot() { sleep 0.4; import -window "$window" "$shots/$1.png"; }

# English, direct route, Signet, new wallet.
click "EN"
click "TOR: ON"
click "SIGNET TEST"
type_into "password" "correct horse 1"
type_into "password_confirm" "correct horse 1"
shot "e2e-start-create-en"
click "CREATE & SYNC"

wait_for "IMPORTANT: wallet backup" 120
shot "e2e-backup-en"
phrase=$(awk -F'\t' '$1 == "label" && split($7, w, " ") == 24 { print $7; exit }' "$work/widgets")
[ -n "$phrase" ] || fail "no 24-word phrase shown"
click "I wrote down the recovery phrase and understand it is required for recovery"
click "I SAVED THE PHRASE"
status=$(wait_for_prefix "Sync complete" 60)
[ "$status" = "Sync complete · ESPLORA · DIRECT" ] || fail "status \"$status\""
shot "e2e-wallet-synced-en"

click "COPY ADDRESS"
copied=$(xclip -o -selection clipboard)
expected=$(node "$(dirname "$0")/e2e_derive_address.mjs" "$chainsim_dir" "$phrase")
[ "$copied" = "$expected" ] || fail "clipboard \"$copied\", derived \"$expected\""
echo "e2e: address $copied"

# chainsim pays the address; a new open shows it.
curl -fsS -X POST -H 'Content-Type: application/json' \
  -d "{\"address\":\"$copied\",\"amount\":250000,\"confirmed\":true}" "$control/fund" >/dev/null \
  || fail "chainsim refused to fund"
click "SYNC"
wait_for "OPEN & SYNC" 60
type_into "password" "correct horse 1"
click "OPEN & SYNC"
status=$(wait_for_prefix "Sync complete" 60)
wait_for "250000 sat"
wait_for "1"
shot "e2e-wallet-funded-en"

# A payment to a chainsim address: chainsim checks it before accepting it.
recipient=tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx
click "SEND"
type_into "send_recipient" "$recipient"
type_into "send_amount" "0.001"
click "I checked the address and amount and understand this transfer is irreversible"
shot "e2e-send-en"
click "SIGN & BROADCAST"
status=$(wait_for_prefix "Transaction sent: " 60)
txid=$(cut -c19-82 <<<"$status")
fee=$(sed -n 's/.* · fee: \([0-9]*\) sat$/\1/p' <<<"$status")
[ -n "$fee" ] || fail "status \"$status\""
curl -fsS -X POST -H 'Content-Type: application/json' -d "{\"address\":\"$recipient\"}" "$control/history" \
  | grep -q "$txid" || fail "chainsim does not hold $txid"
wait_for "$(( 250000 - 100000 - fee )) sat"
wait_for "2"
shot "e2e-wallet-sent-en"
echo "e2e: sent $txid, fee $fee sat"

click "RU"
shot "e2e-wallet-sent-ru"
echo "e2e: ok (screenshots in $shots)"
