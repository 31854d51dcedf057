// SPDX-License-Identifier: MIT
#include "grfxdrvr/choice.h"

#include <gtest/gtest.h>

#include <string>

namespace grfxdrvr {
namespace {

// Checks the order of kinds to try, the notice text and the desktop test against tables of
// settings and environment values, passed as arguments so that the real environment plays no part.
// This helper flattens a list into one string such as "window,none", so a single comparison covers
// both the members and their order, and a failure prints readable names.
std::string names(const std::vector<Kind>& kinds) {
  std::string out;
  for (Kind k : kinds) {
    if (!out.empty()) out += ",";
    out += k == Kind::kWindow ? "window" : k == Kind::kTerminal ? "terminal" : "none";
  }
  return out;
}

TEST(PresenterKinds, TheSettingOverridesTheFacts) {
  struct Case {
    const char* setting;
    bool desktop;
    const char* term;
    const char* want;
  };
  // TERM "dumb" removes just the terminal, so a desktop still leaves "window,none". With
  // "terminal" forced, even "dumb" keeps it in the list.
  const Case cases[] = {
      {nullptr, true, "xterm-256color", "window,terminal,none"},
      {nullptr, false, "screen", "terminal,none"},
      {nullptr, false, nullptr, "terminal,none"},
      {nullptr, false, "dumb", "none"},
      {nullptr, true, "dumb", "window,none"},
      {"", true, "xterm", "window,terminal,none"},         // empty: as if unset
      {"sixel", false, "xterm", "terminal,none"},          // unknown: as if unset
      {"Window", false, "xterm", "terminal,none"},         // the values are lowercase
      {"window", false, "xterm", "window,terminal,none"},  // tried even without a desktop
      {"terminal", true, "xterm", "terminal,none"},
      {"terminal", false, "dumb", "terminal,none"},
      {"none", true, "xterm", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(presenter_kinds(c.setting, c.desktop, c.term)), c.want)
        << (c.setting ? c.setting : "(unset)") << " desktop " << c.desktop << " TERM "
        << (c.term ? c.term : "(unset)");
  }
}

TEST(NotShownText, NamesEveryReason) {
  // The notices are compared whole, so a change of wording, of the "; " separator or of the order
  // (setting, window, terminal) in not_shown_text must be made here as well.
  const std::string head = "the plot cannot be shown: ";
  const std::string no_terminal = "the standard input and output are not a terminal";
  struct Case {
    const char* setting;
    bool desktop;
    const char* term;
    Failed failed;
    std::string want;
  };
  // An empty Failed means that neither kind failed. In the "bogus" case just the terminal flag is
  // set, because without a desktop the list holds no window to try. The escape byte in "a\x1b[2J"
  // comes out as '?' while the printable "[2J" stays. With "window" forced and TERM "dumb", the
  // failed terminal is reported and TERM is not mentioned.
  const Case cases[] = {
      {"none", false, "xterm", {}, ""},
      {"window",
       false,
       "xterm",
       {true, true},
       head + "no display for TRENDLN_DISPLAY=window (DISPLAY and WAYLAND_DISPLAY are unset); " +
           no_terminal},
      {"window",
       true,
       "dumb",
       {true, true},
       head + "no window could be opened for TRENDLN_DISPLAY=window (is SDL2 installed?); " +
           no_terminal},
      {"bogus",
       false,
       "xterm",
       {false, true},
       head + "TRENDLN_DISPLAY=bogus is none of window, terminal, none; " + no_terminal},
      {"a\x1b[2J",
       false,
       "dumb",
       {},
       head +
           "TRENDLN_DISPLAY=a?[2J is none of window, terminal, none; TERM=dumb shows no pictures"},
      {nullptr,
       true,
       "xterm",
       {true, true},
       head + "no window could be opened (is SDL2 installed?); " + no_terminal},
      {nullptr, false, nullptr, {false, true}, head + no_terminal},
      {"terminal", false, "dumb", {false, true}, head + no_terminal},
      {"", false, "dumb", {}, head + "TERM=dumb shows no pictures"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(not_shown_text(c.setting, c.desktop, c.term, c.failed), c.want)
        << (c.setting ? c.setting : "(unset)");
  }
}

TEST(HasDesktop, EitherDisplayNotEmpty) {
  struct Case {
    const char* display;
    const char* wayland;
    bool want;
  };
  // One non-empty value is enough, and an empty DISPLAY does not hide a Wayland display: "" with
  // "wayland-1" gives true, while two empty strings count as no desktop.
  const Case cases[] = {
      {":0", nullptr, true},     {nullptr, "wayland-0", true},
      {":1", "wayland-0", true}, {nullptr, nullptr, false},
      {"", "", false},           {"", "wayland-1", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(has_desktop(c.display, c.wayland), c.want)
        << (c.display ? c.display : "(unset)") << " / " << (c.wayland ? c.wayland : "(unset)");
}

}  // namespace
}  // namespace grfxdrvr
