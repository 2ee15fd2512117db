# Sourced by the end-to-end scripts after e2e_driver.sh: the steps for SHOW
# PHRASE on the wallet screen, CANCEL of a running wallet job and the Tor
# progress bar, each screenshotted in both languages at both window sizes.

# check_show_phrase <password> <phrase>
# On the wallet screen: SHOW PHRASE with a wrong password says so and shows no
# word; the right password shows the words numbered 1 to 24, the phrase of
# the vault (the dump carries the SHA-256 of the text drawn); screenshots
# phrase-<lang>; Escape closes the window and leaves the wallet screen.
check_show_phrase() {
  local password=$1 phrase=$2
  click "SHOW PHRASE"
  wait_for "Wallet recovery phrase"
  type_into "phrase_password" "not the password"
  click "SHOW"
  wait_for "Error: wrong password or damaged wallet file" 60
  [ -z "$(widget shown_phrase)$(widget "1.")" ] || fail "a wrong password showed the phrase"
  type_into "phrase_password" "$password"
  click "SHOW"
  wait_for "shown_phrase" 60
  [ -z "$(widget "Error: wrong password or damaged wallet file")" ] || fail "the error stayed beside the words"
  local shown expected
  shown=$(awk -F'\t' '$9 == "shown_phrase" { print $10; exit }' "$work/widgets")
  expected=$(printf %s "$phrase" | sha256sum | cut -d' ' -f1)
  [ "$shown" = "$expected" ] || fail "the phrase shown is not the vault's (digest $shown, expected $expected)"
  local n
  for n in 1 12 13 24; do [ -n "$(widget "$n.")" ] || fail "no word numbered $n"; done
  [ -z "$(widget "25.")" ] || fail "a 25th word"
  shots_of phrase
  press_key Escape
  wait_gone "Wallet recovery phrase"
  wait_gone "shown_phrase"
  wait_for "SHOW PHRASE"
  echo "e2e: SHOW PHRASE refused a wrong password, showed the vault's 24 words, closed on Escape"
}

# check_cancel_during_sync <password>
# From the start screen in open mode: every server answer stalls, so the sync
# started by OPEN & SYNC keeps running; screenshots cancel-<lang> with the
# CANCEL button; CANCEL ends the job as a failed sync, "Wallet opened offline;
# sync failed: cancelled", SEND disabled. The stall is lifted and SYNC leads
# back to the start screen in open mode.
check_cancel_during_sync() {
  local password=$1
  wait_for "OPEN TALVO WALLET"
  curl -fsS -X POST -H 'Content-Type: application/json' \
    -d '{"server": "any", "match": ".*", "count": -1, "action": "stall"}' "$control/faults" >/dev/null ||
    fail "chainsim refused the stall rule"
  type_into "password" "$password"
  click "OPEN & SYNC"
  wait_for "CANCEL" 60
  shots_of cancel
  wait_for "CANCEL"
  click "CANCEL"
  local status
  status=$(wait_for_prefix "Wallet opened offline; sync failed: " 10)
  [ "$status" = "Wallet opened offline; sync failed: cancelled" ] || fail "status \"$status\" after CANCEL"
  wait_gone "CANCEL"
  expect_disabled "SEND"
  # Offline the sums are unknown, not zero.
  wait_for "—"
  [ -z "$(widget "0 sat")" ] || fail "an offline wallet shows \"0 sat\""
  shots_of offline
  curl -fsS -X POST "$control/faults/clear" >/dev/null || fail "chainsim kept its faults"
  click "SYNC"
  wait_for "OPEN TALVO WALLET" 60
  echo "e2e: CANCEL during a stalled sync: $status"
}

# check_tor_progress_and_cancel <password> <tor processes command>
# From the start screen in open mode on the Tor route, with a Tor whose
# bootstrap stays at 45 % (the caller starts the program so): the header shows
# "Tor bootstrap 45% · conn_done" and a bar filled to 45 %; screenshots
# tor-progress-<lang>; CANCEL stops Tor and the wallet opens offline with
# "cancelled".
check_tor_progress_and_cancel() {
  local password=$1 tor_processes=$2
  wait_for "OPEN TALVO WALLET"
  wait_for "TOR: ON"
  type_into "password" "$password"
  click "OPEN & SYNC"
  wait_for "Tor bootstrap 45% · conn_done" 60
  wait_for "tor_progress_fill"
  local bar fill
  bar=$(awk -F'\t' '$9 == "tor_progress_bar" { print $4; exit }' "$work/widgets")
  fill=$(awk -F'\t' '$9 == "tor_progress_fill" { print $4; exit }' "$work/widgets")
  awk -v b="$bar" -v f="$fill" 'BEGIN { exit !(b > 0 && f > 0.45 * b - 2 && f < 0.45 * b + 2) }' ||
    fail "progress bar filled $fill of $bar"
  [ -n "$($tor_processes)" ] || fail "no Tor process while it starts"
  shots_of tor-progress
  wait_for "Tor bootstrap 45% · conn_done"
  click "CANCEL"
  local status
  status=$(wait_for_prefix "Wallet opened offline; sync failed: " 10)
  [ "$status" = "Wallet opened offline; sync failed: cancelled" ] || fail "status \"$status\" after CANCEL"
  [ -z "$(widget tor_progress_bar)" ] || fail "the progress bar stayed after CANCEL"
  for _ in $(seq 50); do [ -z "$($tor_processes)" ] && break; sleep 0.1; done
  [ -z "$($tor_processes)" ] || fail "Tor still runs after CANCEL: $($tor_processes)"
  expect_disabled "SEND"
  echo "e2e: CANCEL during the Tor start: $status; Tor stopped"
}
