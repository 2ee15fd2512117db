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
#      against chainsim (tests/app/e2e_windows_test.sh).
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
bash scripts/install-deps.sh
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 autoconf automake libtool ninja-build
  dpkg-dev pkg-config cmake curl xvfb xdotool xclip x11-utils imagemagick libx11-dev openssl)
missing=()
for p in "${windows_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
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
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
# The configuration keeps the paths it found in the library folder: built
# against another folder (another cache location or key), it starts afresh.
if [ "$(cat "$build/libraries-folder" 2>/dev/null)" != "$prefix" ]; then rm -f "$build/CMakeCache.txt"; fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" -DTALVO_WIN64_PREFIX="$prefix" \
  -DTALVO_BUILD_BENCH=OFF "${launcher[@]}" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
echo "$prefix" >"$build/libraries-folder"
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

# 5. The real window under Wine against chainsim.
close_tool=$build/x11_close_window
g++ -O1 -o "$close_tool" tests/app/x11_close_window.cpp -lX11
# Wine's first start of a program can take long on a busy machine.
if ! E2E_WINDOW_WAIT=1200 bash tests/app/e2e_windows_test.sh "$exe" "$close_tool" "$root/tests/fixtures/chainsim" \
  "$build/e2e-screenshots"; then
  failures+=("the window under Wine (tests/app/e2e_windows_test.sh)")
fi
say "window run done ($((SECONDS - started)) s)"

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
