# Sourced by the scripts that run the real window under the sanitizers.
# Usage: gl_sanitizer_env <binary> <lsan suppressions file or empty>
# Sets LSAN_OPTIONS (unless the caller set it) and GL_PRELOAD, to be passed as
# LD_PRELOAD to the program.
gl_sanitizer_env() {
  local binary=$1 lsan_supp=$2
  if [ -n "$lsan_supp" ] && [ -z "${LSAN_OPTIONS:-}" ]; then
    export LSAN_OPTIONS="suppressions=$lsan_supp:print_suppressions=0"
  fi
  GL_PRELOAD=""
  # grep reads ldd's whole output: with -q it would stop at the first match,
  # ldd could die of SIGPIPE, and under pipefail the test would read "no ASan".
  if ldd "$binary" 2>/dev/null | grep libasan >/dev/null; then
    # Mesa unloads its software driver when the display closes, before the leak
    # check runs; the driver's own small leaks then show with no module name and
    # cannot be suppressed. Loading the driver up front keeps it mapped, so its
    # frames carry its name and tests/lsan.supp applies.
    local driver
    for driver in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so /usr/lib/*/dri/swrast_dri.so; do
      if [ -f "$driver" ]; then GL_PRELOAD=$driver; break; fi
    done
    if [ -n "$GL_PRELOAD" ]; then
      export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    fi
  fi
}
