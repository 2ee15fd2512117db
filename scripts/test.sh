#!/usr/bin/env bash
# Installs what is missing, builds the debug build (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs every test through CTest, then the
# fuzz targets over their seeds (scripts/fuzz.sh --regression).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/check-style.sh

# Node.js fixtures and oracles, pinned by their lockfiles.
for dir in tests/fixtures/* tests/oracle; do
  if [ -f "$dir/package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done

build="$root/build/debug"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=ON -DTALVO_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600) 2>&1 | tee "$build/ctest.log"
# A test whose fixture could not start (chainsim, the oracle) reports itself
# skipped, and ctest counts that as passed: here none may be skipped.
if grep -q "(Skipped)" "$build/ctest.log"; then
  echo "test: these tests were skipped, which counts as a failure:" >&2
  grep "(Skipped)" "$build/ctest.log" >&2
  exit 1
fi

# The fuzz targets, in a build of their own (clang), each run a few seconds
# over its seed corpus.
bash "$root/scripts/fuzz.sh" --regression
