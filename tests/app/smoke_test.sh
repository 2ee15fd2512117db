#!/usr/bin/env bash
# Smoke test of the real talvo-wallet window on a private Xvfb server.
#
# Starts the program from a temporary copy (so its data folder is temporary),
# finds the window by its title, checks its size, screenshots it at 960x540 and
# after a resize to 1300x560, checks that the mapped header box is painted in
# the box colour and carries text, checks that core dumps are off, closes the
# window as a window manager would and expects exit status 0 with no file
# written.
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
source "$(dirname "$0")/e2e_driver.sh"
trap 'e2e_cleanup; rm -rf "$work"' EXIT
mkdir -p "$shots"

start_private_xvfb "$work" || exit 1
launch_wallet "$binary" "$work/app" "$lsan_supp" TALVO_WALLET_TRACE_FIRST_FRAME=1
for _ in $(seq 100); do grep -q "first interface frame" "$work/stderr" && break; sleep 0.1; done
grep -q "first frame" "$work/stderr" || fail "no frame drawn"
grep -q "first interface frame" "$work/stderr" || fail "no interface drawn"

# No secret reaches a core file: the program turns core dumps off at start.
grep -Eq '^Max core file size +0 +0 ' "/proc/$app_pid/limits" ||
  fail "core dumps are not off: $(grep 'core file' "/proc/$app_pid/limits")"

[ "$(window_size)" = "960 540" ] || fail "window is $(window_size), expected 960 540"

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
resize_window 1300 560
import -window "$window" "$shots/talvo-1300x560.png"
check_layout "$shots/talvo-1300x560.png" 1300 560

close_wallet "$close_window"
[ ! -e "$work/app/data" ] || fail "a data folder was written"
echo "smoke: ok (screenshots in $shots)"
