#!/usr/bin/env bash
# Smoke test of the real talvo-wallet window on a private Xvfb server.
#
# Starts the program from a temporary copy (so its data folder is temporary),
# finds the window by its title, checks its size, screenshots it at 960x540 and
# after a resize to 1300x560, checks that the mapped header box is painted in
# the box colour and carries text, closes the window as a window manager would
# and expects exit status 0 with no file written.
#
# Usage: smoke_test.sh <talvo-wallet> <talvo_x11_close_window> <screenshot dir> [lsan suppressions]
set -euo pipefail

binary=$1
close_window=$2
shots=$3
lsan_supp=${4:-}

for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
app_pid=""
source "$(dirname "$0")/private_xvfb.sh"
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb "$work" || exit 1

mkdir -p "$work/app" "$shots"
cp "$binary" "$work/app/talvo-wallet"
source "$(dirname "$0")/gl_sanitizer_env.sh"
gl_sanitizer_env "$binary" "$lsan_supp"
(cd "$work/app" && TALVO_WALLET_TRACE_FIRST_FRAME=1 LD_PRELOAD="$GL_PRELOAD" exec ./talvo-wallet) \
  >"$work/stdout" 2>"$work/stderr" &
app_pid=$!

fail() {
  echo "smoke: $*"
  echo "--- program stderr"; cat "$work/stderr"
  exit 1
}

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^TALVO WALLET$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && grep -q "first frame" "$work/stderr" && break
  kill -0 "$app_pid" 2>/dev/null || fail "program exited early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled TALVO WALLET"
grep -q "first frame" "$work/stderr" || fail "no frame drawn"

geometry() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
[ "$(geometry)" = "960x540" ] || fail "window is $(geometry), expected 960x540"

# Pixel (x, y) of a screenshot as "r g b".
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
near_box_colour() {  # COLOR_BOX (5,6,8) within 4 per channel
  read -r r g b <<<"$1"
  [ $((r > 9 ? 1 : 0)) -eq 0 ] && [ $((g > 10 ? 1 : 0)) -eq 0 ] && [ $((b < 4 || b > 12 ? 1 : 0)) -eq 0 ] && [ "$r" -ge 1 ] && [ "$g" -ge 2 ]
}
# Brightest grey level (0-255) inside a crop "WxH+X+Y".
brightest() { convert "$1" -crop "$2" -colorspace gray -format "%[fx:int(255*maxima)]" info:; }

# Checks one window size: header box colour away from text, and text in it.
check_layout() {
  local shot=$1 width=$2 height=$3
  # HEADER_BOX (580,15,614,215) of 1380x752, stretched per axis.
  local hx hy hw hh
  hx=$(( 580 * width / 1380 )); hy=$(( 15 * height / 752 ))
  hw=$(( 614 * width / 1380 )); hh=$(( 215 * height / 752 ))
  # Lower right corner of the box, inside the 4-point inset and the radius,
  # where no header text reaches.
  local px=$(( hx + hw - 24 )) py=$(( hy + hh - 18 ))
  local got
  got=$(pixel "$shot" "$px" "$py")
  near_box_colour "$got" || fail "$width x $height: pixel ($px,$py) is ($got), expected COLOR_BOX (5,6,8)"
  # The title line sits in the top fifth of the box: white text pixels.
  local level
  level=$(brightest "$shot" "$(( hw - 40 ))x$(( hh / 5 ))+$(( hx + 10 ))+$(( hy + 6 ))")
  [ "$level" -ge 200 ] || fail "$width x $height: no text in the header box (brightest $level)"
  # MAIN_BOX (162,269,1032,437): its centre is box colour (start screen may draw, so test a corner).
  local mx=$(( (162 + 1032) * width / 1380 - 24 )) my=$(( (269 + 437) * height / 752 - 18 ))
  got=$(pixel "$shot" "$mx" "$my")
  near_box_colour "$got" || fail "$width x $height: main box pixel ($mx,$my) is ($got)"
}

settle() { sleep 0.5; }
settle
import -window "$window" "$shots/talvo-960x540.png"
check_layout "$shots/talvo-960x540.png" 960 540

# A different aspect ratio: the picture and the boxes stretch per axis.
xdotool windowsize "$window" 1300 560
for _ in $(seq 50); do [ "$(geometry)" = "1300x560" ] && break; sleep 0.1; done
[ "$(geometry)" = "1300x560" ] || fail "resize to 1300x560 did not happen ($(geometry))"
xdotool mousemove --window "$window" 5 5  # an input event makes sure frames follow the resize
settle
import -window "$window" "$shots/talvo-1300x560.png"
check_layout "$shots/talvo-1300x560.png" 1300 560

"$close_window" "$window"
status=""
for _ in $(seq 200); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    set +e; wait "$app_pid"; status=$?; set -e
    break
  fi
  sleep 0.05
done
[ -n "$status" ] || fail "window did not close"
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -e "$work/app/data" ] || fail "a data folder was written"
echo "smoke: ok (screenshots in $shots)"
