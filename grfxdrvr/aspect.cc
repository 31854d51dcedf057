// SPDX-License-Identifier: MIT
#include "grfxdrvr/aspect.h"

#include <algorithm>

namespace grfxdrvr {

Rect letterbox(int w, int h) {
  if (w < 1 || h < 1) return {0, 0, 0, 0};
  // Whichever side limits the picture keeps its full length; the other is
  // cut to the shape, rounded down so that the picture never spills over.
  int pw = w, ph = w * kAspectHeight / kAspectWidth;
  if (ph > h) {
    ph = h;
    pw = h * kAspectWidth / kAspectHeight;
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

int sharp_factor(int dest, int source) { return std::max(1, (dest + source - 1) / source); }

Rect initial_window(int usable_w, int usable_h, double fill) {
  constexpr int kBaseW = 640, kBaseH = 480;
  const int k = std::max(1, std::min(static_cast<int>(usable_w * fill) / kBaseW,
                                     static_cast<int>(usable_h * fill) / kBaseH));
  return {0, 0, kBaseW * k, kBaseH * k};
}

Rect terminal_picture(int cols, int rows, int cell_w, int cell_h) {
  const Rect px = letterbox(cols * cell_w, rows * cell_h);
  // Whole rows lose up to a cell of the height; the columns are then matched
  // to the rows, so that the cells hold the shape as nearly as they can (the
  // terminal stretches the picture to them).
  const int h = std::max(1, px.h / cell_h);
  const long w_num = long{h} * cell_h * kAspectWidth, w_den = long{kAspectHeight} * cell_w;
  const int w = static_cast<int>((2 * w_num + w_den) / (2 * w_den));
  return {0, 0, std::clamp(w, 1, cols), h};
}

Rect sixel_picture(int cols, int rows, int cell_w, int cell_h) {
  const Rect px = letterbox(cols * cell_w, std::max(1, rows - 1) * cell_h);
  return {0, 0, std::max(1, px.w), std::max(1, px.h)};
}

Rect within(const Rect& r, int max_w, int max_h) {
  if (r.w <= max_w && r.h <= max_h) return r;
  const int w = std::max(1, std::min(max_w, max_h * kAspectWidth / kAspectHeight));
  return {r.x, r.y, w, std::max(1, w * kAspectHeight / kAspectWidth)};
}

}  // namespace grfxdrvr
