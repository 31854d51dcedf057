#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The plot in real terminals under Xvfb: xterm as a VT340 (sixel) and kitty
# (its graphics protocol), each driven by xdotool through a whole session. In
# a screenshot the picture's extent has the 4:3 shape and fills most of the
# terminal, and shows the axes, markers and curve (in an xterm wider than its
# largest sixel image too); Enter brings back the text
# screen, and the session ends normally. The terminals' background is light,
# so that the picture's black stands out.
# Usage: terminals.sh TRENDLN DISPLAY_CHECK xterm|kitty
set -euo pipefail
trendln=$1 check=$2 terminal=$3
. "$(dirname "$0")/common.sh"
need Xvfb xdotool xwd "$terminal"

work=$(mktemp -d)
xvfb_pid="" term_pid=""
cleanup() {
  [ -n "$term_pid" ] && kill "$term_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
write_points "$work"

start_xvfb

# The program in the terminal, its display chosen as a user's would be (the
# window is passed over: TRENDLN_DISPLAY=terminal), its status noted.
cat >"$work/session" <<EOS
#!/usr/bin/env bash
cd '$work'
TRENDLN_DISPLAY=terminal '$trendln' 2>'$work/err'
echo \$? >'$work/status'
sleep 600
EOS
chmod +x "$work/session"
class="trendln-test-$$"
case $terminal in
  xterm)
    # 170 x 60 cells of 6 x 13 pixels: 1020 pixels wide, more than xterm's
    # largest sixel image (1000 x 1000 unless configured), which the
    # picture must keep to or show nothing.
    xterm -ti vt340 -class "$class" -b 0 -bg '#c0c0c0' -fg black -geometry 170x60+0+0 \
      -e "$work/session" 2>"$work/term.log" &
    ;;
  kitty)
    # Software OpenGL: Xvfb has no GPU.
    LIBGL_ALWAYS_SOFTWARE=1 kitty --class "$class" --config NONE -o background='#c0c0c0' \
      -o foreground='#000000' -o window_padding_width=0 -o placement_strategy=top-left \
      -o initial_window_width=1000 -o initial_window_height=700 -o remember_window_size=no \
      "$work/session" 2>"$work/term.log" &
    ;;
esac
term_pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --class "$class" | head -n1)
[ -n "$win" ] || fail "no $terminal window"
# No window manager: the keys go where the focus is set, once it can be.
focused() { xdotool windowfocus "$win" 2>/dev/null && [ "$(xdotool getwindowfocus)" = "$win" ]; }
wait_until 10 "the focus on the $terminal window" focused

shot() { xwd -silent -id "$win" >"$work/$1.xwd"; }
# Each step waits for the screen the step before it brought (the probe of the
# terminal happens at the plot).
shows_text() { shot text && "$check" text-screen "$work/text.xwd" 2>/dev/null; }
keys() { xdotool type --delay 20 "$1"; xdotool key Return; }
sleep 1
wait_until 20 "the first page" shows_text
keys ""
sleep 0.3
keys ""
sleep 0.3
keys 1
sleep 0.3
keys Y
# kitty's colours under Xvfb's software OpenGL do not read back true: there
# only the picture's extent is checked, in xterm the plot in it too.
content=plot
[ "$terminal" = kitty ] && content=
shows_picture() {
  shot picture && "$check" terminal-picture "$work/picture.xwd" $content 2>"$work/why"
}
wait_until 20 "the picture in $terminal" shows_picture || { cat "$work/why" >&2; exit 1; }

keys ""
wait_until 10 "the text screen after Enter" shows_text || fail "the picture stayed after Enter"
keys N
wait_until 10 "the program to end" '[ -s "$work/status" ]'
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"): $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
echo "PASS: $terminal"
