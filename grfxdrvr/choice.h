// SPDX-License-Identifier: MIT
// Which presenter shows the graphics screen, from the facts of the run: the
// TRENDLN_DISPLAY setting, whether a graphical desktop is there (DISPLAY or
// WAYLAND_DISPLAY) and the terminal's TERM. The result is a list of kinds to
// try in order at the switch to graphics; a kind that cannot be had (no SDL2,
// no window, standard input and output not one terminal) gives way to the next.
#ifndef GRFXDRVR_CHOICE_H_
#define GRFXDRVR_CHOICE_H_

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

// Whether a graphical desktop is there: DISPLAY or WAYLAND_DISPLAY set and
// not empty (each nullptr when unset).
bool has_desktop(const char* display, const char* wayland_display);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_CHOICE_H_
