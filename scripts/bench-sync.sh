#!/usr/bin/env bash
# Builds the sync benchmark (Release) and runs it against the chainsim test
# server with 100 ms and 400 ms injected per request: full scans of a fresh and
# a used wallet (60 transactions over 40 receive and 20 change addresses), each
# pipelined beside the same client held to one request at a time.
# Optional argument: one latency in milliseconds instead of both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench-sync"
(cd "$root/tests/fixtures/chainsim" && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=ON -DTALVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvo_sync_rounds >/dev/null
"$build/bench/talvo_sync_rounds" "$@"
