#!/usr/bin/env bash
# Builds the vault benchmark in Release and prints its figures as ratios:
# open_vault against the bare Argon2id derivation it contains, and 1000
# derived addresses against 1000 bare public-key computations.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvo_vault_bench >/dev/null 2>&1
out=$(mktemp)
"$build/bench/talvo_vault_bench" --benchmark_format=json --benchmark_out="$out" \
  --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
benchmarks = json.load(open(sys.argv[1]))["benchmarks"]
# Wall-clock and CPU time: on a busy machine the CPU ratio is the steadier one.
for kind in ("real_time", "cpu_time"):
    runs = {b["name"].split("/")[0]: b[kind] for b in benchmarks}
    argon, open_ = runs["BM_BareArgon2id"], runs["BM_OpenVault"]
    derive, bare = runs["BM_Derive1000Addresses"], runs["BM_1000BarePublicKeys"]
    print(f"[{kind}]")
    print(f"  open_vault / bare Argon2id:        {open_ / argon:.3f}  (goal <= 1.10)")
    print(f"  1000 addresses / 1000 public keys: {derive / bare:.2f}")
    print(f"  1000 addresses / bare Argon2id:    {derive / argon:.3f}")
PY
rm -f "$out"
