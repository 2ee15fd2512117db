#!/usr/bin/env bash
# Builds the memory benchmark (Release) and runs it against the chainsim test
# server: the peak resident memory of syncs above the idle process, for an
# honest wallet, for Electrum servers that send the largest answers the
# client's limits allow, and for a wallet of 300 transactions of about 100 kB
# on both backends. Exits non-zero when a hostile peak passes 64 MiB or the
# large wallet's passes twice its raw size plus 32 MiB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench-sync"
(cd "$root/tests/fixtures/chainsim" && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
(cd "$root/tests/oracle" && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=ON -DTALVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target talvo_sync_memory >/dev/null
"$build/bench/talvo_sync_memory"
