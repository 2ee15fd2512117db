#!/usr/bin/env bash
# Builds the sync benchmark (Release) and runs it against the chainsim test
# server through a proxy that holds every chunk a fixed time after it arrives
# (300 ms for Electrum, a 600 ms round trip as over Tor; 100 ms for Esplora,
# whose scans take hundreds of round trips): used wallets of about 5, 50 and 500
# transactions (in and out) and one of 150 payments in, each synced over
# Electrum and Esplora. Prints round trips against the naive minimum (the
# layout's history flights on Electrum; on Esplora the requests over its 5
# slots), scripts asked, requests, bytes, peak memory and CPU time.
# Optional arguments: the delay per chunk in milliseconds for Electrum (300)
# and for Esplora (100), and the name of one wallet to run alone ("500 tx").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench-sync"
(cd "$root/tests/fixtures/chainsim" && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
(cd "$root/tests/oracle" && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=ON -DTALVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target talvo_sync_rounds >/dev/null
"$build/bench/talvo_sync_rounds" "$@"
