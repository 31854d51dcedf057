// SPDX-License-Identifier: MIT
#include "grfxdrvr/plot.h"

#include <cmath>
#include <limits>

#include "grfxdrvr/mapping.h"
#include "grfxdrvr/screen.h"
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

// Half the side of a marker block.
constexpr int kMarkerReach = 2;

// The span of a range: from the origin to the far end when the range lies on
// one side of it, the whole range when it holds the origin. A span of 0 (every
// value 0, or all of them too near 0 for single precision) would give a zero
// scale and a 0/0 at the axis; a unit span draws the plot instead.
float span(double lo, double hi) {
  float s;
  if (lo > 0) {
    s = static_cast<float>(hi);
  } else if (hi >= 0) {
    s = static_cast<float>(static_cast<long double>(hi) - lo);
  } else {
    s = static_cast<float>(-lo);
  }
  return s == 0 ? 1.0f : s;
}

// Shifts the range so that its lower end, or the origin below it, is at 0.
double offset(double lo) {
  double o = -lo;
  return o < 0 ? 0 : o;
}

// Whether a position has a 32-bit truncation. NaN is tested apart, since a
// comparison with it would raise the invalid flag.
bool drawable(long double v) { return !std::isnan(v) && textio::fits32(v); }

void draw_marker(const PlotMapping& m, double x, double y) {
  long double p = m.column(x), q = m.row(y);
  if (!drawable(p - kMarkerReach) || !drawable(p + kMarkerReach) || !drawable(q - kMarkerReach) ||
      !drawable(q + kMarkerReach)) {
    return;
  }
  // In 64 bits: a block that ends at the top of the 32-bit range must not
  // step past it.
  // Every end fits (drawable above), so the truncations cannot fail.
  const int64_t k0 = textio::truncate_fitting(p - kMarkerReach);
  const int64_t k1 = textio::truncate_fitting(p + kMarkerReach);
  const int64_t l0 = textio::truncate_fitting(q - kMarkerReach);
  const int64_t l1 = textio::truncate_fitting(q + kMarkerReach);
  block12(k0, k1, l0, l1);
}

void draw_sample(const PlotMapping& m, double x, double y) {
  long double p = m.column(x), q = m.row(y);
  if (!drawable(p) || !drawable(q)) return;
  int32_t col = textio::truncate_fitting(p), row = textio::truncate_fitting(q);
  dot13(col, row);
}

}  // namespace

void grfxdrvr(const double& xmin, const double& xmax, const double& ymin, const double& ymax,
              const int32_t& n, const PlotTable& x, const PlotTable& y, const CurveTable& curvex,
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

  float axis_row = static_cast<float>(static_cast<long double>(m.yoff) / m.yscale + kHeight);
  textio::fpcheck();
  float axis_col = static_cast<float>(static_cast<long double>(m.xoff) / m.xscale);
  textio::fpcheck();
  if (axis_row >= kHeight) axis_row = kHeight - 1;
  if (axis_col >= kWidth) axis_col = kWidth - 1;
  int32_t row = textio::trunc32(axis_row);
  int32_t col = textio::trunc32(axis_col);

  set_plot_mapping(m);
  egamode();
  hline(row);
  vline(col);
  for (int32_t i = 1; i <= n; ++i) draw_marker(m, x(i), y(i));
  for (int32_t i = 1; i <= kCurveSamples; ++i) draw_sample(m, curvex(i), curvey(i));
  textio::fpcheck();

  textio::console().list(kContinuePrompt);
  textio::read_char(textio::keyboard());
  textmode();
}

}  // namespace grfxdrvr
