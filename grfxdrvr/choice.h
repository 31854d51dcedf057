// SPDX-License-Identifier: MIT
// Which presenter shows the graphics screen, from the facts of the run: the
// TRENDLN_DISPLAY setting, whether a graphical desktop is there (DISPLAY or
// WAYLAND_DISPLAY) and the terminal's TERM. The result is a list of kinds to
// try in order at the switch to graphics; a kind that cannot be had (no SDL2,
// no window, standard input and output not one terminal) gives way to the next.
#ifndef GRFXDRVR_CHOICE_H_
#define GRFXDRVR_CHOICE_H_

#include <string>
#include <vector>

namespace grfxdrvr {

enum class Kind { kWindow, kTerminal, kNone };

// The kinds to try. `setting` is TRENDLN_DISPLAY (nullptr when unset):
// "window", "terminal" or "none" start the list there; anything else leaves
// the choice to the facts. A TERM of "dumb" cannot show a picture.
//   nullptr, desktop, "xterm"   -> window, terminal, none
//   nullptr, no desktop, "xterm" -> terminal, none
//   nullptr, no desktop, "dumb"  -> none
//   "terminal", desktop, "xterm" -> terminal, none
//   "none", desktop, "xterm"     -> none
std::vector<Kind> presenter_kinds(const char* setting, bool desktop, const char* term);

// Which of the kinds were tried at the switch to graphics, and could not be had.
struct Failed {
  bool window = false;
  bool terminal = false;
};

// Why a plot asked for is not shown, once every kind but none that the list
// held has failed: the text of the notice, "" when the setting asked for
// none. A TRENDLN_DISPLAY that is not one of the accepted values is named
// with them; a window tried without a desktop, a terminal tried on streams
// that are not one terminal, and a TERM of "dumb" give their reasons.
//   "window", no desktop, "xterm", both failed ->
//     "the plot cannot be shown: no display for TRENDLN_DISPLAY=window (DISPLAY and
//      WAYLAND_DISPLAY are unset); the standard input and output are not a terminal"
//   "bogus", no desktop, "xterm", terminal failed ->
//     "the plot cannot be shown: TRENDLN_DISPLAY=bogus is none of window, terminal,
//      none; the standard input and output are not a terminal"
//   "none", ... -> ""
std::string not_shown_text(const char* setting, bool desktop, const char* term, Failed failed);

// Whether a graphical desktop is there: DISPLAY or WAYLAND_DISPLAY set and
// not empty (each nullptr when unset).
bool has_desktop(const char* display, const char* wayland_display);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_CHOICE_H_
