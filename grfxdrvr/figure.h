// SPDX-License-Identifier: MIT
// A picture of the plot as shapes: lines, the points' markers, the curve and
// text, in raster positions (fractional, column right and row down from the
// top-left of the 640 x 350 raster). Drawn onto the raster with the
// program's font and palette, or written as an SVG document in which the
// text stays text, the curve is one path and each marker one shape.
#ifndef GRFXDRVR_FIGURE_H_
#define GRFXDRVR_FIGURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "grfxdrvr/mapping.h"
#include "grfxdrvr/screen.h"

namespace grfxdrvr {

struct Position {
  double col, row;
};

// A straight line from one pixel position to another, both drawn.
struct Line {
  Position from, to;
  uint8_t colour;
};

// A line of text, its cells 8 x 14 pixels, placed by the top of its cells
// and its left end, centre or right end.
struct Label {
  enum class Anchor { kLeft, kCentre, kRight };
  Position at;
  std::string text;
  uint8_t colour = kLightGrey;
  Anchor anchor = Anchor::kLeft;
};

struct Figure {
  std::vector<Line> lines;                        // drawn first
  std::vector<Position> markers;                  // 5 x 5 pixel blocks, light red, around each
  std::vector<Position> curve;                    // light magenta, over the markers
  bool curve_as_dots = false;                     // one pixel per sample, not a line through them
  Area inside = {0, kWidth - 1, 0, kHeight - 1};  // where markers and the curve show
  std::vector<Label> labels;                      // drawn last
  PlotMapping mapping;  // user units <-> raster, for reading values off it
};

// The figure on a black raster (the text layer blank): lines and the curve's
// segments pixel by pixel, positions truncated toward zero; a marker or
// curve pixel outside `inside` is left out, a label's glyphs are drawn with
// no cell background.
//   a line (10,5)-(12,5) -> pixels (10..12, 5);  a marker at (100.5, 50) ->
//   columns 98..102 x rows 48..52
void draw_figure(const Figure& figure, Screen& screen);

// The figure as an SVG document of 640 x 480 units, the 4:3 shape of the
// screen (a raster row is 480 / 350 units high), black behind, `title` as
// its <title>.
std::string svg_document(const Figure& figure, const std::string& title);

// Escapes &, <, > and " for XML text and attributes.
//   "a<b & \"c\"" -> "a&lt;b &amp; &quot;c&quot;"
std::string xml_escaped(const std::string& text);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_FIGURE_H_
