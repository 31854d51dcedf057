// SPDX-License-Identifier: MIT
// Presenters: where the graphics screen is shown while a plot waits.
//
// The video primitives draw into the in-memory Screen; a presenter, chosen at
// the switch to graphics, shows it: a window (SDL2, loaded only then), the
// terminal (an image protocol or half blocks), or nothing. TRENDLN_DISPLAY =
// window, terminal or none overrides the automatic choice.
#ifndef GRFXDRVR_PRESENTER_H_
#define GRFXDRVR_PRESENTER_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "grfxdrvr/mapping.h"
#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// What a presenter may tell of the plot beside its picture, and what it
// needs to draw the plot's other views (views.h).
struct PlotInfo {
  int order = 0;        // of the fit plotted
  PlotMapping mapping;  // between the user's units and the raster
  // The plot's points and curve samples (kSamples of them), valid from
  // begin() to end(); null and 0 when not given.
  const double *x = nullptr, *y = nullptr;
  int32_t n = 0;
  const double *curvex = nullptr, *curvey = nullptr;
  // The fit's value at each point's x, and its R^2 and rms error; null and
  // NaN when the fit did not give them.
  const double* calculated = nullptr;
  double r2 = std::numeric_limits<double>::quiet_NaN();
  double rms = std::numeric_limits<double>::quiet_NaN();
  // The points whose marker has no pixel on the raster.
  int32_t outside = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // The display entered graphics mode; `screen` stays valid until end().
  virtual void begin(const Screen& screen, const PlotInfo& plot) = 0;
  // The plot's markers are placed: `plot` is what begin() was given, now
  // with the number of points outside the raster.
  virtual void placed(const PlotInfo& plot) { (void)plot; }
  // Console text written in graphics mode: whether it also goes to the
  // standard output (the terminal presenter draws it into its picture).
  virtual bool pass_console_text() const { return true; }
  // Whether the raster is wanted from begin() to end(): when it is not (no
  // window and no terminal shows it), the video primitives leave it alone.
  virtual bool shows_raster() const { return true; }
  // The program waits for a line on `fd`: show the screen and keep it
  // responsive until fd is readable (true) or the user continued in the
  // presenter, by Enter, Escape or closing the window (false).
  virtual bool wait(const Screen& screen, int fd) = 0;
  // The display left graphics mode.
  virtual void end() = 0;
};

// For presenters' wait(): waits up to timeout_ms for fd to be readable. True
// when it is, or when poll fails (the read that follows tells what is wrong),
// or when a signal asks the run to end (the keyboard then ends it); false when
// the time ran out or another signal came first.
bool readable_within(int fd, int timeout_ms);

// Draws in memory only: the raster is drawn, for its reader (tests,
// benchmarks), but not shown.
std::unique_ptr<Presenter> make_null_presenter();
// The presenter for this run's standard streams, display and TRENDLN_DISPLAY;
// falls back to the next kind when one cannot be had (no SDL2, no terminal).
// When it ends at none, nothing reads the raster: it shows no raster, and
// unless TRENDLN_DISPLAY=none asked for that, a notice on the standard error
// tells why the plot is not shown (choice.h, not_shown_text).
std::unique_ptr<Presenter> choose_presenter();
// Whether choose_presenter() would give a presenter that surely shows
// nothing: TRENDLN_DISPLAY and the run's facts leave no kind but none to try.
// False when a window or terminal is to be tried, even if it cannot be had.
//   TRENDLN_DISPLAY=none -> true;  unset, no desktop, TERM=xterm -> false
bool chosen_presenter_shows_nothing();

}  // namespace grfxdrvr

#endif  // GRFXDRVR_PRESENTER_H_
