// SPDX-License-Identifier: MIT
#include "grfxdrvr/views.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grfxdrvr/font.h"
#include "grfxdrvr/plot.h"
#include "grfxdrvr/ticks.h"

namespace grfxdrvr {
namespace {

// Turns the data of a plot into one of three pictures and tells which key, name and prompt text go
// with each. The data and residual views first gather the extent of their values, then build a
// frame from the two spans, take its figure with ticks, labels and mapping, and add markers and
// curve placed by that same frame. The plot view instead reuses the mapping in the PlotInfo. No
// state is kept between calls: each reads the PlotInfo and the caller's tables behind its
// pointers, so these must still be alive.
constexpr uint8_t kFrameColour = 8;  // dark grey
constexpr uint8_t kZeroColour = kYellow;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;  // between a tick and its label
constexpr int kMostXTicks = 10;
constexpr int kXLabelSpace = 2;  // blank cells at least between x labels
constexpr int kYLabelRows = 3;   // a y label and the space to the next, in text rows

// The values a view's axis must hold, the non-finite ones left out.
struct Extent {
  // An empty extent has lo above hi, so the first finite value sets both: after add(3) lo and hi
  // are 3. span() recognises an extent that got no finite value by the same order and pads around
  // 0 instead.
  long double lo = INFINITY, hi = -INFINITY;
  void add(long double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  Span span() const { return lo <= hi ? padded(lo, hi) : padded(0, 0); }
};

// A view's frame: its spans, the raster area they map to, and their ticks.
class Frame {
 public:
  // The order matters: the y ticks come first because their widest label fixes left_, and the
  // width left beside it decides how many x ticks fit.
  Frame(const Span& xs, const Span& ys) : xs_(xs), ys_(ys) {
    // Each y label gets three text rows, so with cells 14 pixels high a frame 300 pixels high asks
    // for at most 300 / 42 = 7 ticks.
    yticks_ = round_ticks(ys_, (kViewBottom - kViewTop) / (kYLabelRows * kCellHeight));
    left_ = static_cast<int>(yticks_.widest() + 1) * kCellWidth + kTickLength + kLabelGap;
    // Fewer x ticks are tried until all labels fit side by side. With a widest label of 5
    // characters each takes 7 cells, so 10 ticks need 70 cells. If not even the last try fits, its
    // ticks are kept.
    for (int most = kMostXTicks; most >= 1; --most) {
      xticks_ = round_ticks(xs_, most);
      const int cell = static_cast<int>(xticks_.widest()) + kXLabelSpace;
      if (static_cast<int>(xticks_.values.size()) * cell * kCellWidth <= kViewRight - left_) break;
    }
  }

  // Linear from xs_.lo at left_ to xs_.hi at kViewRight. The division needs a span whose hi is
  // above its lo.
  double col(long double x) const {
    return static_cast<double>(left_ + (x - xs_.lo) / (xs_.hi - xs_.lo) * (kViewRight - left_));
  }
  // Rows count downwards, so ys_.lo lies at kViewBottom and larger values come out at smaller
  // rows.
  double row(long double y) const {
    return static_cast<double>(kViewBottom -
                               (y - ys_.lo) / (ys_.hi - ys_.lo) * (kViewBottom - kViewTop));
  }
  Position at(long double x, long double y) const { return {col(x), row(y)}; }

  // The frame, its ticks and labels, the zero lines, the legend; markers
  // and curve are the caller's.
  Figure figure(const std::string& legend) const {
    Figure f;
    const double l = left_, r = kViewRight, t = kViewTop, b = kViewBottom;
    // A zero line is drawn only where zero lies strictly inside the span, and stops one pixel
    // short of the frame at both ends.
    if (xs_.lo < 0 && xs_.hi > 0) {
      const double c = std::floor(col(0));
      f.lines.push_back({{c, t + 1}, {c, b - 1}, kZeroColour});
    }
    if (ys_.lo < 0 && ys_.hi > 0) {
      const double w = std::floor(row(0));
      f.lines.push_back({{l + 1, w}, {r - 1, w}, kZeroColour});
    }
    f.lines.push_back({{l, t}, {r, t}, kFrameColour});
    f.lines.push_back({{l, b}, {r, b}, kFrameColour});
    f.lines.push_back({{l, t}, {l, b}, kFrameColour});
    f.lines.push_back({{r, t}, {r, b}, kFrameColour});
    for (size_t i = 0; i < xticks_.values.size(); ++i) {
      const double c = col(xticks_.values[i]);
      f.lines.push_back({{c, b + 1}, {c, b + kTickLength}, kLightGrey});
      f.labels.push_back({{c, b + kTickLength + kLabelGap},
                          xticks_.labels[i],
                          kLightGrey,
                          Label::Anchor::kCentre});
    }
    for (size_t i = 0; i < yticks_.values.size(); ++i) {
      const double w = row(yticks_.values[i]);
      f.lines.push_back({{l - kTickLength, w}, {l - 1, w}, kLightGrey});
      f.labels.push_back({{l - kTickLength - kLabelGap, w - kCellHeight / 2.0},
                          yticks_.labels[i],
                          kLightGrey,
                          Label::Anchor::kRight});
    }
    f.labels.push_back({{kCellWidth, 0}, legend, kLightGrey, Label::Anchor::kLeft});
    f.inside = {left_ + 1, kViewRight - 1, kViewTop + 1, kViewBottom - 1};
    // col = (x + xoff) / xscale and row = (y + yoff) / yscale + 350, as the plot maps.
    const long double xscale = (xs_.hi - xs_.lo) / (kViewRight - left_);
    // Negative because rows grow downwards. The offsets follow from the ends of the spans: x =
    // xs_.lo gives left_ * xscale / xscale = left_, and y = ys_.lo gives (kViewBottom - kHeight) +
    // kHeight = kViewBottom.
    const long double yscale = -(ys_.hi - ys_.lo) / (kViewBottom - kViewTop);
    f.mapping.xscale = static_cast<float>(xscale);
    f.mapping.yscale = static_cast<float>(yscale);
    f.mapping.xoff = static_cast<double>(left_ * xscale - xs_.lo);
    f.mapping.yoff = static_cast<double>((kViewBottom - kHeight) * yscale - ys_.lo);
    return f;
  }

 private:
  Span xs_, ys_;
  Ticks xticks_, yticks_;
  int left_ = 0;
};

// Positive where the point lies above the fit. i counts from 0, and has_residuals() must hold,
// since neither pointer is tested here.
long double residual(const PlotInfo& p, int32_t i) {
  return static_cast<long double>(p.y[i]) - p.calculated[i];
}

bool has_points(const PlotInfo& p) { return p.n > 0 && p.x != nullptr && p.y != nullptr; }
bool has_curve(const PlotInfo& p) { return p.curvex != nullptr && p.curvey != nullptr; }
bool has_residuals(const PlotInfo& p) { return has_points(p) && p.calculated != nullptr; }

std::string legend(const PlotInfo& p) {
  return "order " + std::to_string(p.order) + "   R^2 " + figure_text(p.r2) + "   rms error " +
         figure_text(p.rms);
}

}  // namespace

// A null setting counts as empty, since a std::string cannot be made from a null pointer. The
// match is exact, so "Data" gives the plot. The residual view may be returned before any fit is
// known; residual_figure() then draws an empty frame.
View first_view(const char* setting) {
  const std::string s = setting == nullptr ? "" : setting;
  if (s == "data") return View::kData;
  if (s == "residuals") return View::kResiduals;
  return View::kPlot;
}

// No value means that the key changes no view, which includes R while there are no calculated
// values.
std::optional<View> view_for_key(char key, const PlotInfo& plot) {
  switch (key) {
    case 'p':
    case 'P':
      return View::kPlot;
    case 'd':
    case 'D':
      return View::kData;
    case 'r':
    case 'R':
      if (has_residuals(plot)) return View::kResiduals;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string keys_text(View shown, const PlotInfo& plot) {
  const std::string residuals = has_residuals(plot) ? "R residuals  " : "";
  const std::string saves = "S PNG  V SVG";
  switch (shown) {
    case View::kPlot: {
      std::string text = "plot";
      if (plot.outside > 0) {
        text += ", " + std::to_string(plot.outside) +
                (plot.outside == 1 ? " point outside" : " points outside") + ": D shows all";
        // D is already named in the count of points outside, so "D data" is left out: with 3
        // outside and a fit, "plot, 3 points outside: D shows all - R residuals  S PNG  V SVG".
        return text + " - " + residuals + saves;
      }
      return text + " - D data  " + residuals + saves;
    }
    case View::kData:
      return "data view - P plot  " + residuals + saves;
    case View::kResiduals:
      return "residuals - P plot  D data  " + saves;
  }
  return "";
}

std::string_view view_name(View view) {
  switch (view) {
    case View::kPlot:
      return "plot";
    case View::kData:
      return "data view";
    case View::kResiduals:
      return "residuals";
  }
  return "";
}

Figure plot_figure(const PlotInfo& p) {
  Figure f;
  const PlotMapping& m = p.mapping;
  // The axes where plot() draws them: at the origin, within the raster.
  const double axis_row =
      std::min<double>(kHeight - 1, static_cast<float>(m.yoff / m.yscale + kHeight));
  // The column of x = 0, held at 639 when the origin lies further right. The cast to float comes
  // before the truncation below, so a quotient of 199.999997 becomes 200 and not 199.
  const double axis_col = std::min<double>(kWidth - 1, static_cast<float>(m.xoff / m.xscale));
  const double row = std::trunc(axis_row), col = std::trunc(axis_col);
  // Both axes start at 1, as hline() and vline() leave column 0 and row 0 alone.
  f.lines.push_back({{1, row}, {kWidth - 1, row}, kYellow});
  f.lines.push_back({{col, 1}, {col, kHeight - 1}, kYellow});
  if (has_points(p))
    for (int32_t i = 0; i < p.n; ++i)
      f.markers.push_back(
          {static_cast<double>(m.column(p.x[i])), static_cast<double>(m.row(p.y[i]))});
  if (has_curve(p))
    for (int i = 0; i < kSamples; ++i)
      f.curve.push_back(
          {static_cast<double>(m.column(p.curvex[i])), static_cast<double>(m.row(p.curvey[i]))});
  f.curve_as_dots = true;
  f.mapping = m;
  return f;
}

Figure data_figure(const PlotInfo& p) {
  Extent xs, ys;
  if (has_points(p)) {
    for (int32_t i = 0; i < p.n; ++i) xs.add(p.x[i]), ys.add(p.y[i]);
  }
  // The curve counts towards the spans too, so that a swing of it beyond the points still fits in
  // the frame.
  if (has_curve(p)) {
    for (int i = 0; i < kSamples; ++i) xs.add(p.curvex[i]), ys.add(p.curvey[i]);
  }
  const Frame frame(xs.span(), ys.span());
  Figure f = frame.figure(legend(p));
  if (has_points(p))
    for (int32_t i = 0; i < p.n; ++i) f.markers.push_back(frame.at(p.x[i], p.y[i]));
  if (has_curve(p))
    for (int i = 0; i < kSamples; ++i) f.curve.push_back(frame.at(p.curvex[i], p.curvey[i]));
  return f;
}

Figure residual_figure(const PlotInfo& p) {
  Extent xs, ys;
  // Zero is always in the extent, so residuals of 3 to 5 are shown on a span that reaches down to
  // 0.
  ys.add(0);
  int32_t largest = -1;
  if (has_residuals(p)) {
    for (int32_t i = 0; i < p.n; ++i) {
      const long double r = residual(p, i);
      xs.add(p.x[i]), ys.add(r);
      // Only a strictly larger size replaces the index, so the first of equals stays: residuals
      // 0.5, -2, 2 give index 1. Non-finite residuals are passed over, and -1 means that none was
      // finite.
      if (std::isfinite(r) && (largest < 0 || std::fabs(r) > std::fabs(residual(p, largest))))
        largest = i;
    }
  }
  std::string text = "residuals of the order " + std::to_string(p.order) + " fit";
  if (largest >= 0) {
    text += "   largest " + figure_text(static_cast<double>(residual(p, largest))) + " at x " +
            figure_text(p.x[largest]);
  }
  const Frame frame(xs.span(), ys.span());
  Figure f = frame.figure(text);
  if (has_residuals(p))
    for (int32_t i = 0; i < p.n; ++i) f.markers.push_back(frame.at(p.x[i], residual(p, i)));
  return f;
}

Figure figure_of(View view, const PlotInfo& plot) {
  switch (view) {
    case View::kPlot:
      return plot_figure(plot);
    case View::kData:
      return data_figure(plot);
    case View::kResiduals:
      return residual_figure(plot);
  }
  return plot_figure(plot);
}

// The plot view is the live screen as it stands, console text included. Another view is drawn on a
// new screen, and the live console text is then laid over it.
Screen view_screen(View view, const PlotInfo& plot, const Screen& live, Labels labels) {
  if (view == View::kPlot) return live;
  Figure f = figure_of(view, plot);
  std::vector<Label> as_text;
  // Moved out before draw_figure(), so that the labels are not drawn as pixels as well.
  if (labels == Labels::kAsText) std::swap(as_text, f.labels);
  Screen s;
  draw_figure(f, s);
  // The labels in the text cells nearest to where they would be drawn.
  for (const Label& l : as_text) {
    const double width = static_cast<double>(l.text.size()) * kCellWidth;
    const double left = l.anchor == Label::Anchor::kLeft     ? l.at.col
                        : l.anchor == Label::Anchor::kCentre ? l.at.col - width / 2
                                                             : l.at.col - width;
    const int row = static_cast<int>(std::lround(l.at.row / kCellHeight));
    // Rounded to the nearest cell: at 8 pixels a cell, a centred label of 4 characters at column
    // 100 starts at 100 - 16 = 84, which is cell 10.5 and goes to 11.
    const int col0 = static_cast<int>(std::lround(left / kCellWidth));
    for (size_t i = 0; i < l.text.size(); ++i) {
      const int col = col0 + static_cast<int>(i);
      // Tested for each character, so a label that is partly off keeps the rest. Without the
      // column test, column 80 would land in the next row's first cell.
      if (col >= 0 && col < kTextCols && row >= 0 && row < kTextRows)
        s.text[static_cast<size_t>(row * kTextCols + col)] = l.text[i];
    }
  }
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      const char c = live.text_at(col, row);
      // A blank cell of the console leaves the label or drawing beneath it standing; other
      // characters replace a label's.
      if (c == ' ') continue;
      s.text[static_cast<size_t>(row * kTextCols + col)] = c;
      // Written to the raster as well as the text cells, so that the console text is there in
      // both.
      draw_char(s, col, row, c, kLightGrey);
    }
  }
  s.cursor_col = live.cursor_col, s.cursor_row = live.cursor_row;
  return s;
}

}  // namespace grfxdrvr
