# SPDX-License-Identifier: MIT
# Shared by the display scripts: the plot's point file, a scratch folder that
# goes away at the end, waiting with a deadline, and a desktop under Xvfb.

# The points (x, 7x), x = -5..5: the fit of order 1 is exact (display_check).
write_points() {
  local x
  for x in -5 -4 -3 -2 -1 0 1 2 3 4 5; do echo "$x $((7 * x))"; done >"$1/TRENDLN.INP"
}

# Skips the test (ctest's SKIP_RETURN_CODE) unless every tool is there.
need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Runs the command (a string for eval) until it succeeds; fails after $1 seconds.
wait_until() {
  local seconds=$1 what=$2 i
  shift 2
  for ((i = 0; i < seconds * 20; i++)); do
    if eval "$*"; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: timed out waiting for $what" >&2
  return 1
}

# Starts Xvfb in the background on a display number that it picks and writes
# to fd 3, into $work; sets xvfb_pid and DISPLAY for the desktop it gives.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_until 10 "Xvfb to start" '[ -s "$work/display" ]'
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scratch folder ($work) and a tmux server of its own ($sock, run by t), both
# gone at the end of the script.
tmux_scratch() {
  work=$(mktemp -d)
  sock="$1-$$"
  trap 't kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}
t() { tmux -L "$sock" -f /dev/null "$@"; }
