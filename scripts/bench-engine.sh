#!/usr/bin/env bash
# Builds the wallet-engine benchmark in Release and prints each figure beside
# its baseline from the same run: the canonical view and balance over 10 000
# transactions against a plain loop over the same data, branch-and-bound coin
# selection over 2 000 coins against a random draw, and a signed 100-input
# payment against 100 bare signatures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvo_engine_bench >/dev/null 2>&1
out=$(mktemp)
"$build/bench/talvo_engine_bench" --benchmark_format=json --benchmark_out="$out" \
  --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
pairs = [
    ("canonical view + balance, 10 000 txs", "BM_CanonicalViewAndBalance", "BM_PlainLoopOverTheSameTransactions"),
    ("coin selection, 2 000 coins (BnB / random draw)", "BM_CoinSelectionBranchAndBound", "BM_CoinSelectionRandomDraw"),
    ("signed 100-input payment / 100 bare signatures", "BM_SignPayment100Inputs", "BM_Bare100Signatures"),
]
for label, measured, baseline in pairs:
    m, b = runs[measured], runs[baseline]
    print(f"{label}: {m['cpu_time']:.3f} {m['time_unit']} vs {b['cpu_time']:.3f} {b['time_unit']}"
          f"  ratio {m['cpu_time'] / b['cpu_time']:.1f}x")
PY
rm -f "$out"
