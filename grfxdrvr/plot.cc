// SPDX-License-Identifier: MIT
#include "grfxdrvr/plot.h"

#include <array>
#include <limits>

#include "grfxdrvr/mapping.h"
#include "grfxdrvr/screen.h"
#include "grfxdrvr/truncate.h"
#include "grfxdrvr/video.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"

namespace grfxdrvr {
namespace {

// The positions are computed in x87 extended precision, as the fit's values
// are: which pixel a point lands on depends on it.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format");

constexpr int kMarkerReach = 2;  // half the side of a marker block

// The span of a range: from the origin to the far end when the range lies on
// one side of it, the whole range when it holds the origin. A span of 0 (every
// value 0, or all of them too near 0 for single precision) would give a zero
// scale and a 0/0 at the axis; a unit span draws the plot instead.
float span(double lo, double hi) {
  const float s = lo > 0    ? static_cast<float>(hi)
                  : hi >= 0 ? static_cast<float>(static_cast<long double>(hi) - lo)
                            : static_cast<float>(-lo);
  return s == 0 ? 1.0f : s;
}

double offset(double lo) { return -lo < 0 ? 0 : -lo; }  // the lower end, or 0 below it, to 0

// A plot's markers and curve pixels, gathered as the loops visit them, then drawn with one call for
// each kind (a call per marker cost more). A mark with a position of no 32-bit value is left out.
class Marks {
 public:
  const bool wanted = plot_may_show();  // placed only when something may show them (plot.h)
  void add_marker(const PlotMapping& m, double x, double y) {
    const long double p = m.column(x), q = m.row(y);
    Area a;  // kept in registers until it is whole
    if (ends(p, a.col0, a.col1) && ends(q, a.row0, a.row1) && markers_ < kMaxPoints) {
      marker_[markers_++] = a;
      if (a.col1 < 0 || a.col0 >= kWidth || a.row1 < 0 || a.row0 >= kHeight) ++outside_;
    } else {
      ++outside_;
    }
  }
  void add_sample(const PlotMapping& m, double x, double y) {
    const long double p = m.column(x), q = m.row(y);
    if (has_position(p) && has_position(q) && samples_ < kSamples)
      sample_[samples_++] = {trunc(p), trunc(q)};
  }
  void draw() const {  // the markers, then the curve over them
    blocks12({marker_.data(), markers_});
    dots13({sample_.data(), samples_});
    set_plot_outside(outside_);
  }

 private:
  // A marker's first and last pixel along one axis, p -+ 2, when both have a
  // 32-bit value. One axis at a time: fewer values live on the x87 stack.
  bool ends(long double p, int32_t& first, int32_t& last) const {
    if (!has_positions(p - kMarkerReach, p + kMarkerReach)) return false;
    first = trunc(p - kMarkerReach), last = trunc(p + kMarkerReach);
    return true;
  }
  int32_t trunc(long double v) const { return truncate_position(v, fisttp_); }
  const bool fisttp_ = has_fisttp();
  std::array<Area, kMaxPoints> marker_;  // one per point at most
  std::array<Dot, kSamples> sample_;     // one per sample
  size_t markers_ = 0, samples_ = 0;
  int32_t outside_ = 0;  // markers of which no pixel is on the raster
};

}  // namespace

void plot(const double& xmin, const double& xmax, const double& ymin, const double& ymax,
          const int32_t& n, const PointTable& x, const PointTable& y, const CurveTable& curvex,
          const CurveTable& curvey) {
  PlotMapping m;
  float xspan = span(xmin, xmax);
  m.xscale = static_cast<float>(static_cast<long double>(xspan) / kWidth);
  m.xoff = offset(xmin);
  textio::fpcheck();
  float yspan = span(ymin, ymax);
  m.yscale = static_cast<float>(-(static_cast<long double>(yspan) / kHeight));
  m.yoff = offset(ymin);
  textio::fpcheck();
  // (Failure reports name the statements of this function by line: they keep their lines.)
  float axis_row = static_cast<float>(static_cast<long double>(m.yoff) / m.yscale + kHeight);
  textio::fpcheck();
  float axis_col = static_cast<float>(static_cast<long double>(m.xoff) / m.xscale);
  textio::fpcheck();
  if (axis_row >= kHeight) axis_row = kHeight - 1;
  if (axis_col >= kWidth) axis_col = kWidth - 1;
  int32_t row = textio::trunc32(axis_row);
  int32_t col = textio::trunc32(axis_col);
  Marks marks;
  set_plot_data(m, n, x, y, curvex, curvey);
  egamode();
  hline(row);
  vline(col);
  for (int32_t i = 1; marks.wanted && i <= n; ++i) marks.add_marker(m, x(i), y(i));
  for (int32_t i = 1; marks.wanted && i <= kSamples; ++i) marks.add_sample(m, curvex(i), curvey(i));
  textio::fpcheck();
  marks.draw();
  textio::console().list(kContinuePrompt);
  textio::read_char(textio::keyboard());
  textmode();
}

}  // namespace grfxdrvr
