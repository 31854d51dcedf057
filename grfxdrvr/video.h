// SPDX-License-Identifier: MIT
// The video primitives: the two mode switches and the four ways to set pixels,
// acting on the run's Screen. Pixel requests outside the 640 x 350 raster are
// ignored, so a caller may pass any position.
//
// While the display is in graphics mode its hooks are installed in the text
// run (textio/display.h): the console's bytes also land on the screen as text
// (textlayer.h), a keyboard read keeps the presenter responsive, and a failure
// ends the graphics period before its report. textmode() takes them down.
#ifndef GRFXDRVR_VIDEO_H_
#define GRFXDRVR_VIDEO_H_

#include <cstdint>
#include <span>

#include "grfxdrvr/mapping.h"
#include "grfxdrvr/plot.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// The run's screen. It starts in text mode, raster black, text layer blank.
// Only the functions here draw on it: they keep account of what they drew,
// so that egamode() clears just that. In a graphics period whose presenter
// shows no raster (Presenter::shows_raster()) they draw nothing: the raster
// stays as egamode() left it, black, and console text goes to the text layer
// only.
const Screen& screen();

// The order of the fit being plotted, handed to the presenter at the next
// egamode() (a window names it in its title). Starts at 0.
void set_plot_order(int32_t order);
// The plot's mapping, handed to the presenter at the next egamode() (a window
// shows the pointer's position in the user's units).
void set_plot_mapping(const PlotMapping& mapping);

// The plot's points and curve samples (views.h), with its mapping, handed
// to the presenter at the next egamode(); the tables stay the caller's and
// must last until the plot returns.
void set_plot_data(const PlotMapping& mapping, int32_t n, const PointTable& x, const PointTable& y,
                   const CurveTable& curvex, const CurveTable& curvey);
// The fit's figures for the views: the calculated y at each point
// (calculated(1..n), the caller's until the plot returns; nullptr for
// none), R^2 and the rms error (NaN when undefined). Kept for the next
// plot only: its textmode() forgets them.
void set_plot_fit(const PointTable* calculated, double r2, double rms);
// How many of the plot's points have no pixel of their marker on the raster.
void set_plot_outside(int32_t points);
// What the presenter of the graphics period was given; it stays at this
// place for the run, so a presenter may keep the reference (the number of
// points outside is known only once the markers are placed).
const PlotInfo& plot_info();
// The raster as the plot's shapes left it, before any console text was
// drawn over it (the prompt is not part of a saved picture); the live
// raster while no text was written in this graphics period.
const Screen& picture();

// Whether the next plot may be shown: false when no presenter is forced
// (use_presenter()), the display is in text mode, and the presenter to be
// chosen surely shows nothing (chosen_presenter_shows_nothing()). Then no
// one sees the plot's picture, placed points or fit figures, and work done
// only for them may be left out.
bool plot_may_show();

// Shows the graphics screen through `p` instead of choose_presenter(), until
// called again; nullptr goes back to choosing. The caller keeps ownership.
void use_presenter(Presenter* p);

// Back to the start of a run (tests, in-process runs): leaves graphics mode
// without a presenter end(), takes down the display's hooks, forgets the
// presenter of use_presenter(), the plot order and mapping, and clears
// the screen.
void reset_video();

// Switch to the 80 x 25 text display. From graphics mode: the presenter's
// end(), the display's hooks taken down. Always: the text
// layer blank, cursor top-left, and the terminal screen cleared (the clear is
// console control, written only when the console is a terminal). The raster
// keeps the last picture; nothing shows it in text mode.
void textmode();

// Switch to the 640 x 350 graphics display: raster 0 (black: only the pixels
// drawn since it last was are written), text layer
// blank, cursor top-left. From text mode it also chooses the presenter and
// calls its begin(screen(), the plot order and mapping) and installs the
// display's hooks: console bytes go to the text layer (and on to the standard
// output when the presenter passes them), keyboard reads wait through the
// presenter, and a failure's report comes after end(). Called in graphics
// mode it only clears.
void egamode();

// Row `row`, columns 1..639, to yellow (14); column 0 is left alone.
//   hline(349) -> (1,349)..(639,349) yellow, (0,349) unchanged
void hline(const int32_t& row);

// Column `col`, rows 1..349, to yellow (14); row 0 is left alone.
//   vline(0) -> (0,1)..(0,349) yellow, (0,0) unchanged
void vline(const int32_t& col);

// The one pixel (col, row) to light red (12).   dot12(5, 7) -> pixels[7 * 640 + 5]
void dot12(const int32_t& col, const int32_t& row);
// dot12 at every pixel of each area (the points' markers, all in one call);
// the parts off the raster are left out, as dot12 leaves them.
//   blocks12({{98, 102, 248, 252}}) -> 25 pixels;  {{-2, 2, 0, 1}} -> (0..2, 0..1)
void blocks12(std::span<const Area> areas);

// The one pixel (col, row) to light magenta (13).
void dot13(const int32_t& col, const int32_t& row);

// A pixel position, which may lie off the raster.
struct Dot {
  int32_t col, row;
};
// dot13 at each dot in turn (the curve's samples, all in one call).
void dots13(std::span<const Dot> dots);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_VIDEO_H_
