// SPDX-License-Identifier: MIT
#include "grfxdrvr/choice.h"

#include <string_view>

namespace grfxdrvr {
namespace {

// Turns the display setting and the facts of the run into an ordered list of presenter kinds.
// Every list ends in kNone, so a caller that walks it has a last entry to fall back on.
bool set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::vector<Kind> presenter_kinds(const char* setting, bool desktop, const char* term) {
  const std::string_view forced = setting != nullptr ? setting : "";
  if (forced == "window") return {Kind::kWindow, Kind::kTerminal, Kind::kNone};
  if (forced == "terminal") return {Kind::kTerminal, Kind::kNone};
  if (forced == "none") return {Kind::kNone};
  std::vector<Kind> kinds;
  if (desktop) kinds.push_back(Kind::kWindow);
  // The null test must come first, as a string_view cannot be built from nullptr; an unset TERM
  // therefore still offers the terminal.
  if (term == nullptr || std::string_view(term) != "dumb") kinds.push_back(Kind::kTerminal);
  kinds.push_back(Kind::kNone);
  return kinds;
}

bool has_desktop(const char* display, const char* wayland_display) {
  return set(display) || set(wayland_display);
}

}  // namespace grfxdrvr
