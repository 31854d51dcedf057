// SPDX-License-Identifier: MIT
// The plot's mapping between the user's units and raster positions, and back.
//
// Forward, as the plot draws (positions are then truncated toward zero):
//   column = (x + xoff) / xscale        row = (y + yoff) / yscale + 350
// with xscale and yscale in user units per pixel (yscale negative) and the
// offsets shifting the drawn area's lower end, or the origin, to 0. Back, for
// reading values off the picture at a (fractional) raster position:
//   x = column * xscale - xoff          y = (row - 350) * yscale - yoff
//   xscale 1/64, xoff 5: column 320 -> x 0;  yscale -0.2, yoff 35: row 175 -> y 0
#ifndef GRFXDRVR_MAPPING_H_
#define GRFXDRVR_MAPPING_H_

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

struct PlotMapping {
  float xscale = 1, yscale = -1;  // user units per pixel; yscale < 0
  double xoff = 0, yoff = 0;

  long double column(double x) const { return (static_cast<long double>(x) + xoff) / xscale; }
  long double row(double y) const {
    return (static_cast<long double>(y) + yoff) / yscale + kHeight;
  }
  double x_at(double col) const { return col * xscale - xoff; }
  double y_at(double row) const { return (row - kHeight) * yscale - yoff; }
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_MAPPING_H_
