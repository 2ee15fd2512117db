#!/usr/bin/env bash
# Start-up time and idle cost of the optimised wallet window, on a private
# Xvfb server (software OpenGL).
#
# Prints, over several launches: the time from launch to the first frame on
# screen (the window painted in its plain colour) and to the first frame with
# the interface drawn (the program reports both when
# TALVO_WALLET_TRACE_FIRST_FRAME is set), each next to a baseline measured in
# the same run on the same server: a bare GLFW window with an OpenGL 3 context
# that clears and shows one frame (what any window of this kind costs with
# software OpenGL). Then the CPU time the idle window uses over 10 seconds
# (from /proc/<pid>/stat), as a share of one core.
#
# The first, unmeasured launch also fills Mesa's on-disk shader cache, so the
# figures are those of every launch after the first; with
# MESA_SHADER_CACHE_DISABLE=true every launch compiles the interface's shaders
# again, as the very first one does.
#
# Usage: bash scripts/bench-startup.sh [launches]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launches=${1:-5}

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvo-wallet >/dev/null

work=$(mktemp -d)
app_pid=""
source "$root/tests/app/private_xvfb.sh"
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb "$work"
cp "$build/talvo-wallet" "$work/talvo-wallet"

# The baseline program: window, context, one cleared frame, then wait.
cat >"$work/bare.c" <<'SRC'
#include <GLFW/glfw3.h>
#include <stdio.h>
int main(void) {
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  GLFWwindow* w = glfwCreateWindow(960, 540, "bare", NULL, NULL);
  if (!w) return 1;
  glfwMakeContextCurrent(w);
  glClear(GL_COLOR_BUFFER_BIT);
  glfwSwapBuffers(w);
  fprintf(stderr, "first frame after 0 ms\nfirst interface frame after 0 ms\n");
  fflush(stderr);
  while (!glfwWindowShouldClose(w)) glfwWaitEvents();
  glfwTerminate();
  return 0;
}
SRC
cc -O2 "$work/bare.c" -o "$work/bare" $(pkg-config --cflags --libs glfw3) -lGL

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts a program of $work, waits for its first frame and then for its first
# interface frame; prints "<wall ms> <in-process ms> <interface wall ms>
# <interface in-process ms>".
launch() {
  local program=${1:-talvo-wallet}
  : >"$work/stderr"
  local start
  start=$(now_ms)
  (cd "$work" && TALVO_WALLET_TRACE_FIRST_FRAME=1 exec "./$program") 2>"$work/stderr" &
  app_pid=$!
  for _ in $(seq 3000); do grep -q "first frame" "$work/stderr" && break; sleep 0.002; done
  local end
  end=$(now_ms)
  for _ in $(seq 3000); do grep -q "first interface frame" "$work/stderr" && break; sleep 0.002; done
  local ui_end
  ui_end=$(now_ms)
  local inner ui_inner
  inner=$(sed -n 's/^first frame after \([0-9.]*\) ms/\1/p' "$work/stderr")
  ui_inner=$(sed -n 's/^first interface frame after \([0-9.]*\) ms/\1/p' "$work/stderr")
  echo "$(( end - start )) $inner $(( ui_end - start )) $ui_inner"
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

baseline() {
  local wall rest
  read -r wall rest < <(launch bare)
  stop_app
  echo "$wall"
}

launch >/dev/null; stop_app  # warm the file cache
launch bare >/dev/null; stop_app
walls=(); inners=(); ui_walls=(); ui_inners=(); bases=()
for _ in $(seq "$launches"); do
  read -r wall inner ui_wall ui_inner < <(launch)
  stop_app
  walls+=("$wall"); inners+=("$inner"); ui_walls+=("$ui_wall"); ui_inners+=("$ui_inner")
  bases+=("$(baseline)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
wall=$(median "${walls[@]}")
inner=$(median "${inners[@]}")
ui_wall=$(median "${ui_walls[@]}")
ui_inner=$(median "${ui_inners[@]}")
base=$(median "${bases[@]}")
echo "launch to first frame (median of $launches): ${wall} ms wall, ${inner} ms inside the process"
echo "launch to first interface frame:            ${ui_wall} ms wall, ${ui_inner} ms inside the process"
echo "baseline, bare GLFW + OpenGL 3 window:       ${base} ms wall"
awk -v w="$wall" -v b="$base" 'BEGIN { if (b < 1) b = 1; printf "ratio first frame / baseline:               %.2fx\n", w / b }'
awk -v w="$ui_wall" -v b="$base" 'BEGIN { if (b < 1) b = 1; printf "ratio first interface frame / baseline:     %.2fx\n", w / b }'

# Idle cost: let the window settle, then read utime+stime over 10 seconds.
launch >/dev/null
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
stop_app
awk -v t=$(( after - before )) -v hz="$hz" \
  'BEGIN { printf "idle window CPU over 10 s: %.2f s = %.2f%% of one core\n", t / hz, 100 * t / hz / 10 }'
