#include "grfxdrvr/window.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace grfxdrvr {
namespace {

TEST(WindowTitle, NamesTheProgramTheOrderAndTheSave) {
  struct Case {
    int order;
    const char* error;
    std::string plain, saved;
  };
  const Case cases[] = {
      {2, "", "trendln - order 2 fit", "trendln - order 2 fit - saved TRENDLN.PNG"},
      {0, "", "trendln - order 0 fit", "trendln - order 0 fit - saved TRENDLN.PNG"},
      {15, "Permission denied", "trendln - order 15 fit",
       "trendln - order 15 fit - TRENDLN.PNG not saved: Permission denied"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_title(c.order), c.plain);
    EXPECT_EQ(saved_title(c.order, c.error), c.saved);
  }
}

TEST(SharpPixels, RepeatsEachPixelAsABlock) {
  Screen s;
  s.pixels[0] = kYellow;                       // (0, 0)
  s.pixels[1 * kWidth + 639] = kLightMagenta;  // (639, 1)
  s.pixels[349 * kWidth + 5] = kLightRed;      // (5, 349)
  struct Case {
    int fx, fy;
  };
  const Case cases[] = {{1, 1}, {1, 2}, {2, 3}, {3, 4}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> px = sharp_pixels(s, c.fx, c.fy);
    const int w = kWidth * c.fx;
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * kHeight * c.fy);
    for (int y = 0; y < kHeight * c.fy; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgb& want = kPalette[s.at(x / c.fx, y / c.fy)];
        const uint32_t argb = 0xff000000u | uint32_t{want.r} << 16 | uint32_t{want.g} << 8 | want.b;
        ASSERT_EQ(px[static_cast<size_t>(y) * w + x], argb)
            << c.fx << "x" << c.fy << " at " << x << "," << y;
      }
    }
  }
}

// SDL2's own display-less driver (its SDL_VIDEODRIVER outranks the desktop's
// drivers): the window code runs its whole course without a desktop.
TEST(Window, OpensWaitsForTheDescriptorAndCloses) {
  void* probe = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (probe == nullptr) GTEST_SKIP() << kSdlLibrary << " is not installed";
  dlclose(probe);
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display != nullptr ? display : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("DISPLAY", ":4242", 1);
  Screen s;
  s.pixels[175 * kWidth + 320] = kYellow;
  for (int plot = 0; plot < 2; ++plot) {
    Window w;
    ASSERT_TRUE(w.open(s, 2)) << "plot " << plot;
    EXPECT_TRUE(w.pass_console_text());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "\n", 1), 1);
    EXPECT_TRUE(w.wait(s, fds[0]));
    close(fds[0]);
    close(fds[1]);
    w.end();
    w.end();
  }
  unsetenv("SDL_VIDEODRIVER");
  if (display != nullptr) {
    setenv("DISPLAY", saved_display.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace
}  // namespace grfxdrvr
