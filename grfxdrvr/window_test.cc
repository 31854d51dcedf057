// SPDX-License-Identifier: MIT
#include "grfxdrvr/window.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "grfxdrvr/plot.h"

namespace grfxdrvr {
namespace {

// Checks the window code by what it hands back: title strings, pointer coordinates, PNG texts,
// enlarged pixels, saved picture files and one whole course of a real window. The text and pixel
// tests work on values alone. The saving test writes to a temporary folder of its own, where each
// result depends on the saves before it. The last test changes the process environment while it
// runs and needs the SDL library at run time.
TEST(WindowTitle, NamesTheProgramTheOrderAndTheView) {
  PlotInfo plot;
  plot.order = 2;
  EXPECT_EQ(window_title(2), "trendln - order 2 fit");
  EXPECT_EQ(view_title(View::kPlot, plot), "trendln - order 2 fit - plot - D data  S PNG  V SVG");
  plot.outside = 3;
  EXPECT_EQ(view_title(View::kPlot, plot),
            "trendln - order 2 fit - plot, 3 points outside: D shows all - S PNG  V SVG");
  // Picture titles leave out the key hints of the view titles, and the plot view adds no suffix.
  EXPECT_EQ(picture_title(2, View::kPlot), "trendln - order 2 fit");
  EXPECT_EQ(picture_title(2, View::kResiduals), "trendln - order 2 fit - residuals");
}

// Saves never overwrite: each format counts its own names; a folder that
// cannot be written to says why.
TEST(SaveView, TakesTheNextFreeNameOfItsFormat) {
  // mkdtemp() overwrites the X's in place, so this must be a writable array.
  char folder[] = "/tmp/trendln-save-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::vector<double> x = {1, 2, 3}, y = {2, 4, 7};
  std::vector<double> curvex(kSamples, 2), curvey(kSamples, 4);
  PlotInfo plot;
  // PlotInfo takes bare pointers here, so the vectors must outlive the saves.
  plot.order = 1, plot.n = 3, plot.x = x.data(), plot.y = y.data();
  plot.curvex = curvex.data(), plot.curvey = curvey.data();
  const Screen picture;
  EXPECT_EQ(save_view(View::kPlot, plot, picture, Format::kPng, folder), "saved TRENDLN.PNG");
  // The name does not depend on the view: the plot already holds TRENDLN.PNG, so the data view
  // gets -2.
  EXPECT_EQ(save_view(View::kData, plot, picture, Format::kPng, folder), "saved TRENDLN-2.PNG");
  EXPECT_EQ(save_view(View::kData, plot, picture, Format::kSvg, folder), "saved TRENDLN.SVG");
  EXPECT_EQ(save_view(View::kPlot, plot, picture, Format::kSvg, folder), "saved TRENDLN-2.SVG");
  EXPECT_EQ(save_view(View::kPlot, plot, picture, Format::kSvg, std::string(folder) + "/none"),
            "picture not saved: No such file or directory");
  for (const char* name : {"TRENDLN.PNG", "TRENDLN-2.PNG", "TRENDLN.SVG", "TRENDLN-2.SVG"})
    unlink((std::string(folder) + "/" + name).c_str());
  // rmdir() takes only an empty folder, hence the unlinks first.
  rmdir(folder);
}

// In the cases without an exponent the last digit is worth at most a tenth of the scale: 3.2 gives
// one decimal (0.1), 0.015625 gives three (0.001).
TEST(WindowTitle, CoordinatesTellOnePixelFromTheNext) {
  struct Case {
    double value;
    float scale;
    std::string shown;
  } cases[] = {
      {1987.34, 3.2f, "1987.3"},       {351.254, 0.5f, "351.25"}, {-0.0729, 0.2f, "-0.07"},
      {-0.0001, 0.2f, "0.00"},  // no "-0.00"
      {0.0078125, 0.015625f, "0.008"}, {5, 250.0f, "5"},          {-1234.6, 12.5f, "-1235"},
      {1.5e12, 1e9f, "1.5e+12"},       {3e-13, 1e-14f, "3e-13"},  {-0.0, 1e-20f, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(coordinate_text(c.value, c.scale), c.shown) << c.value << " at " << c.scale;
}

TEST(WindowTitle, PointerReadsTheMappingBack) {
  // The display tests' plot: x -5..5, y -35..35, the axes crossing at the
  // centre of the raster.
  PlotMapping m;
  // The y scale is negative because raster rows count downwards. Column 320.5 reads 320.5 *
  // 0.015625 - 5 = 0.0078, shown as 0.008; row 175.3645833 reads 35 - 0.2 * 175.3645833 = -0.0729,
  // shown as -0.07.
  m.xscale = 10.0f / 640, m.yscale = -(70.0f / 350), m.xoff = 5, m.yoff = 35;
  EXPECT_EQ(pointer_title(1, m, 320.5, 175.3645833), "trendln - order 1 fit - x 0.008  y -0.07");
  EXPECT_EQ(pointer_title(1, m, 448.5, 105.3645833), "trendln - order 1 fit - x 2.008  y 13.93");
  EXPECT_EQ(pointer_title(4, m, 0, 0), "trendln - order 4 fit - x -5.000  y 35.00");
}

TEST(PictureTexts, TitleProgramAndTime) {
  const std::vector<PngText> texts = picture_texts(4, 1798038000);  // 2026-12-23 15:00 UTC
  // Fatal on a mismatch, since the lines below index all three entries.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].key, "Title");
  EXPECT_EQ(texts[0].text, "trendln - order 4 fit");
  EXPECT_EQ(texts[1].key, "Software");
  EXPECT_EQ(texts[1].text, "trendln");
  EXPECT_EQ(texts[2].key, "Creation Time");
  EXPECT_EQ(texts[2].text, "2026-12-23T15:00:00Z");
  EXPECT_EQ(picture_texts(4, 0, View::kData)[0].text, "trendln - order 4 fit - data view");
}

TEST(SharpPixels, RepeatsEachPixelAsABlock) {
  Screen s;
  s.pixels[0] = kYellow;                       // (0, 0)
  s.pixels[1 * kWidth + 639] = kLightMagenta;  // (639, 1)
  s.pixels[349 * kWidth + 5] = kLightRed;      // (5, 349)
  struct Case {
    int fx, fy;
  };
  // Unequal factors expose a swap of fx and fy, which 1x1 alone would not.
  const Case cases[] = {{1, 1}, {1, 2}, {2, 3}, {3, 4}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> px = sharp_pixels(s, c.fx, c.fy);
    const int w = kWidth * c.fx;
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * kHeight * c.fy);
    for (int y = 0; y < kHeight * c.fy; ++y) {
      for (int x = 0; x < w; ++x) {
        // Integer division leads back to the source pixel: at 2x3, output (11, 1049) comes from
        // (5, 349).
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
  // Copied because setenv() below may invalidate what getenv() returned; afterwards the pointer is
  // only compared with null.
  const std::string saved_display = display != nullptr ? display : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("DISPLAY", ":4242", 1);
  Screen s;
  s.pixels[175 * kWidth + 320] = kYellow;
  // The second round opens a new window after the first has ended, in the same process.
  for (int plot = 0; plot < 2; ++plot) {
    Window w;
    ASSERT_TRUE(w.open(s, PlotInfo{2, {}})) << "plot " << plot;
    EXPECT_TRUE(w.pass_console_text());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Written before wait(), so the descriptor is already readable and the test does not hang.
    ASSERT_EQ(write(fds[1], "\n", 1), 1);
    EXPECT_TRUE(w.wait(s, fds[0]));
    close(fds[0]);
    close(fds[1]);
    w.end();
    // Ending an already ended window must do no harm.
    w.end();
  }
  unsetenv("SDL_VIDEODRIVER");
  // A DISPLAY that was unset goes back to unset, not to an empty string.
  if (display != nullptr) {
    setenv("DISPLAY", saved_display.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace
}  // namespace grfxdrvr
