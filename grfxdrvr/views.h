// SPDX-License-Identifier: MIT
// The plot's views, one key away while a window or terminal shows it:
//   the plot     the picture plot() draws (the origin always shown, y
//                scaled to the calculated values);
//   data view    x and y ranges that hold every point and the whole curve,
//                with a margin, round ticks with labels on both axes, the
//                zero lines where 0 lies within them, and a legend line of
//                the order, R^2 and rms error;
//   residuals    y - calculated y at each point against x, the zero line,
//                ticks and labels, and the largest residual named.
// The two views are drawn on a raster of their own, with the font and the
// palette of the plot; the plot's own raster is the one its primitives drew.
#ifndef GRFXDRVR_VIEWS_H_
#define GRFXDRVR_VIEWS_H_

#include <optional>
#include <string>
#include <string_view>

#include "grfxdrvr/figure.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"

namespace grfxdrvr {

enum class View { kPlot, kData, kResiduals };

// The area the two views plot in: inside their frame, below the legend and
// the prompt's text row, above the x labels.
constexpr int kViewTop = 34, kViewBottom = 318, kViewRight = 631;

// The view a plot starts in: TRENDLN_PLOT=data starts in the data view,
// anything else (or unset) in the plot.
//   nullptr -> kPlot   "data" -> kData   "residuals" -> kResiduals
View first_view(const char* setting);
// The view a key asks for: p/P, d/D, r/R; none for other keys. A view
// without its data (no points, no calculated values) is not offered.
std::optional<View> view_for_key(char key, const PlotInfo& plot);

// What the window's title and the line under a terminal picture say of the
// view shown and the keys, and of the points the plot leaves out.
//   kPlot, outside 2 -> "plot, 2 points outside: D shows all - R residuals  S PNG  V SVG"
//   kData            -> "data view - P plot  R residuals  S PNG  V SVG"
std::string keys_text(View shown, const PlotInfo& plot);

// The plot's shapes, as plot() draws them (for its SVG picture).
Figure plot_figure(const PlotInfo& plot);
Figure data_figure(const PlotInfo& plot);
Figure residual_figure(const PlotInfo& plot);
Figure figure_of(View view, const PlotInfo& plot);

// The screen that shows `view`: the live screen itself for the plot; for the
// other views their raster, with the live screen's console text (the
// prompt) drawn over it and its text layer and cursor taken over. With
// Labels::kAsText the labels are not drawn but put in the text layer, in
// the cells nearest to them (for a display that prints the text layer as
// characters: half blocks, whose cells are too coarse for glyphs).
enum class Labels { kDrawn, kAsText };
Screen view_screen(View view, const PlotInfo& plot, const Screen& live,
                   Labels labels = Labels::kDrawn);

// A view's name in a saved picture's title.
//   kData -> "data view"
std::string_view view_name(View view);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_VIEWS_H_
