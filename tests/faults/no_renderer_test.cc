// SPDX-License-Identifier: MIT
// A desktop where the plot's window opens but gets no renderer, neither the
// accelerated one nor the software one (a stand-in for SDL2, fake_sdl.cc).
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

// Both renderers are tried, the window is closed again with nothing drawn
// (the window is not had), and the plot goes
// to the next presenter (none here, with its notice); the session is the
// same as without a window.
TEST(NoRendererTest, TheWindowIsClosedAndTheSessionGoesOn) {
  const std::string points = curve_points(5);
  const FullRun full = full_run(points);
  Folder dir;
  write_file(dir / "TRENDLN.INP", points);
  Launch launch = session_in(dir);
  launch.env = {std::string("LD_LIBRARY_PATH=") + FAKE_SDL_DIR,
                "TRENDLN_FAKE_SDL_LOG=" + dir / "sdl.log", "TRENDLN_DISPLAY=window",
                "DISPLAY=:4242"};
  const Result r = run(launch);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir / "sdl.log"),
            "window 0\n"
            "renderer refused 0\n"
            "renderer refused 1\n"  // SDL_RENDERER_SOFTWARE
            "destroy window 0\n");
  EXPECT_EQ(r.err,
            "trendln: the plot cannot be shown: no window could be opened for "
            "TRENDLN_DISPLAY=window (is SDL2 installed?); the standard input and output are not "
            "a terminal\n");
  EXPECT_EQ(r.out, full.console);
  EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report);
}

}  // namespace
}  // namespace faults
