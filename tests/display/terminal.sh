#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The plot in a terminal (tmux), reached by the automatic choice after the
# window fails (DISPLAY names no X server): half blocks on the alternate
# screen with the prompt as text, the typed answer's cursor after it, the
# main screen and the terminal's mode back after Enter, and after Ctrl-C;
# Ctrl-Z gives the shell a clean screen and fg brings the picture back.
# Usage: terminal.sh TRENDLN DISPLAY_CHECK
set -euo pipefail
trendln=$1 check=$2
. "$(dirname "$0")/common.sh"
need tmux

tmux_scratch trendln-display
write_points "$work"

pane() { t capture-pane -p -t "$1"; }
shows() { pane "$1" | grep -qF -- "$2"; }
alternate() { [ "$(t display -p -t "$1" '#{alternate_on}')" = "$2" ]; }

# Starts the program in session $1 and answers up to the plot; its standard
# error goes to $1.err, or to the terminal when $2 is "tty".
start_plot() {
  local s=$1 err="2>$1.err"
  [ "${2:-}" = tty ] && err=
  # The wrapper keeps its own Ctrl-C trap (reset to the default in the program)
  # and notes whether the terminal's mode came back, then the exit status, for
  # which the test waits.
  t new-session -d -s "$s" -x 80 -y 24 \
    "cd '$work' && exec bash -c 'trap : INT; mode=\$(stty -g); \
     env -u WAYLAND_DISPLAY -u TRENDLN_DISPLAY DISPLAY=:4242 \"$trendln\" $err; \
     st=\$?; [ \"\$(stty -g)\" = \"\$mode\" ] && echo same >$s.stty; echo \$st >$s.status; \
     sleep 600'"
  wait_until 10 "the first page" 'shows "$s" "HIT <CR> TO CONTINUE..."'
  t send-keys -t "$s" Enter
  wait_until 10 "the second page" 'shows "$s" "ENTER <CR> TO BEGIN..."'
  t send-keys -t "$s" Enter
  wait_until 10 "the order prompt" 'shows "$s" "WHAT ORDER EQUATION TO FIT THE CURVE:"'
  t send-keys -t "$s" 1 Enter
  wait_until 10 "the plot question" 'shows "$s" "Do you want a plot"'
  t send-keys -t "$s" Y Enter
  wait_until 10 "the picture" 'alternate "$s" 1 && shows "$s" "HIT <CR> TO CONTINUE▀"' ||
    { pane "$s" >&2; exit 1; }
}

start_plot plot
t capture-pane -p -e -t plot >"$work/pane"
"$check" terminal "$work/pane" 80 24 || fail "the terminal's picture"
[ "$(t display -p -t plot '#{cursor_x},#{cursor_y}')" = "0,2" ] ||
  fail "the cursor is not on the row after the prompt"

t send-keys -t plot Enter
wait_until 10 "the main screen after Enter" \
  'alternate plot 0 && shows plot "DO YOU WANT TO TRY ANOTHER ORDER EQN (Y OR N):"'
pane plot | grep -q "▀" && fail "the picture stayed on the main screen"
t send-keys -t plot N Enter
wait_until 10 "the program to end" '[ -s "$work/plot.status" ]'
[ "$(cat "$work/plot.status")" = 0 ] || fail "exit status $(cat "$work/plot.status")"
[ ! -s "$work/plot.err" ] || fail "standard error: $(cat "$work/plot.err")"
[ -f "$work/plot.stty" ] || fail "the terminal's mode was not restored"

start_plot ctrlc
t send-keys -t ctrlc C-c
wait_until 10 "the program to end on Ctrl-C" '[ -s "$work/ctrlc.status" ]'
[ "$(cat "$work/ctrlc.status")" = 130 ] || fail "exit status $(cat "$work/ctrlc.status") on Ctrl-C"
alternate ctrlc 0 || fail "Ctrl-C left the alternate screen on"
[ -f "$work/ctrlc.stty" ] || fail "Ctrl-C left the terminal's mode changed"
# The end of input at the plot's prompt: the report is written on the main
# screen, after the picture has gone, and stays there.
start_plot eof tty
t send-keys -t eof C-d
wait_until 10 "the program to end at the end of input" '[ -s "$work/eof.status" ]'
[ "$(cat "$work/eof.status")" = 1 ] || fail "exit status $(cat "$work/eof.status") at the end of input"
alternate eof 0 || fail "the end of input left the alternate screen on"
shows eof "run-time error F6501: READ(CON)" || { pane eof >&2; fail "the failure report is not on the screen"; }
# Ctrl-Z while the picture is up, in an interactive shell: the shell's screen
# comes back clean, with the cursor shown; fg brings the picture back, and
# the session goes on to its normal end.
t new-session -d -s z -x 80 -y 24 \
  "cd '$work' && exec env -u WAYLAND_DISPLAY -u TRENDLN_DISPLAY DISPLAY=:4242 PS1='shell> ' \
   bash --norc --noprofile -i"
wait_until 10 "the shell" 'shows z "shell>"'
t send-keys -t z "'$trendln' 2>z.err" Enter
wait_until 10 "the first page" 'shows z "HIT <CR> TO CONTINUE..."'
t send-keys -t z Enter
wait_until 10 "the second page" 'shows z "ENTER <CR> TO BEGIN..."'
t send-keys -t z Enter
wait_until 10 "the order prompt" 'shows z "WHAT ORDER EQUATION TO FIT THE CURVE:"'
t send-keys -t z 1 Enter
wait_until 10 "the plot question" 'shows z "Do you want a plot"'
t send-keys -t z Y Enter
wait_until 10 "the picture" 'alternate z 1 && shows z "HIT <CR> TO CONTINUE▀"' ||
  { pane z >&2; exit 1; }
t send-keys -t z C-z
wait_until 10 "the shell after Ctrl-Z" 'alternate z 0 && shows z "Stopped"' ||
  { pane z >&2; fail "Ctrl-Z did not give the shell its screen"; }
pane z | grep -q "▀" && fail "the picture stayed on the shell's screen after Ctrl-Z"
[ "$(t display -p -t z '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden after Ctrl-Z"
t send-keys -t z fg Enter
wait_until 10 "the picture after fg" 'alternate z 1 && shows z "HIT <CR> TO CONTINUE▀"' ||
  { pane z >&2; fail "the picture did not come back after fg"; }
t send-keys -t z Enter
wait_until 10 "the next question" 'alternate z 0 && shows z "DO YOU WANT TO TRY ANOTHER ORDER EQN"'
t send-keys -t z N Enter
wait_until 10 "the shell after the run" 'pane z | grep -v "^$" | tail -n 1 | grep -q "^shell>"' ||
  { pane z >&2; exit 1; }
t send-keys -t z 'echo $? >z.status' Enter
wait_until 10 "the run's status" '[ -s "$work/z.status" ]'
[ "$(cat "$work/z.status")" = 0 ] || fail "exit status $(cat "$work/z.status") after Ctrl-Z and fg"
[ ! -s "$work/z.err" ] || fail "standard error after Ctrl-Z: $(cat "$work/z.err")"
echo "PASS: terminal"
