#!/usr/bin/env bash
# run_target.sh BINARY SEED_CORPUS WORK_DIR SECONDS [libFuzzer options...]
#
# Runs one fuzz target: first every seed (and every input found earlier in
# WORK_DIR/corpus), then new inputs until SECONDS have passed. New inputs go
# to WORK_DIR/corpus, never into the seed corpus of the tree; a crash is saved
# as WORK_DIR/crash-* and fails the run. The last lines of libFuzzer's report
# (executions, time) are printed.
set -euo pipefail
binary=$1 seeds=$2 work=$3 seconds=$4
shift 4
mkdir -p "$work/corpus"
log="$work/last-run.log"
status=0
"$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "run_target: $(basename "$binary") failed (exit $status); input saved in $work" >&2
  exit "$status"
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n1)
corpus=$(ls "$work/corpus" | wc -l)
echo "$(basename "$binary"): ${runs:-?} executions in ${time:-?} s, $corpus new inputs kept, no crash"
