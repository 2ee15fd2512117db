#!/usr/bin/env bash
# Builds the Windows x86-64 program and its tests here (MinGW-w64 cross
# compiler, libraries from Debian's source packages) and tests them under Wine:
#   1. installs what it needs (the Linux test tools, Wine, MinGW-w64, autotools);
#   2. builds the libraries into a cache folder outside the checkout, keyed by
#      their versions (scripts/build-windows-deps.sh; a second run reuses it);
#   3. cross-builds talvo-wallet.exe and the test programs into build/windows;
#   4. runs the unit tests under Wine (ctest, Wine as the emulator) in a
#      private Wine prefix;
#   5. runs the real talvo-wallet.exe window under Wine on a private Xvfb
#      against chainsim (tests/app/e2e_windows_test.sh);
#   6. makes the release (scripts/package-windows.sh), checks the paths inside
#      its programs and the wallet's imports, installs it silently into a fresh Wine prefix and runs
#      the installed wallet on both routes, then uninstalls it
#      (tests/app/e2e_windows_install_test.sh).
# The last line printed is the path of talvo-wallet.exe.
#
# Environment: TALVO_WIN64_JOBS (parallel jobs, default 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${TALVO_WIN64_JOBS:-2}
build=$root/build/windows
started=$SECONDS
say() { echo "test-windows: $*"; }

# 1. Tools.
bash scripts/install-deps.sh wallet tests windows
# Node.js fixtures and oracles, pinned by their lockfiles.
for dir in tests/fixtures/* tests/oracle; do
  if [ -f "$dir/package-lock.json" ] && [ ! -d "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done

# 2. Libraries.
prefix=$(TALVO_WIN64_JOBS=$jobs bash scripts/build-windows-deps.sh | tail -n1)
say "libraries in $prefix ($((SECONDS - started)) s)"

# 3. The program and the tests.
source scripts/windows-build.sh
windows_configure "$build" "$prefix"
cmake --build "$build" -j "$jobs" --target talvo-wallet
exe=$build/talvo-wallet.exe
failures=()
# Every test program that builds is run; one that does not is a failure.
if ! cmake --build "$build" -j "$jobs" -- -k 0 >"$build/tests-build.log" 2>&1; then
  grep -E "^FAILED: " "$build/tests-build.log" | sed 's/^/test-windows: /' || true
  failures+=("some test programs do not build for Windows (see $build/tests-build.log)")
fi
say "built ($((SECONDS - started)) s)"

# 4. Unit tests under Wine, in a prefix of this build's own.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The machine's CA bundle variables would hide which store the program reads.
unset SSL_CERT_FILE SSL_CERT_DIR
[ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i >/dev/null 2>&1
# One persistent wineserver and Wine's own services, started with their output
# away from ctest's pipes: otherwise they hold the pipe of the first test and
# every test's discovery waits for it to close.
wineserver -w
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

ctest_log=$build/ctest.log
: >"$ctest_log"
run_ctest() { (cd "$build" && ctest --output-on-failure --timeout 300 "$@") >>"$ctest_log" 2>&1; }
# Wine 8's server can keep a listening socket, and spin on it, after a job
# killed the process that waited on it (seen with the tor started by a
# program in a job of its own, killed with it): the test that kills such a
# tree runs alone after the others.
killed_tree='NoTorOutlivesAProgramKilledDuringBootstrap'
ctest_status=0
run_ctest -j "$jobs" -E "e2e|window_smoke|$killed_tree" || ctest_status=1
run_ctest -R "$killed_tree" || ctest_status=1
grep -E "tests passed|tests failed|^\s+[0-9]+ - " "$ctest_log" | sed 's/^/test-windows: /' || true
# In ctest's log a test's result line is followed by what the test printed,
# up to the next test's start or result line, or the summary.
log_blocks=(-v result='^ *[0-9]+/[0-9]+ Test +#' -v failed='[*][*][*]|Not Run'
  -v end='^ *Start +[0-9]+:|tests passed|tests failed')
# What each failed test printed, so that a failure can be read from the run's
# own output (at most 60 lines a test).
awk "${log_blocks[@]}" '$0 ~ result { shown = ($0 ~ failed); lines = 0 }
  $0 ~ end { shown = 0 }
  shown && lines++ < 60' "$ctest_log" | sed 's/^/test-windows: | /'
# Now and then Wine fails to start a program at all: it ends at once, its
# main() never ran (nothing but the emulator's status line is printed). Such a
# test is run once more; a test that ran and failed is a failure.
not_started=$(awk "${log_blocks[@]}" '
  function flush() { if (name != "" && !ran) print name; name = "" }
  $0 ~ result { flush(); if ($0 ~ failed) { name = $4; ran = 0 } }
  /Running main\(\) from/ { ran = 1 }
  $0 ~ end { flush() }
  END { flush() }' "$ctest_log")
failed_tests=$(grep -oE "^\s+[0-9]+ - [^ ]+" "$ctest_log" | awk '{ print $3 }' | sort -u || true)
[ "$ctest_status" -eq 0 ] || [ -n "$failed_tests" ] || failures+=("ctest under Wine (see $ctest_log)")
for name in $failed_tests; do
  if grep -qxF "$name" <<<"$not_started" && run_ctest -R "^$name\$"; then
    say "$name did not start under Wine (its main() never ran); run again, it passed"
  else
    failures+=("unit test $name under Wine (see $ctest_log)")
  fi
done
# A test whose fixture could not start reports itself skipped, which ctest
# counts as passed: here none may be skipped.
if grep -q "(Skipped)" "$ctest_log"; then failures+=("tests were skipped under Wine (see $ctest_log)"); fi
say "unit tests done ($((SECONDS - started)) s)"
# Wine's server can outlive a killed test's socket, still bound; the window
# runs start with a fresh server so that no such leftover holds Tor's ports.
wineserver -k 2>/dev/null || true
wineserver -w

# 5. The real window under Wine against chainsim.
close_tool=$build/x11_close_window
g++ -O1 -o "$close_tool" tests/app/x11_close_window.cpp -lX11
# Wine's first start of a program can take long on a busy machine.
if ! E2E_WINDOW_WAIT=1200 bash tests/app/e2e_windows_test.sh "$exe" "$close_tool" "$root/tests/fixtures/chainsim" \
  "$build/e2e-screenshots"; then
  failures+=("the window under Wine (tests/app/e2e_windows_test.sh)")
fi
say "window run done ($((SECONDS - started)) s)"

# 6. The release (scripts/package-windows.sh, same build folder): no
# plantable OpenSSL folder and no build path in its three programs; then the
# installer under Wine in a fresh prefix, as a user runs it.
if package_line=$(TALVO_WIN64_JOBS=$jobs TALVO_WIN64_BUILD=$build bash scripts/package-windows.sh | tail -n1); then
  read -r zip_file setup_file <<<"$package_line"
  unpacked=$build/release-check
  rm -rf "$unpacked" && mkdir -p "$unpacked" && unzip -q "$zip_file" -d "$unpacked"
  release_dir=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
  (cd "$release_dir" && sha256sum --quiet -c SHA256SUMS) || failures+=("the zip's files differ from its SHA256SUMS")
  bash scripts/check-windows-paths.sh "$prefix" "$release_dir/talvo-wallet.exe" "$release_dir/runtime/tor/tor.exe" \
    "$release_dir/runtime/tor/pluggable_transports/lyrebird.exe" || failures+=("paths inside the release's programs")
  bash scripts/check-windows-imports.sh "$release_dir/talvo-wallet.exe" ||
    failures+=("the wallet imports a library from outside KnownDLLs at start")
  planted=$build/planted_library.dll
  x86_64-w64-mingw32-gcc -shared -O1 -o "$planted" tests/app/planted_library.c
  if ! E2E_WINDOW_WAIT=1200 bash tests/app/e2e_windows_install_test.sh "$setup_file" "$close_tool" \
    "$root/tests/fixtures/chainsim" "$build/e2e-screenshots" "$planted"; then
    failures+=("the installed release under Wine (tests/app/e2e_windows_install_test.sh)")
  fi
else
  failures+=("the release (scripts/package-windows.sh)")
fi
say "release checked ($((SECONDS - started)) s)"

# The times of the first frame (the plain window) and of the first frame with
# the interface under Wine (software OpenGL), as the program reports them, and
# from launch to each report; informational.
first_frame() {
  local work app_pid t0 line=""
  work=$(mktemp -d)
  source tests/app/private_xvfb.sh
  start_private_xvfb "$work" || return 0
  mkdir -p "$work/app" && cp "$exe" "$work/app/"
  t0=$(date +%s%N)
  (cd "$work/app" && TALVO_WALLET_TRACE_FIRST_FRAME=1 exec wine ./talvo-wallet.exe) >/dev/null 2>"$work/stderr" &
  app_pid=$!
  local what
  for what in "first frame" "first interface frame"; do
    line=""
    for _ in $(seq 600); do
      line=$(grep -m1 "$what after" "$work/stderr" | tr -d '\r' || true)
      [ -n "$line" ] && break
      sleep 0.05
    done
    say "$what under Wine: ${line:-not seen} (launch to report: $(( ($(date +%s%N) - t0) / 1000000 )) ms)"
  done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
first_frame

if [ ${#failures[@]} -gt 0 ]; then
  for f in "${failures[@]}"; do say "FAILED: $f"; done
  exit 1
fi
say "passed in $((SECONDS - started)) s"
echo "$exe"
