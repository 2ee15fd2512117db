#!/usr/bin/env bash
# Checks that the Windows release is reproducible: makes it twice from the
# checked-out commit, in two fresh clones in two different folders, each with
# a dependency cache folder of its own (so the libraries, Tor and the
# transport are built twice too), and compares the zips, the installers and
# the three programs byte for byte. Prints every file's two hashes; exits 1 on
# any difference. Takes two cold builds' time (about 40 minutes on 2 cores),
# so it is a release step, not a CI step.
#
# Usage: bash scripts/check-reproducible.sh [work folder (default: a new temporary one)]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
  echo "check-reproducible: uncommitted changes are not part of the check (commit $commit is)" >&2
work=${1:-$(mktemp -d)}
mkdir -p "$work"
say() { echo "check-reproducible: $*"; }

for run in a b; do
  # Different depths of folder, so that a path that leaks shows as a difference.
  tree=$work/run-$run/$( [ $run = a ] && echo src || echo deeper/src/tree )
  rm -rf "$work/run-$run"
  git clone -q --no-hardlinks "$root" "$tree"
  git -C "$tree" checkout -q "$commit"
  say "run $run in $tree"
  start=$SECONDS
  (cd "$tree" && XDG_CACHE_HOME=$work/run-$run/cache bash scripts/package-windows.sh) >"$work/run-$run.log" 2>&1 ||
    { tail -n 40 "$work/run-$run.log"; say "run $run failed (log: $work/run-$run.log)"; exit 1; }
  say "run $run took $((SECONDS - start)) s"
done

different=0
compare() { # <label> <file in run a> <file in run b>
  local a b
  a=$(sha256sum "$2" | cut -d' ' -f1)
  b=$(sha256sum "$3" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then say "same      $a  $1"; else say "DIFFERENT $a $b  $1"; different=1; fi
}
tree_a=$work/run-a/src
tree_b=$work/run-b/deeper/src/tree
for file in "$tree_a"/dist/*.zip "$tree_a"/dist/*.exe "$tree_a"/dist/SHA256SUMS; do
  compare "dist/$(basename "$file")" "$file" "$tree_b/dist/$(basename "$file")"
done
for program in talvo-wallet.exe runtime/tor/tor.exe runtime/tor/pluggable_transports/lyrebird.exe; do
  for run in a b; do
    mkdir -p "$work/unzip-$run"
    unzip -o -q "$(ls "$work"/run-$run/*/dist/*.zip "$work"/run-$run/*/*/*/dist/*.zip 2>/dev/null | head -n1)" -d "$work/unzip-$run"
  done
  compare "$program" "$(find "$work/unzip-a" -path "*/$program")" "$(find "$work/unzip-b" -path "*/$program")"
done
[ "$different" -eq 0 ] || { say "NOT reproducible"; exit 1; }
say "reproducible: commit $commit"
