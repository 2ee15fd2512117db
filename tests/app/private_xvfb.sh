# Sourced by the scripts that run the real window: a private Xvfb server.
#
# start_private_xvfb <work dir>
#   Starts Xvfb (1600x1000, 24 bits, no TCP) on a display number it picks
#   itself, waits until it reports that number, exports DISPLAY and sets
#   XVFB_PID. Returns 1 with Xvfb's log on standard error when it does not come up.
# stop_private_xvfb
#   Stops the server started above, if any.
start_private_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}

stop_private_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
