#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The plot in a window under Xvfb: the screenshot shows the axes, markers and
# curve in the 4:3 shape; the title names the view and its keys, and shows
# the pointer's x and y, and nothing of it is drawn; S saves 1280 x 960
# pictures, TRENDLN.PNG then TRENDLN-2.PNG, without the prompt, and the title
# says so for a few seconds; D, R and P switch the views, and V saves the
# view shown as SVG, which an XML parser reads with its curve, markers and
# labels; a resize letterboxes, and Enter in the window continues the program
# without a line of standard input; Ctrl-C while the window is up (opened on
# the data view by TRENDLN_PLOT) closes it and keeps the report; a plot that
# leaves a point out says so in the title.
# Usage: window.sh TRENDLN DISPLAY_CHECK
set -euo pipefail
trendln=$1 check=$2
. "$(dirname "$0")/common.sh"
need Xvfb xdotool xwd python3

work=$(mktemp -d)
xvfb_pid="" run_pid=""
cleanup() {
  exec 7>&- 8>&- 2>/dev/null || true
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
write_points "$work"

start_xvfb
unset TRENDLN_DISPLAY

mkfifo "$work/in"
(set +e; cd "$work" && "$trendln" <in >out 2>err; echo $? >status) &
run_pid=$!
exec 7>"$work/in"
# The two opening pauses, the order, and Y at the plot question.
printf '\n\n1\nY\n' >&7

# The plot's prompt, a line of its own (the first page's ends in "...").
prompt_shown() { grep -q $'^HIT <CR> TO CONTINUE\r$' "$work/${1:-out}"; }
wait_until 20 "the plot's prompt" prompt_shown
# The pointer away from the window, which opens in the middle of the screen.
xdotool mousemove 0 0
plain="trendln - order 1 fit - plot - D data  R residuals  S PNG  V SVG"
win=$(timeout 20 xdotool search --sync --name "^$plain\$" | head -n1)
[ -n "$win" ] || fail "no window titled '$plain'"
title_is() { [ "$(xdotool getwindowname "$win")" = "$1" ]; }

# Takes screenshot $1 until it shows the plot (the window draws a moment
# after the prompt, and again after a resize); then says what is wrong.
shows_plot() {
  xwd -silent -id "$win" >"$work/$1.xwd" && "$check" window "$work/$1.xwd" 2>"$work/$1.why"
}
expect_plot() {
  wait_until 10 "$2" "shows_plot $1" || { cat "$work/$1.why" >&2; exit 1; }
}
expect_plot shot "the window's picture"

# The pointer over the plot: the title reads the x and y there (window
# 640 x 480, the pixel's centre: raster 320.5, 175.36 and 448.5, 105.36).
xdotool mousemove --window "$win" 320 240
wait_until 10 "the pointer's position at the origin" \
  'title_is "trendln - order 1 fit - x 0.008  y -0.07"' || { xdotool getwindowname "$win"; exit 1; }
xdotool mousemove --window "$win" 448 144
wait_until 10 "the pointer's position at the point (2, 14)" \
  'title_is "trendln - order 1 fit - x 2.008  y 13.93"' || { xdotool getwindowname "$win"; exit 1; }
xwd -silent -id "$win" >"$work/pointed.xwd"
"$check" same "$work/shot.xwd" "$work/pointed.xwd" || fail "the pointer changed the picture"

# S twice: two pictures, the first name kept.
xdotool key --window "$win" s
wait_until 10 "the title to tell of the save" 'title_is "trendln - order 1 fit - saved TRENDLN.PNG"'
xdotool key --window "$win" s
wait_until 10 "the title to tell of the second save" \
  'title_is "trendln - order 1 fit - saved TRENDLN-2.PNG"'
for f in TRENDLN.PNG TRENDLN-2.PNG; do
  "$check" picture "$work/$f" 1280 960 || fail "$f"
done
# A few seconds later the title reads the pointer's position again.
wait_until 10 "the title after the save" 'title_is "trendln - order 1 fit - x 2.008  y 13.93"'
xdotool mousemove 0 0
wait_until 10 "the title once the pointer left" 'title_is "$plain"'

# The data view: its title, a saved PNG with every marker where the view
# puts it, and an SVG with one path, a shape per marker and real text.
xdotool key --window "$win" d
wait_until 10 "the data view" \
  'title_is "trendln - order 1 fit - data view - P plot  R residuals  S PNG  V SVG"'
xdotool key --window "$win" s
wait_until 10 "the data view's save" 'title_is "trendln - order 1 fit - saved TRENDLN-3.PNG"'
"$check" data-picture "$work/TRENDLN-3.PNG" || fail "TRENDLN-3.PNG"
xdotool key --window "$win" v
wait_until 10 "the SVG save" 'title_is "trendln - order 1 fit - saved TRENDLN.SVG"'
python3 - "$work/TRENDLN.SVG" <<'EOS' || fail "TRENDLN.SVG"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
assert root.find("s:title", ns).text == "trendln - order 1 fit - data view"
paths = root.findall(".//s:path", ns)
assert len(paths) == 1 and paths[0].get("d").count(" L") == 499, "the curve"
assert len(root.findall(".//s:g[@class='markers']/s:rect", ns)) == 11, "the markers"
texts = [t.text for t in root.findall(".//s:text", ns)]
assert "order 1   R^2 1   rms error 0" in texts, texts
assert {"-4", "0", "4", "-20", "20"} <= set(texts), texts
EOS
xdotool key --window "$win" r
wait_until 10 "the residual view" \
  'title_is "trendln - order 1 fit - residuals - P plot  D data  S PNG  V SVG"'
xdotool key --window "$win" p
wait_until 10 "the plot again" 'title_is "$plain"'
expect_plot back "the plot after the other views"

# Wider than 4:3: black bars left and right.
xdotool windowmove "$win" 0 0 windowsize "$win" 1000 480
wait_until 10 "the new size" '[ "$(xdotool getwindowgeometry "$win" | grep -c "Geometry: 1000x480")" = 1 ]'
expect_plot wide "the widened window's picture"
# Twice the size: enlarged by whole factors, then smoothed down to it.
xdotool windowsize "$win" 1280 960
wait_until 10 "the new size" '[ "$(xdotool getwindowgeometry "$win" | grep -c "Geometry: 1280x960")" = 1 ]'
expect_plot large "the enlarged window's picture"

# Enter in the window: the program goes on with no line written to its input.
# The window may close before the key's release reaches it.
xdotool key --window "$win" Return 2>/dev/null || true
wait_until 10 "the next question after Enter in the window" \
  'grep -q "DO YOU WANT TO TRY ANOTHER ORDER EQN" "$work/out"'
wait_until 10 "the window to close" '! xdotool search --name "^trendln" >/dev/null'

printf 'N\n' >&7
exec 7>&-
wait_until 10 "the program to end" '[ -s "$work/status" ]'
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"): $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"

# Ctrl-C (SIGINT) while the window shows the plot of a second run: the window
# closes, the report keeps the fit's records (all that the run above wrote),
# and the run ends by the signal. A background job of a script starts with
# SIGINT ignored, so the program is given its default back.
cp "$work/TRENDLN.OUT" "$work/whole.OUT"
mkfifo "$work/in2"
(set +e; cd "$work" && TRENDLN_PLOT=data sh -c \
  'echo $$ >pid; exec env --default-signal=INT "$0" <in2 >out2 2>err2' "$trendln"; echo $? >status2) &
run_pid=$!
exec 8>"$work/in2"
printf '\n\n1\nY\n' >&8
wait_until 20 "the second run's plot" 'prompt_shown out2'
win=$(timeout 20 xdotool search --sync --name '^trendln - order 1 fit' | head -n1)
[ -n "$win" ] || fail "no second window"
# The pointer moved off it (a window may open with the pointer taken to be
# over it), then the title names the view.
xdotool mousemove 5 5 mousemove 0 0
wait_until 10 "the second window on the data view" \
  'title_is "trendln - order 1 fit - data view - P plot  R residuals  S PNG  V SVG"' ||
  fail "the title reads '$(xdotool getwindowname "$win")'"
kill -INT "$(cat "$work/pid")"
wait_until 10 "the interrupted run to end" '[ -s "$work/status2" ]'
exec 8>&-
[ "$(cat "$work/status2")" = 130 ] || fail "status $(cat "$work/status2") after SIGINT"
wait_until 10 "the window to close after SIGINT" '! xdotool search --name "^trendln" >/dev/null'
cmp -s "$work/TRENDLN.OUT" "$work/whole.OUT" || fail "the interrupted run's report is not the fit's"
[ ! -s "$work/err2" ] || fail "standard error after SIGINT: $(cat "$work/err2")"

# Order 0 through (0, 0), (1, 0), (2, 0), (3, 10): y is scaled to the mean,
# 2.5, and the point (3, 10) lies far above the picture.
mkdir "$work/third"
printf '0 0\n1 0\n2 0\n3 10\n' >"$work/third/TRENDLN.INP"
mkfifo "$work/third/in"
(set +e; cd "$work/third" && "$trendln" <in >out 2>err; echo $? >status) &
run_pid=$!
exec 7>"$work/third/in"
printf '\n\n0\nY\n' >&7
win=$(timeout 20 xdotool search --sync --name '^trendln - order 0 fit' | head -n1)
[ -n "$win" ] || fail "no window of the third run"
xdotool mousemove 5 5 mousemove 0 0
wait_until 10 "the title to tell of the point outside" \
  'title_is "trendln - order 0 fit - plot, 1 point outside: D shows all - R residuals  S PNG  V SVG"' ||
  fail "the title reads '$(xdotool getwindowname "$win")'"
printf '\nN\n' >&7
exec 7>&-
wait_until 10 "the third run to end" '[ -s "$work/third/status" ]'
[ "$(cat "$work/third/status")" = 0 ] || fail "exit status $(cat "$work/third/status")"
echo "PASS: window"
