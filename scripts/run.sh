#!/usr/bin/env bash
# Installs what is missing, builds the optimised wallet and launches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

build="$root/build/release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target talvo-wallet
exec "$build/talvo-wallet"
