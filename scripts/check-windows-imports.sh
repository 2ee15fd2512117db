#!/usr/bin/env bash
# Checks that Windows programs import at start only libraries Windows keeps
# among its KnownDLLs (or API sets), which it always takes from the system
# folder. Any other library would be looked for in the program's folder first,
# before the program can restrict the search; such libraries must be delay
# loaded (cmake/WindowsDelayLoad.cmake). Prints each program's imports.
# (MinGW's delay imports are called through their own descriptors, which
# objdump does not list.)
#
# Usage: check-windows-imports.sh <program.exe>...
# Exits 1 when a program imports anything else, 2 on a usage error. The last
# line printed is "imports: <n> programs clean" or "imports: FAILED ...".
set -euo pipefail

say() { echo "imports: $*"; }
[ $# -gt 0 ] || { echo "usage: $0 <program.exe>..." >&2; exit 2; }
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "$0: $objdump is missing" >&2; exit 2; }

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10
# and 11 (those a desktop program may import).
known_dlls=" advapi32 clbcatq combase comdlg32 coml2 gdi32 gdiplus imagehlp imm32 kernel32
  msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi
  user32 wldap32 ws2_32 "

failures=()
for program in "$@"; do
  [ -f "$program" ] || { echo "$0: no such file: $program" >&2; exit 2; }
  dump=$("$objdump" -p "$program")
  imports=$(awk '/^The Import Tables/ {on = 1} /^The Function Table|^The .* section:/ {on = 0}
                 on && /DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)
  say "$(basename "$program") imports: $(echo $imports)"
  for dll in $imports; do
    name=${dll%.dll}
    case "$name" in api-ms-win-* | ext-ms-win-*) continue ;; esac
    grep -qw -- "$name" <<<"$known_dlls" ||
      failures+=("$(basename "$program") imports $dll, which Windows looks for beside the program first")
  done
done

if [ ${#failures[@]} -gt 0 ]; then
  for f in "${failures[@]}"; do say "$f"; done
  say "FAILED: ${#failures[@]} imports from outside KnownDLLs"
  exit 1
fi
say "$# programs clean"
