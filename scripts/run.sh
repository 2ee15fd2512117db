#!/usr/bin/env bash
# Installs what the wallet needs (and nothing of the tests), builds the
# optimised wallet and its Snowflake transport, and launches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh wallet

build="$root/build/release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target talvo-wallet
# The Tor route's transport, beside the setup script that assembles the Tor
# runtime from it and Debian's tor (setup_tor_runtime.sh).
bash scripts/build-snowflake-client.sh linux "$build/snowflake-client/lyrebird" >/dev/null
exec "$build/talvo-wallet"
