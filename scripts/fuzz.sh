#!/usr/bin/env bash
# Fuzzing of every parser that takes untrusted bytes (tests/fuzz).
#
#   scripts/fuzz.sh SECONDS [TARGET...]   a campaign: each target (default:
#                                         all) in turn for SECONDS, niced;
#                                         inputs found are kept in
#                                         build/fuzz/campaign/<target>
#   scripts/fuzz.sh --regression          each target a few seconds over its
#                                         seeds (the test command's step)
#
# Both configure and build build/fuzz first: clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (cmake/TalvoFuzz.cmake).
# A crash input is saved beside the target's corpus and named in the output;
# the script then exits non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"

if [ $# -lt 1 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_BUILD_FUZZ=ON \
  -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvo_fuzz

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$1" = "--regression" ]; then
  cd "$build"
  exec ctest -L fuzz --output-on-failure -j"$(nproc)"
fi

seconds=$1
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/tests/fuzz/fuzz_*; do targets+=("$(basename "$binary" | sed 's/^fuzz_//')"); done
fi

summary="$build/campaign/summary.txt"
mkdir -p "$build/campaign"
echo "campaign $(date -u +%FT%TZ), $seconds s per target" >>"$summary"
failed=()
for target in "${targets[@]}"; do
  # One target at a time and niced: the machine is shared.
  if line=$(nice -n 10 "$root/tests/fuzz/run_target.sh" "$build/tests/fuzz/fuzz_$target" \
              "$root/tests/fuzz/corpus/$target" "$build/campaign/$target" "$seconds"); then
    echo "$line" | tee -a "$summary"
  else
    echo "$line"
    echo "fuzz_$target: CRASH, see $build/campaign/$target" | tee -a "$summary"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
