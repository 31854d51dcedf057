// SPDX-License-Identifier: MIT
#include "grfxdrvr/figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "grfxdrvr/font.h"

namespace grfxdrvr {
namespace {

// Renders a Figure twice over, as pixels in a Screen and as SVG text, both in the order lines,
// markers, curve, labels, so that later shapes cover earlier ones. The raster side sends its
// pixels through put, which clips them one by one; the SVG side leaves clipping to a clipPath and
// stretches rows to the 4:3 shape. Both test the positions of lines, markers and the curve with
// near_enough before using them. Nothing is kept between calls.
constexpr int kMarkerReach = 2;
// Positions further off than this are not drawn: no line of the raster
// needs them, and stepping along one would take long.
constexpr double kFarthest = 1e5;
constexpr double kSvgHeight = 480;
// Columns map one to one, rows by 480 / 350, about 1.371 units.
constexpr double kSvgRow = kSvgHeight / kHeight;  // units per raster row
constexpr double kFontSize = 13;                  // a cell's 8 columns of monospace
constexpr double kBaseline = 11;                  // from the top of a cell, in rows

// Also keeps NaN and infinities from the conversion to int, and the line's error term well inside
// an int.
bool near_enough(const Position& p) {
  return std::isfinite(p.col) && std::isfinite(p.row) && std::fabs(p.col) < kFarthest &&
         std::fabs(p.row) < kFarthest;
}

// -0.5 gives 0, so a position just left of or above the raster still lands on its edge.
int pixel(double v) { return static_cast<int>(v); }  // toward zero, as the plot's positions

bool within(const Area& a, int col, int row) {
  return col >= a.col0 && col <= a.col1 && row >= a.row0 && row <= a.row1;
}

// The area may reach beyond the raster, so the second half of the test is what keeps the index
// inside pixels.
void put(Screen& s, const Area& a, int col, int row, uint8_t colour) {
  if (within(a, col, row) && col >= 0 && col < kWidth && row >= 0 && row < kHeight)
    s.pixels[static_cast<size_t>(row) * kWidth + col] = colour;
}

// Every pixel from one end to the other, each step one pixel along the
// longer axis (Bresenham's line).
void draw_line(Screen& s, const Area& a, Position from, Position to, uint8_t colour) {
  // A line with one rejected end is dropped whole, not cut, so a far curve sample removes the
  // segments on both sides of it.
  if (!near_enough(from) || !near_enough(to)) return;
  int x = pixel(from.col), y = pixel(from.row);
  const int x1 = pixel(to.col), y1 = pixel(to.row);
  const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
  const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
  // dy is negative, so one sum tracks both axes. For (0,0)-(3,9) err starts at 3 - 9 = -6; y moves
  // on each pass and x on every third, giving 10 pixels.
  int err = dx + dy;
  while (true) {
    put(s, a, x, y, colour);
    if (x == x1 && y == y1) return;
    // Taken before either update, so both tests see the same error and one pass can step
    // diagonally.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// A right anchor is the column just after the last cell: "H" at 300 starts at 292 and fills
// 292..299.
int label_left(const Label& l) {
  const int width = static_cast<int>(l.text.size()) * kCellWidth;
  const int col = pixel(l.at.col);
  switch (l.anchor) {
    case Label::Anchor::kLeft:
      return col;
    case Label::Anchor::kCentre:
      return col - width / 2;
    case Label::Anchor::kRight:
      return col - width;
  }
  return col;
}

// Labels are clipped to the raster only, not to the figure's inside area. A character without a
// glyph draws nothing but still takes up its cell.
void draw_label(Screen& s, const Label& l) {
  const Area all = {0, kWidth - 1, 0, kHeight - 1};
  const int left = label_left(l), top = pixel(l.at.row);
  for (size_t i = 0; i < l.text.size(); ++i) {
    for (int r = 0; r < kCellHeight; ++r) {
      const uint8_t bits = glyph_row(l.text[i], r);
      for (int c = 0; c < kCellWidth; ++c)
        if (bits & (0x80 >> c))
          put(s, all, left + static_cast<int>(i) * kCellWidth + c, top + r, l.colour);
    }
  }
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

std::string colour_text(uint8_t index) {
  // Exactly enough for '#', six hex digits and the closing null.
  char text[8];
  const Rgb& c = kPalette[index];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string svg_x(double col) { return number(col); }
std::string svg_y(double row) { return number(row * kSvgRow); }

}  // namespace

void draw_figure(const Figure& f, Screen& s) {
  s = Screen{};
  s.mode = Mode::kGraphics;
  s.text.fill(' ');
  const Area all = {0, kWidth - 1, 0, kHeight - 1};
  for (const Line& l : f.lines) draw_line(s, all, l.from, l.to, l.colour);
  for (const Position& m : f.markers) {
    if (!near_enough(m)) continue;
    // The reach is applied before truncating, so a block near the edge can differ in size: column
    // 1.5 spans -0.5..3.5, which gives 0..3, four columns.
    for (int col = pixel(m.col - kMarkerReach); col <= pixel(m.col + kMarkerReach); ++col)
      for (int row = pixel(m.row - kMarkerReach); row <= pixel(m.row + kMarkerReach); ++row)
        put(s, f.inside, col, row, kLightRed);
  }
  for (size_t i = 0; i < f.curve.size(); ++i) {
    const Position& p = f.curve[i];
    // The first sample has no predecessor to draw from; as a dot, it also makes a curve of one
    // sample visible.
    if (f.curve_as_dots || i == 0) {
      if (near_enough(p)) put(s, f.inside, pixel(p.col), pixel(p.row), kLightMagenta);
    } else {
      draw_line(s, f.inside, f.curve[i - 1], p, kLightMagenta);
    }
  }
  for (const Label& l : f.labels) draw_label(s, l);
}

// A single pass, so the & of an added entity is not escaped again. Apostrophes stay as they are,
// so attribute values must be in double quotes.
std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string svg_document(const Figure& f, const std::string& title) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" "
      "viewBox=\"0 0 640 480\">\n<title>" +
      xml_escaped(title) + "</title>\n<rect width=\"640\" height=\"480\" fill=\"#000000\"/>\n";
  // The markers and the curve are clipped to the area they are drawn in.
  const Area& a = f.inside;
  // Both bounds of an Area are inclusive, hence the + 1: columns 1..639 are 639 units wide.
  out += "<clipPath id=\"inside\"><rect x=\"" + svg_x(a.col0) + "\" y=\"" + svg_y(a.row0) +
         "\" width=\"" + svg_x(a.col1 - a.col0 + 1) + "\" height=\"" + svg_y(a.row1 - a.row0 + 1) +
         "\"/></clipPath>\n";
  // Square caps add half a unit at each end: pixels 10 to 12 run from 10.5 to 12.5 and are painted
  // from 10 to 13.
  out += "<g stroke-width=\"1\" stroke-linecap=\"square\">\n";
  for (const Line& l : f.lines) {
    if (!near_enough(l.from) || !near_enough(l.to)) continue;
    // Through the middle of the pixels, as the raster's line covers them.
    out += "<line x1=\"" + svg_x(pixel(l.from.col) + 0.5) + "\" y1=\"" +
           svg_y(pixel(l.from.row) + 0.5) + "\" x2=\"" + svg_x(pixel(l.to.col) + 0.5) + "\" y2=\"" +
           svg_y(pixel(l.to.row) + 0.5) + "\" stroke=\"" + colour_text(l.colour) + "\"/>\n";
  }
  out += "</g>\n<g clip-path=\"url(#inside)\">\n<g class=\"markers\" fill=\"" +
         colour_text(kLightRed) + "\">\n";
  for (const Position& m : f.markers) {
    if (!near_enough(m)) continue;
    // The centre keeps its fraction here. Row 20 gives a top of 17.5 rows, or 24.00 units, and
    // five rows are 6.86 units high.
    out += "<rect x=\"" + svg_x(m.col - 2.5) + "\" y=\"" + svg_y(m.row - 2.5) +
           "\" width=\"5\" height=\"" + svg_y(5) + "\"/>\n";
  }
  out += "</g>\n";
  std::string d;
  for (const Position& p : f.curve) {
    // The path has one M, at the first accepted sample, so the neighbours of a skipped one are
    // joined by a straight segment.
    if (!near_enough(p)) continue;
    d += (d.empty() ? "M" : " L") + svg_x(p.col) + " " + svg_y(p.row);
  }
  if (!d.empty()) {
    out += "<path class=\"curve\" fill=\"none\" stroke=\"" + colour_text(kLightMagenta) +
           "\" stroke-width=\"1.5\" d=\"" + d + "\"/>\n";
  }
  // The labels' runs of blanks are kept, as the raster shows them.
  out += "</g>\n<g font-family=\"monospace\" font-size=\"" + number(kFontSize) +
         "\" xml:space=\"preserve\" style=\"white-space: pre\">\n";
  for (const Label& l : f.labels) {
    const char* anchor = l.anchor == Label::Anchor::kLeft     ? "start"
                         : l.anchor == Label::Anchor::kCentre ? "middle"
                                                              : "end";
    // SVG places text by its baseline, while a label is placed by its top: row 200 becomes 211, or
    // y 289.37.
    out += "<text x=\"" + svg_x(l.at.col) + "\" y=\"" + svg_y(l.at.row + kBaseline) +
           "\" text-anchor=\"" + anchor + "\" fill=\"" + colour_text(l.colour) + "\">" +
           xml_escaped(l.text) + "</text>\n";
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace grfxdrvr
