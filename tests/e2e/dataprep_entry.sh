#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dataprep with no file at a terminal (tmux): it asks for the points one line
# at a time, asks again after a bad line with the reason, ends at an empty
# line and writes TRENDLN.INP.
# Usage: dataprep_entry.sh DATAPREP
set -euo pipefail
dataprep=$(realpath "$1")
. "$(dirname "$0")/../display/common.sh"
need tmux

tmux_scratch dataprep-entry

pane() { t capture-pane -p -t entry; }
prompts() { pane | grep -c -F 'X, Y:' || true; }

t new-session -d -s entry -x 80 -y 24 \
  "cd '$work' && '$dataprep'; echo \$? >status; sleep 600"
wait_until 10 "the first prompt" '[ "$(prompts)" = 1 ]'
t send-keys -t entry '1960, 316.9' Enter
wait_until 10 "the second prompt" '[ "$(prompts)" = 2 ]'
t send-keys -t entry '1961' Enter
wait_until 10 "the reason" 'pane | grep -q -F "x and y are needed: two numbers; again:"'
t send-keys -t entry '1961 3l7.6' Enter
wait_until 10 "the second reason" 'pane | grep -q -F "\"3l7.6\" is not a number; again:"'
t send-keys -t entry '1961 317.6' Enter
wait_until 10 "the fifth prompt" '[ "$(prompts)" = 5 ]'
t send-keys -t entry Enter
wait_until 10 "the end" '[ -s "$work/status" ]' || { pane >&2; exit 1; }

[ "$(cat "$work/status")" = 0 ] || { pane >&2; fail "exit status $(cat "$work/status")"; }
pane | grep -q -F "wrote 2 points to TRENDLN.INP" || { pane >&2; fail "no summary"; }
[ "$(cat "$work/TRENDLN.INP")" = $'1960 316.9\n1961 317.6' ] ||
  fail "TRENDLN.INP holds: $(cat "$work/TRENDLN.INP")"
echo "dataprep entry: ok"
