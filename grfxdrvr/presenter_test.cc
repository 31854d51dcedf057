// SPDX-License-Identifier: MIT
#include "grfxdrvr/presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace grfxdrvr {
namespace {

// Only what shows the raster asks for it to be drawn: the null presenter is
// read back by its callers, the chosen one for "none" by nobody.
TEST(Presenter, TheChoiceOfNoneShowsNoRaster) {
  const char* setting = std::getenv("TRENDLN_DISPLAY");
  const std::optional<std::string> saved =
      setting ? std::optional<std::string>(setting) : std::nullopt;
  setenv("TRENDLN_DISPLAY", "none", 1);
  const Screen s;
  const std::unique_ptr<Presenter> chosen = choose_presenter();
  chosen->begin(s, PlotInfo{});
  EXPECT_FALSE(chosen->shows_raster());
  EXPECT_TRUE(chosen->pass_console_text());
  chosen->end();
  EXPECT_TRUE(make_null_presenter()->shows_raster());
  if (saved) {
    setenv("TRENDLN_DISPLAY", saved->c_str(), 1);
  } else {
    unsetenv("TRENDLN_DISPLAY");
  }
}

// The settings under which a plot is surely shown by nobody: only then may
// the work done for a presenter be left out.
TEST(Presenter, ShowsNothingOnlyWhenNoneIsLeftToTry) {
  const char* names[] = {"TRENDLN_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY", "TERM"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  struct Case {
    const char* setting;  // TRENDLN_DISPLAY, nullptr for unset
    const char* display;  // DISPLAY
    const char* term;
    bool nothing;
  } cases[] = {
      {"none", ":0", "xterm", true},        {nullptr, nullptr, "dumb", true},
      {nullptr, nullptr, "xterm", false},   {nullptr, ":0", "dumb", false},
      {"terminal", nullptr, "dumb", false}, {"window", nullptr, "xterm", false},
      {"bogus", nullptr, "xterm", false},
  };
  unsetenv("WAYLAND_DISPLAY");
  auto put = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    put("TRENDLN_DISPLAY", c.setting);
    put("DISPLAY", c.display);
    put("TERM", c.term);
    EXPECT_EQ(chosen_presenter_shows_nothing(), c.nothing)
        << (c.setting ? c.setting : "unset") << " " << (c.display ? c.display : "-") << " "
        << c.term;
  }
  for (size_t i = 0; i < saved.size(); ++i) put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

}  // namespace
}  // namespace grfxdrvr
