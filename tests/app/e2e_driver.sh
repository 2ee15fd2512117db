# Sourced by the end-to-end scripts: drives the real talvo-wallet window like a
# user (xdotool clicks and types, xclip reads the clipboard, import takes
# screenshots) on a private Xvfb server, against chainsim.
#
# Widgets are found by their visible label in the file the program writes
# under TALVO_WALLET_WIDGET_DUMP (one line per widget of the last frame: kind,
# x, y, w, h, enabled, pointer (the program saw the mouse over it), editing
# (a text field with the keyboard), label; dialog close buttons read
# "<dialog>_close").
#
# The caller sets `work` (a temporary folder it removes) and `shots` (where
# screenshots go) before sourcing, and calls e2e_cleanup from its EXIT trap.

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$E2E_DIR/private_xvfb.sh"
source "$E2E_DIR/gl_sanitizer_env.sh"

e2e_pids=()
app_pid=""
window=""

e2e_cleanup() {
  local pid
  for pid in "${e2e_pids[@]}" $app_pid; do kill "$pid" 2>/dev/null || true; done
  stop_private_xvfb
}

# Reports on standard error, so a failure inside $(...) is still seen.
fail() {
  {
    echo "e2e: $*"
    [ -f "$work/widgets" ] && { echo "--- last frame's widgets"; cat "$work/widgets"; }
    [ -f "$work/stderr" ] && { echo "--- program stderr"; tail -n 40 "$work/stderr"; }
  } >&2
  exit 1
}

# Starts chainsim (Signet, kept running) and sets: control (its control URL),
# esplora_endpoint, electrum_endpoint, ca_file.
start_chainsim() {
  local chainsim_dir=$1
  node "$chainsim_dir/server.js" --network signet --stay >"$work/chainsim.json" 2>"$work/chainsim.log" &
  e2e_pids+=($!)
  for _ in $(seq 200); do [ -s "$work/chainsim.json" ] && break; sleep 0.05; done
  [ -s "$work/chainsim.json" ] || fail "chainsim did not start: $(cat "$work/chainsim.log")"
  local ports
  ports=$(node -e "
    const p = JSON.parse(require('fs').readFileSync('$work/chainsim.json', 'utf8').split('\n')[0]);
    console.log(p.control_port, p.esplora_port, p.electrum_port, p.ca_file);")
  read -r control_port esplora_port electrum_port ca_file <<<"$ports"
  control="http://127.0.0.1:$control_port"
  esplora_endpoint="https://localhost:$esplora_port/api"
  electrum_endpoint="ssl://localhost:$electrum_port"
}

# Connections chainsim's servers have accepted so far (TCP, all listeners).
chainsim_connections() {
  curl -fsS "$control/connections" |
    node -e "let t = 0; for (const l of Object.values(JSON.parse(require('fs').readFileSync(0)))) t += l.tcp; console.log(t)"
}

# launch_wallet <binary> <app folder> <lsan suppressions> [NAME=value ...]
# Starts a copy of the program in <app folder> (its data folder goes there;
# a program already in that folder runs where it is) with the given
# environment and waits for its window and first widget dump.
# A Windows build (talvo-wallet.exe) runs through the command in E2E_RUNNER
# (wine); its exit status is the program's. E2E_WINDOW_WAIT: tenths of a
# second to wait for the window (default 300).
launch_wallet() {
  local binary=$1 app_dir=$2 lsan_supp=$3 name
  shift 3
  name=$(basename "$binary")
  [ "$name" = talvo-wallet.exe ] || name=talvo-wallet
  mkdir -p "$app_dir"
  [ "$(realpath "$binary")" = "$(realpath -m "$app_dir/$name")" ] || cp "$binary" "$app_dir/$name"
  gl_sanitizer_env "$binary" "$lsan_supp"
  rm -f "$work/widgets"
  (cd "$app_dir" && exec env LD_PRELOAD="$GL_PRELOAD" TALVO_WALLET_WIDGET_DUMP="$work/widgets" "$@" \
    ${E2E_RUNNER:-} "./$name") >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  window=""
  for _ in $(seq "${E2E_WINDOW_WAIT:-300}"); do
    window=$(xdotool search --name '^TALVO WALLET$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && [ -s "$work/widgets" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "program exited early"
    sleep 0.1
  done
  fail "no window"
}

# Closes the window as a window manager would (<close tool> sends
# WM_DELETE_WINDOW) and expects exit status 0.
close_wallet() {
  local close_tool=$1 status=""
  "$close_tool" "$window"
  for _ in $(seq 300); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      set +e; wait "$app_pid"; status=$?; set -e
      break
    fi
    sleep 0.05
  done
  [ -n "$status" ] || fail "window did not close"
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}

# The widget line whose label is exactly $1 (first match), or nothing.
widget() { awk -F'\t' -v want="$1" '$9 == want { print; exit }' "$work/widgets"; }
# Column $2 (6 enabled, 7 pointer, 8 editing) of the widget labelled $1.
widget_flag() { awk -F'\t' -v want="$1" -v column="$2" '$9 == want { print $column; exit }' "$work/widgets"; }
# Waits until a widget labelled exactly $1 is drawn ($2 = 1) or not ($2 = 0),
# $3 seconds at most; fails when the program ends meanwhile.
widget_drawn() {
  local drawn
  for _ in $(seq $(( $3 * 10 ))); do
    drawn=0
    [ -n "$(widget "$1")" ] && drawn=1
    [ "$drawn" = "$2" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "program exited while waiting for \"$1\""
    sleep 0.1
  done
  return 1
}
# Waits until a widget labelled exactly $1 is drawn ($2 seconds, default 30).
wait_for() { widget_drawn "$1" 1 "${2:-30}" || fail "no widget \"$1\""; }
# Waits until no widget labelled exactly $1 is drawn ($2 seconds, default 10).
wait_gone() { widget_drawn "$1" 0 "${2:-10}" || fail "\"$1\" is still drawn"; }
# Waits for a label starting with $1 and prints the whole label.
wait_for_prefix() {
  local limit=$(( ${2:-30} * 10 ))
  for _ in $(seq "$limit"); do
    local line
    line=$(awk -F'\t' -v want="$1" 'index($9, want) == 1 { print $9; exit }' "$work/widgets")
    [ -n "$line" ] && { echo "$line"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || fail "program exited while waiting for \"$1…\""
    sleep 0.1
  done
  fail "no label starting with \"$1\""
}
# Points at the widget labelled $1, waits until the program has seen the
# pointer over it (re-aiming should it move) and draws it enabled (10 s at
# most), then presses and releases.
click() {
  wait_for "$1"
  local line x y
  for _ in $(seq 100); do
    line=$(widget "$1")
    [ -n "$line" ] || fail "\"$1\" disappeared"
    x=$(awk -F'\t' '{ printf "%d", $2 + $4 / 2 }' <<<"$line")
    y=$(awk -F'\t' '{ printf "%d", $3 + $5 / 2 }' <<<"$line")
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.1
    [ "$(widget_flag "$1" 7)" = 1 ] && break
  done
  [ "$(widget_flag "$1" 7)" = 1 ] || fail "the pointer never rested on \"$1\""
  # A slow frame may not yet show what the previous click enabled.
  for _ in $(seq 100); do [ "$(widget_flag "$1" 6)" = 1 ] && break; sleep 0.1; done
  [ "$(widget_flag "$1" 6)" = 1 ] || fail "\"$1\" is disabled"
  # The toolkit misses a press and release that arrive within one frame (a
  # slow frame under Wine can take seconds): each is held until a frame saw it.
  xdotool mousedown 1
  mouse_held_seen 1
  xdotool mouseup 1
  mouse_held_seen 0
  sleep 0.2
}
# Waits (10 s at most) until a frame saw the left button held ($1 = 1) or not.
mouse_held_seen() {
  for _ in $(seq 200); do
    [ "$(awk -F'\t' '$1 == "mouse" { print $4; exit }' "$work/widgets")" = "$1" ] && return 0
    sleep 0.05
  done
  fail "no frame saw the mouse button $([ "$1" = 1 ] && echo held || echo released)"
}
# Presses the key $1 (an xdotool key name) in the focused window, held across
# frames: Dear ImGui 1.86 misses a press and release that reach it between two
# frames, as xdotool's "key" sends them.
press_key() {
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
}
# Clicks the text field $1 and waits until it has the keyboard.
focus_field() {
  click "$1"
  for _ in $(seq 50); do [ "$(widget_flag "$1" 8)" = 1 ] && break; sleep 0.1; done
  [ "$(widget_flag "$1" 8)" = 1 ] || fail "the field \"$1\" did not take the keyboard"
}
# Clicks the text field $1, waits until it has the keyboard, types $2.
type_into() {
  focus_field "$1"
  xdotool type --delay 15 "$2"
  sleep 0.2
}
# Puts $2 on the clipboard, clicks the text field $1 and pastes it there
# (ctrl+v): the way to enter text xdotool would type wrongly.
paste_into() {
  # xclip stays behind to serve the clipboard: not on our output, or a $(...) waits for it.
  printf '%s' "$2" | xclip -selection clipboard -i >/dev/null 2>&1
  focus_field "$1"
  press_key ctrl+v
  sleep 0.2
}
# Clicks the text field $1, selects all it holds and types $2 over it.
retype_into() {
  focus_field "$1"
  press_key ctrl+a
  xdotool type --delay 15 "$2"
  sleep 0.2
}
# Expects the widget labelled $1 to be drawn disabled.
expect_disabled() {
  wait_for "$1"
  [ "$(widget_flag "$1" 6)" = 0 ] || fail "\"$1\" is enabled"
}

window_size() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
resize_window() {
  local width=$1 height=$2
  xdotool windowsize "$window" "$width" "$height"
  for _ in $(seq 50); do [ "$(window_size)" = "$width $height" ] && break; sleep 0.1; done
  [ "$(window_size)" = "$width $height" ] || fail "resize to ${width}x$height did not happen"
  xdotool mousemove --window "$window" 2 2  # an input event makes the next frames follow
  sleep 0.5
}

# Every widget of the last frame inside the window, and no two buttons of the
# same layer (the main screen, or one dialog over it) overlapping: at this size
# nothing is cut off or drawn over another control.
check_fits() {
  local width height
  read -r width height <<<"$(window_size)"
  local problems
  problems=$(awk -F'\t' -v W="$width" -v H="$height" '
    $4 > 0 && ($2 < -0.5 || $3 < -0.5 || $2 + $4 > W + 0.5 || $3 + $5 > H + 0.5) {
      printf "\"%s\" (%s) at %d,%d %dx%d leaves the %dx%d window\n", $9, $1, $2, $3, $4, $5, W, H }
    $1 == "window" { layer++ }
    $1 == "button" { n++; x[n] = $2; y[n] = $3; w[n] = $4; h[n] = $5; l[n] = $9; g[n] = layer }
    END {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
        if (g[i] == g[j] && x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i])
          printf "buttons \"%s\" and \"%s\" overlap\n", l[i], l[j] }' "$work/widgets")
  [ -z "$problems" ] || fail "layout at ${width}x$height: $problems"
}

# The language button shows the other language's code: pressed only when
# the wanted language ($1: en or ru) is not the current one.
set_language() {
  local code=${1^^}
  [ -n "$(widget "$code")" ] && click "$code"
  wait_for "$([ "$code" = EN ] && echo RU || echo EN)" 5
}

# Screenshot $1-<lang>.png in English and Russian at the window's size and
# $1-<lang>-820x460.png at the smallest size, each after check_fits; ends in English.
shots_of() {
  local name=$1 lang
  for lang in en ru; do
    set_language "$lang"
    sleep 0.4
    check_fits
    import -window "$window" "$shots/$name-$lang.png"
    resize_window 820 460
    check_fits
    import -window "$window" "$shots/$name-$lang-820x460.png"
    resize_window 960 540
  done
  set_language en
}

# --- steps the end-to-end runs share ------------------------------------------

# From the start screen, with the route as the caller set it: a new Signet
# wallet with password $1, up to its backup window.
create_signet_wallet() {
  click "SIGNET TEST"
  type_into "password" "$1"
  type_into "password_confirm" "$1"
  click "CREATE & SYNC"
  wait_for "IMPORTANT: wallet backup" 120
}

acknowledge_backup() {
  click "I wrote down the recovery phrase and understand it is required for recovery"
  click "I SAVED THE PHRASE"
}

# The 24-word phrase in the vault of app folder $1 (password $2), read by code
# that shares nothing with the wallet.
vault_phrase() {
  local phrase
  # Debian's interpreter: the vault reader needs its python3-nacl.
  phrase=$(/usr/bin/python3 "$E2E_DIR/../wallet/vault_interop.py" open "$1/data/talvo.wallet" "$2" |
    node -e "process.stdout.write(JSON.parse(require('fs').readFileSync(0, 'utf8')).mnemonic)") ||
    fail "the vault does not open with its password"
  [ "$(wc -w <<<"$phrase")" -eq 24 ] || fail "the vault's phrase has $(wc -w <<<"$phrase") words"
  echo "$phrase"
}

# COPY ADDRESS, checked against the first receive address of the phrase in
# the vault ($1: the app folder, $2: its password, $3: chainsim's folder), read
# and derived by code that shares nothing with the wallet. Prints the address.
copied_address_matches_vault() {
  local app_dir=$1 password=$2 sim_dir=$3 copied="" phrase expected
  click "COPY ADDRESS"
  for _ in $(seq 50); do
    copied=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$copied" ] && break
    sleep 0.1
  done
  phrase=$(vault_phrase "$app_dir" "$password")
  expected=$(node "$E2E_DIR/e2e_derive_address.mjs" "$sim_dir" "$phrase")
  [ "$copied" = "$expected" ] || fail "clipboard \"$copied\", derived \"$expected\""
  echo "$copied"
}

# chainsim pays $2 sat to address $1 in a confirmed transaction.
chainsim_fund() {
  curl -fsS -X POST -H 'Content-Type: application/json' \
    -d "{\"address\":\"$1\",\"amount\":$2,\"confirmed\":true}" "$control/fund" >/dev/null ||
    fail "chainsim refused to fund"
}

# SYNC closes the wallet; it is opened again with password $1 and synced
# within $2 seconds. $3, when given, is called on the start screen first.
reopen_and_sync() {
  click "SYNC"
  wait_for "OPEN TALVO WALLET" 60
  [ -z "${3:-}" ] || "$3"
  type_into "password" "$1"
  click "OPEN & SYNC"
  wait_for_prefix "Sync complete" "$2" >/dev/null
}

# --- Fee hints, the fee shown before signing, and MAX ---------------------

# Gives chainsim's node the fee estimates the send dialog's hints show:
# "~10 min · 12 sat/vB", "~30 min · 8" (7.3 rounded up), "~1 h · 5".
set_fee_estimates() {
  curl -fsS -X POST -H 'Content-Type: application/json' \
    -d '{"estimates":{"1":12,"2":10,"3":7.3,"6":5,"144":1}}' "$control/fee_estimates" >/dev/null ||
    fail "chainsim refused the fee estimates"
}

# The send dialog's line "Fee: N sat · Total: M sat" (English) as "N M", once
# it is drawn and differs from $1 (optional: a line to wait past).
fee_line() {
  local old=${1:-} line=""
  for _ in $(seq 100); do
    line=$(awk -F'\t' 'index($9, "Fee: ") == 1 { print $9; exit }' "$work/widgets")
    [ -n "$line" ] && [ "$line" != "$old" ] && break
    sleep 0.1
  done
  [ -n "$line" ] && [ "$line" != "$old" ] || fail "no new fee line (was \"$old\")"
  sed -n 's/^Fee: \([0-9]*\) sat · Total: \([0-9]*\) sat$/\1 \2/p' <<<"$line" | grep . || fail "fee line \"$line\""
}

# A transaction as chainsim's Esplora server reports it: "fee weight outputs
# value-of-output-0".
chainsim_tx() {
  curl -fsS --cacert "$ca_file" "https://localhost:$esplora_port/api/tx/$1" |
    node -e "const t = JSON.parse(require('fs').readFileSync(0, 'utf8'));
             console.log(t.fee, t.weight, t.vout.length, t.vout[0].value)" || fail "chainsim has no transaction $1"
}

# In the open send dialog with recipient and an amount of $1 sat typed: the
# fee line shows amount + fee; the "~10 min" hint puts its rate in the fee
# rate, which the line follows. Prints "rate fee" for the payment that follows.
press_fee_hint() {
  local amount=$1 hint rate line line_fee line_total before
  line=$(fee_line)
  read -r line_fee line_total <<<"$line"
  [ "$line_total" -eq $(( amount + line_fee )) ] || fail "fee line total $line_total for $amount + $line_fee"
  before="Fee: $line_fee sat · Total: $line_total sat"
  hint=$(wait_for_prefix "~10 min · ")
  rate=$(sed -n 's/^~10 min · \([0-9]*\) sat\/vB$/\1/p' <<<"$hint")
  [ -n "$rate" ] || fail "hint \"$hint\""
  [ -n "$(widget "~30 min · 8")" ] && [ -n "$(widget "~1 h · 5")" ] || fail "the other hints are missing"
  click "$hint"
  line=$(fee_line "$before")
  read -r line_fee line_total <<<"$line"
  [ "$line_total" -eq $(( amount + line_fee )) ] || fail "fee line total $line_total for $amount + $line_fee"
  echo "$rate $line_fee"
}

# After the payment $1 (txid) with the fee $2 shown before signing: chainsim
# holds it with that fee, paid at the hint's rate $3 (at least, and less than
# one more sat/vB).
check_fee_paid() {
  local txid=$1 shown=$2 rate=$3 tx fee weight outputs first vbytes
  tx=$(chainsim_tx "$txid")
  read -r fee weight outputs first <<<"$tx"
  [ "$fee" -eq "$shown" ] || fail "chainsim sees a fee of $fee sat, the dialog showed $shown"
  vbytes=$(( (weight + 3) / 4 ))
  [ "$fee" -ge $(( rate * vbytes )) ] && [ "$fee" -lt $(( (rate + 1) * vbytes )) ] ||
    fail "fee $fee sat for $vbytes vB is not $rate sat/vB"
}

# With the wallet screen showing a balance of $1 sat: SEND, MAX to $2 fills
# the amount, the fee line's total is the whole balance, and the payment
# broadcast has one output of exactly amount = balance - fee (no change), as
# chainsim sees it; the balance goes to 0.
pay_everything_with_max() {
  local balance=$1 recipient=$2 line line_fee line_total status txid tx fee weight outputs first
  click "SEND"
  wait_for "Send Bitcoin"
  type_into "send_recipient" "$recipient"
  click "MAX"
  line=$(fee_line)
  read -r line_fee line_total <<<"$line"
  [ "$line_total" -eq "$balance" ] || fail "after MAX the fee line's total is $line_total, the balance $balance"
  click "I checked the address and amount and understand this transfer is irreversible"
  click "SIGN & BROADCAST"
  status=$(wait_for_prefix "Transaction sent: " 60)
  txid=$(cut -c19-82 <<<"$status")
  [ "$(sed -n 's/.* · fee: \([0-9]*\) sat$/\1/p' <<<"$status")" = "$line_fee" ] ||
    fail "status \"$status\", the fee line showed $line_fee"
  tx=$(chainsim_tx "$txid")
  read -r fee weight outputs first <<<"$tx"
  [ "$outputs" -eq 1 ] || fail "MAX paid with $outputs outputs"
  [ "$first" -eq $(( balance - line_fee )) ] && [ "$fee" -eq "$line_fee" ] ||
    fail "MAX paid $first sat with $fee sat fee out of $balance"
  wait_for "0 sat"
  echo "e2e: MAX paid $first sat, fee $fee sat, no change ($txid)"
}

# pay_link_meeting_high_fee <recipient>
# In the open send dialog: the payment link for 0.001 BTC to <recipient>,
# pasted in upper case as a QR reader gives it, fills the recipient and the
# amount once the field is left; a 300 sat/vB rate then meets the high-fee
# line. Prints the line.
pay_link_meeting_high_fee() {
  local recipient=$1 high
  paste_into "send_recipient" "BITCOIN:${recipient^^}?amount=0.001&label=e2e"
  click "send_amount"
  retype_into "send_fee_rate" "300"
  high=$(wait_for_prefix "High fee: ")
  case "$high" in
    *" of the amount, over twice the server's ~10 min estimate ("*" sat/vB)") ;;
    *) fail "high-fee line \"$high\"" ;;
  esac
  echo "$high"
}

# chainsim_status <txid>: "mempool", "confirmed" or "unknown".
chainsim_status() {
  curl -sS -X POST -H 'Content-Type: application/json' -d "{\"txid\":\"$1\"}" "$control/tx" |
    node -e "let t = ''; process.stdin.on('data', (d) => (t += d)).on('end', () => {
               const a = JSON.parse(t); console.log(a.status === undefined ? 'unknown'
                 : a.status.confirmed ? 'confirmed' : 'mempool'); })"
}

# speed_up_slow_payment <recipient> [hook]
# From the wallet screen: 0.0002 BTC to <recipient> at 1 sat/vB, below the
# server's "~1 h" estimate (the dialog says so); the history row's SPEED UP
# opens its dialog ([hook] runs there, for screenshots), which replaces it at
# the rate it offers. chainsim's mempool then holds the replacement instead
# of the original; a block confirms it. Prints "original replacement fee".
speed_up_slow_payment() {
  local recipient=$1 hook=${2:-} status slow sped fee
  click "SEND"
  wait_for "Send Bitcoin"
  type_into "send_recipient" "$recipient"
  type_into "send_amount" "0.0002"
  retype_into "send_fee_rate" "1"
  wait_for_prefix "Below the server's ~1 h estimate (" >/dev/null
  click "I checked the address and amount and understand this transfer is irreversible"
  click "SIGN & BROADCAST"
  # The dialog closes once the payment is sent; the status before it may
  # already read "Transaction sent: " (the payment before).
  wait_gone "Send Bitcoin" 90
  status=$(wait_for_prefix "Transaction sent: " 10)
  slow=$(cut -c19-82 <<<"$status")
  [ "$(chainsim_status "$slow")" = mempool ] || fail "chainsim does not hold the slow payment $slow"
  click "transactions_counter"
  wait_for "Transaction history"
  click "SPEED UP"
  wait_for "Speed up payment"
  wait_for_prefix "New fee: " >/dev/null
  [ -z "$hook" ] || "$hook"
  click "I checked the new fee and understand the replacement is irreversible"
  click "SIGN & REPLACE"
  status=$(wait_for_prefix "Payment sped up: " 90)
  sped=$(cut -c18-81 <<<"$status")
  fee=$(sed -n 's/.* · fee: \([0-9]*\) sat$/\1/p' <<<"$status")
  [ -n "$fee" ] && [ "$sped" != "$slow" ] || fail "status \"$status\""
  wait_gone "Speed up payment"
  wait_for "$sped"
  [ -z "$(widget "$slow")" ] || fail "the history still lists the replaced payment"
  click "history_close"
  [ "$(chainsim_status "$sped")" = mempool ] || fail "chainsim does not hold the replacement $sped"
  [ "$(chainsim_status "$slow")" = unknown ] || fail "chainsim still holds the replaced payment $slow"
  curl -fsS -X POST -H 'Content-Type: application/json' -d '{"count": 1}' "$control/mine" >/dev/null ||
    fail "chainsim did not mine"
  [ "$(chainsim_status "$sped")" = confirmed ] || fail "the replacement $sped was not confirmed"
  echo "$slow $sped $fee"
}

# The text zbarimg reads from a screenshot of the window, one line per code.
decode_window_qr() {
  import -window "$window" "$work/qr.png" 2>/dev/null || fail "no screenshot"
  zbarimg --quiet --raw "$work/qr.png" || true
}

# check_receive_qr <sizes...> ("960x540 820x460"; empty: the window as it is)
# RECEIVE opens the receive window; its QR code decodes to exactly the link
# it shows, "BITCOIN:" and the address in upper case, at each size; with an
# amount typed, to the link with "?amount=". Closes the window.
check_receive_qr() {
  local sizes=("$@") link size decoded
  [ ${#sizes[@]} -gt 0 ] || sizes=("")
  click "RECEIVE"
  wait_for "Receive Bitcoin"
  link=$(wait_for_prefix "BITCOIN:")
  [[ "$link" =~ ^BITCOIN:TB1[0-9A-Z]+$ ]] || fail "receive link \"$link\""
  for wanted in "$link" "$link?amount=0.0005"; do
    if [ "$wanted" != "$link" ]; then
      type_into "receive_amount" "0.0005"
      wait_for "$wanted"
    fi
    for size in "${sizes[@]}"; do
      [ -z "$size" ] || resize_window "${size%x*}" "${size#*x}"
      decoded=$(decode_window_qr)
      [ "$decoded" = "$wanted" ] || fail "the receive QR code at ${size:-this size} reads \"$decoded\", not \"$wanted\""
    done
  done
  [ -z "${sizes[0]}" ] || resize_window 960 540
  click "receive_close"
  wait_gone "Receive Bitcoin"
  echo "$link"
}
