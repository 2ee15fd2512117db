# Sourced by the scripts that run the real window: a private Xvfb server.
#
# start_private_xvfb <work dir>
#   Starts Xvfb (XVFB_SCREEN, default 1600x1000x24; no TCP) on a display number it picks
#   itself, waits until a client can query it, exports DISPLAY and sets
#   XVFB_PID. A server that reports its display but then refuses clients is
#   stopped and another started (at most 3 tries); returns 1 with each
#   server's log on standard error when none comes up.
# stop_private_xvfb
#   Stops the server started above, if any, and waits for it to end, so a
#   server started next cannot lose its socket to this one's clean-up.
#
# Tests run side by side: a server that ends while another starts may free
# its display number's lock before it has closed and removed its sockets, so
# the new one can take that number and then lose its sockets to the old one's
# clean-up. Starting and stopping therefore hold one machine-wide lock.
xvfb_lock() {
  exec {XVFB_LOCK_FD}>"${TMPDIR:-/tmp}/talvo-private-xvfb.lock"
  flock "$XVFB_LOCK_FD"
}

xvfb_unlock() {
  exec {XVFB_LOCK_FD}>&-
}

start_private_xvfb() {
  local started=0
  xvfb_lock
  try_start_private_xvfb "$@" || started=$?
  xvfb_unlock
  return $started
}

try_start_private_xvfb() {
  local work=$1 attempt
  for attempt in 1 2 3; do
    : >"$work/display"
    # The server must not keep the lock's file open: the lock would live on.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$work/display" \
      2>"$work/xvfb.log" {XVFB_LOCK_FD}>&- &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -n1 "$work/display")"
      for _ in $(seq 50); do
        xwininfo -root >/dev/null 2>&1 && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
      done
    fi
    echo "Xvfb (try $attempt) did not accept clients: $(cat "$work/xvfb.log")" >&2
    end_private_xvfb
  done
  return 1
}

stop_private_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    xvfb_lock
    end_private_xvfb
    xvfb_unlock
  fi
}

end_private_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
