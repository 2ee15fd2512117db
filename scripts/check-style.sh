#!/usr/bin/env bash
# Checks what a reviewer should not have to: every C and C++ file of the
# project is laid out as .clang-format says, and every decision record has
# its number, its two sections and its line in the index.
#
# Usage: bash scripts/check-style.sh [--fix]   (--fix rewrites the layout)
set -euo pipefail
cd "$(dirname "$0")/.."

# One version of the formatter: another one lays some lines out differently.
format=clang-format-14
command -v "$format" >/dev/null || { echo "check-style: $format is not installed" >&2; exit 2; }
mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tests/*.c' \
  'bench/*.cpp' 'bench/*.h' | grep -v '^tests/fixtures/')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${sources[@]}"
  exit 0
fi
failed=0
report=$(mktemp)
if ! "$format" --dry-run --Werror "${sources[@]}" 2>"$report"; then
  mapfile -t unformatted < <(grep -E "^[^ ].*: (error|warning):" "$report" | cut -d: -f1 | sort -u)
  printf 'check-style: not formatted: %s\n' "${unformatted[@]:0:20}" >&2
  [ ${#unformatted[@]} -le 20 ] || echo "check-style: … and $((${#unformatted[@]} - 20)) more" >&2
  echo "check-style: run bash scripts/check-style.sh --fix" >&2
  failed=1
fi
rm -f "$report"

index=docs/decisions/README.md
for record in docs/decisions/[0-9][0-9][0-9]-*.md; do
  name=$(basename "$record")
  number=${name:0:3}
  if ! head -n1 "$record" | grep -qE "^# $number: [^ ]"; then
    echo "check-style: $record must open with \"# $number: <the decision>\"" >&2
    failed=1
  fi
  for section in Context Decision; do
    grep -qx "## $section" "$record" || { echo "check-style: $record has no \"## $section\"" >&2; failed=1; }
  done
  grep -qF "($name)" "$index" || { echo "check-style: $record is not listed in $index" >&2; failed=1; }
done
exit "$failed"
