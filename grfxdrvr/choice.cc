// SPDX-License-Identifier: MIT
#include "grfxdrvr/choice.h"

#include <string_view>

namespace grfxdrvr {
namespace {

// Turns the display setting, the presence of a desktop and TERM into an ordered list of kinds to
// try, and after failures into the text of a notice. Nothing is remembered between the two steps,
// so the notice needs the same facts that built the list, plus what failed. A null setting and an
// empty one count alike.
bool set(const char* value) { return value != nullptr && *value != '\0'; }

bool accepted(std::string_view setting) {
  return setting == "window" || setting == "terminal" || setting == "none";
}

// A setting as a message shows it: control characters as '?', so that the
// value cannot act on the terminal.
std::string shown(std::string_view value) {
  std::string s(value);
  for (char& c : s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would turn
    // into '?' too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return s;
}

}  // namespace

std::vector<Kind> presenter_kinds(const char* setting, bool desktop, const char* term) {
  const std::string_view forced = setting != nullptr ? setting : "";
  if (forced == "window") return {Kind::kWindow, Kind::kTerminal, Kind::kNone};
  if (forced == "terminal") return {Kind::kTerminal, Kind::kNone};
  if (forced == "none") return {Kind::kNone};
  std::vector<Kind> kinds;
  if (desktop) kinds.push_back(Kind::kWindow);
  // An unset TERM still allows a terminal; only "dumb" rules it out, and a forced "terminal"
  // returns before this test.
  if (term == nullptr || std::string_view(term) != "dumb") kinds.push_back(Kind::kTerminal);
  kinds.push_back(Kind::kNone);
  return kinds;
}

std::string not_shown_text(const char* setting, bool desktop, const char* term, Failed failed) {
  const std::string_view forced = setting != nullptr ? setting : "";
  if (forced == "none") return "";
  std::string why;
  auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
  if (!forced.empty() && !accepted(forced)) {
    add("TRENDLN_DISPLAY=" + shown(forced) + " is none of window, terminal, none");
  }
  if (failed.window) {
    const std::string asked = forced == "window" ? " for TRENDLN_DISPLAY=window" : "";
    add(desktop ? "no window could be opened" + asked + " (is SDL2 installed?)"
                : "no display" + asked + " (DISPLAY and WAYLAND_DISPLAY are unset)");
  }
  // A failed attempt takes precedence over TERM, so "dumb" is named only when no terminal failed
  // and no setting bypassed the TERM test.
  if (failed.terminal) {
    add("the standard input and output are not a terminal");
  } else if (forced != "window" && forced != "terminal" && term != nullptr &&
             std::string_view(term) == "dumb") {
    add("TERM=dumb shows no pictures");
  }
  // Reached when no reason was added, for example an unset setting, TERM "xterm" and neither flag
  // set.
  if (why.empty()) why = "no window or terminal to show it on";
  return "the plot cannot be shown: " + why;
}

bool has_desktop(const char* display, const char* wayland_display) {
  return set(display) || set(wayland_display);
}

}  // namespace grfxdrvr
