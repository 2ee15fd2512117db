#!/usr/bin/env bash
# The Windows release as a user gets it, under Wine on a private Xvfb of
# 1280 x 800 at 150 % scaling, in a fresh Wine prefix of its own:
#   1. the installer runs silently (no administrator) into
#      %LOCALAPPDATA%\Programs\TALVO WALLET; every installed file matches
#      SHA256SUMS; the Start-menu entry and the uninstall entry exist;
#   2. the installed window fits the screen; on the direct route it creates a
#      Signet wallet and syncs against chainsim;
#   3. on the Tor route the bundled Tor starts from the per-user copy
#      %LOCALAPPDATA%\TALVO_WALLET\tor8 and reports a bootstrap of at least
#      10 % (offline it cannot finish), no console window opens, CANCEL opens
#      the wallet offline, and once the window closes no tor.exe or
#      lyrebird.exe is left;
#   4. the uninstaller removes the program, its Start-menu and uninstall
#      entries and the Tor copy, and leaves data\ (the wallet file).
#
#   Files are planted where the wallet must never load code from:
#   <planted library> beside the installed program as dwmapi.dll (the window
#   toolkit loads that name at start), opengl32.dll and crypt32.dll (libraries
#   the program calls that are not KnownDLLs; steps 2 and 3), and for step 2 an
#   openssl.cnf in OpenSSL's configuration folder whose provider module is
#   that library. Loaded, the library writes a marker; there must be none.
#
# Usage: e2e_windows_install_test.sh <setup.exe> <x11 close tool> <chainsim dir> <artifacts dir> <planted library>
set -euo pipefail

setup=$(realpath "$1")
close_tool=$2
chainsim_dir=$3
shots=$4
planted_library=$5
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xwininfo node curl wine wineserver winepath sha256sum; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; exit 1; }
done
unset SSL_CERT_FILE SSL_CERT_DIR
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
export E2E_RUNNER=wine

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
source "$here/e2e_driver.sh"
trap 'e2e_cleanup; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$shots"
say() { echo "e2e (installed): $*"; }

# Windows' %NAME% as a Linux path of this prefix.
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
# Wine processes of the two Tor programs (their command lines are Windows paths).
tor_processes() { ps -eo pid=,args= | grep -iE '[t]or\.exe|[l]yrebird\.exe' || true; }

# A fresh prefix at 150 % (144 dots per inch).
wine wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -w

XVFB_SCREEN=1280x800x24 start_private_xvfb "$work" || exit 1
start_chainsim "$chainsim_dir"

# 1. Silent per-user install.
wine "$setup" /S
wineserver -w
local_appdata=$(windows_folder LOCALAPPDATA)
install_dir="$local_appdata/Programs/TALVO WALLET"
[ -f "$install_dir/talvo-wallet.exe" ] || fail "nothing installed in $install_dir"
(cd "$install_dir" && sha256sum --quiet -c SHA256SUMS) || fail "installed files differ from SHA256SUMS"
[ -f "$install_dir/uninstall.exe" ] || fail "no uninstaller"
start_menu_link="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/TALVO WALLET.lnk"
[ -f "$start_menu_link" ] || fail "no Start-menu entry"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TALVO WALLET'
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry"
say "installed in $install_dir; $(wc -l <"$install_dir/SHA256SUMS") files match SHA256SUMS"

# Planted: a library beside the program, and an OpenSSL configuration that
# would load it as a provider.
export TALVO_PLANTED_MARKER
TALVO_PLANTED_MARKER=$(winepath -w "$work/planted-marker.txt")
planted_names=(dwmapi.dll opengl32.dll crypt32.dll)
for name in "${planted_names[@]}"; do cp "$planted_library" "$install_dir/$name"; done
ssl_folder="$(windows_folder CommonProgramFiles)/SSL"
mkdir -p "$ssl_folder"
cp "$planted_library" "$ssl_folder/planted_provider.dll"
printf '%s\r\n' 'openssl_conf = talvo_init' '[talvo_init]' 'providers = talvo_providers' \
  '[talvo_providers]' 'planted = planted_section' '[planted_section]' \
  "module = $(winepath -w "$ssl_folder/planted_provider.dll")" 'activate = 1' >"$ssl_folder/openssl.cnf"
check_nothing_planted_ran() {
  [ ! -s "$work/planted-marker.txt" ] || fail "a planted library ran: $(tr -d '\0' <"$work/planted-marker.txt")"
}

# 2. The installed program, direct route: fits the screen at 150 %, syncs.
launch_wallet "$install_dir/talvo-wallet.exe" "$install_dir" "" \
  TALVO_WALLET_ENDPOINTS="$esplora_endpoint" TALVO_WALLET_CA_FILE="$ca_file"
read -r left top width height <<<"$(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')"
[ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le 1280 ] && [ $((top + height)) -le 800 ] ||
  fail "the window (${width}x$height at $left,$top) leaves the 1280x800 screen at 150 %"
say "window ${width}x$height at $left,$top on the 1280x800 screen at 150 %"
set_language en
wait_for "CREATE TALVO WALLET"
click "TOR: ON"
create_signet_wallet "correct horse 1"
acknowledge_backup
status=$(wait_for_prefix "Sync complete" 120)
[ "$status" = "Sync complete · ESPLORA · DIRECT" ] || fail "status \"$status\""
import -window "$window" "$shots/installed-synced-150.png" 2>/dev/null || true
say "$status"
close_wallet "$close_tool"
[ -f "$install_dir/data/talvo.wallet" ] || fail "no vault in the installed data folder"
check_nothing_planted_ran
# OpenSSL's folder is the administrator's: tor.exe reads a configuration
# there, as every OpenSSL program of the machine does; the wallet reads none.
rm -f "$ssl_folder/openssl.cnf"

# 3. The Tor route with the bundled runtime, offline.
launch_wallet "$install_dir/talvo-wallet.exe" "$install_dir" ""
set_language en
wait_for "OPEN TALVO WALLET"
wait_for "TOR: ON"
type_into "password" "correct horse 1"
click "OPEN & SYNC"
percent=0
for _ in $(seq 3000); do
  label=$(awk -F'\t' 'index($9, "Tor bootstrap ") == 1 { print $9; exit }' "$work/widgets")
  percent=$(sed -n 's/^Tor bootstrap \([0-9]*\)%.*/\1/p' <<<"$label")
  [ -n "$percent" ] && [ "$percent" -ge 10 ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "program exited while Tor started"
  sleep 0.1
done
[ -n "$percent" ] && [ "$percent" -ge 10 ] || fail "no Tor bootstrap of 10 % or more (last: \"$label\")"
say "\"$label\" from the bundled Tor"
tor_copy="$local_appdata/TALVO_WALLET/tor8"
[ -f "$tor_copy/tor/tor.exe" ] || [ -f "$tor_copy/tor.exe" ] || fail "no tor.exe in the per-user copy $tor_copy"
find "$tor_copy" -iname lyrebird.exe | grep -q . || fail "no lyrebird.exe in the per-user copy"
running=$(tor_processes)
grep -qiF 'TALVO_WALLET\tor8' <<<"$running" || fail "Tor does not run from the per-user copy: $running"
# No window but the wallet's: a console program started by it would open one.
others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
  xdotool getwindowname "$id" 2>/dev/null; done | grep -vxF 'TALVO WALLET' || true)
if grep -qiE 'tor|lyrebird|console|conhost|cmd' <<<"$others"; then fail "other windows: $others"; fi
import -window "$window" "$shots/installed-tor-bootstrap-150.png" 2>/dev/null || true
click "CANCEL"
status=$(wait_for_prefix "Wallet opened offline; sync failed: " 30)
[ "$status" = "Wallet opened offline; sync failed: cancelled" ] || fail "status \"$status\" after CANCEL"
say "$status"
close_wallet "$close_tool"
for _ in $(seq 100); do [ -z "$(tor_processes)" ] && break; sleep 0.1; done
[ -z "$(tor_processes)" ] || fail "left running after the window closed: $(tor_processes)"
say "no tor.exe or lyrebird.exe left"
check_nothing_planted_ran
say "the planted ${planted_names[*]} and openssl.cnf were not loaded"
for name in "${planted_names[@]}"; do rm -f "$install_dir/$name"; done

# 4. Silent uninstall: the program goes, data\ stays.
wine "$install_dir/uninstall.exe" /S
wineserver -w
for _ in $(seq 100); do [ ! -e "$install_dir/talvo-wallet.exe" ] && break; sleep 0.1; done
[ ! -e "$install_dir/talvo-wallet.exe" ] || fail "the program is still installed"
[ ! -e "$install_dir/runtime" ] || fail "the runtime folder is left"
[ -f "$install_dir/data/talvo.wallet" ] || fail "the uninstaller removed the wallet file"
[ ! -e "$tor_copy" ] || fail "the Tor copy is left in $tor_copy"
[ ! -e "$start_menu_link" ] || fail "the Start-menu entry is left"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is left"
say "uninstalled; data\\ kept: $(ls "$install_dir/data" | tr '\n' ' ')"
say "passed"
