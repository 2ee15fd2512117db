#!/usr/bin/env bash
# Refreshes docs/screenshots from the end-to-end runs: builds the test build if
# needed, runs the two end-to-end tests (real window on Xvfb, against chainsim)
# and keeps their 960x540 screenshots of every screen, in both languages, as
# JPEG files for the README.
#
# Usage: bash scripts/update-screenshots.sh   (after bash scripts/test.sh once)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/debug"
[ -f "$build/CMakeCache.txt" ] || { echo "run bash scripts/test.sh first"; exit 1; }
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/e2e-screenshots"
(cd "$build" && ctest -L e2e --output-on-failure)
rm -f "$root"/docs/screenshots/*
for shot in "$build"/e2e-screenshots/*.png; do
  case "$shot" in *-820x460.png) continue ;; esac
  convert "$shot" -quality 90 "$root/docs/screenshots/$(basename "${shot%.png}").jpg"
done
ls "$root/docs/screenshots"
