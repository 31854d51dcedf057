// SPDX-License-Identifier: MIT
#include "grfxdrvr/presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace grfxdrvr
