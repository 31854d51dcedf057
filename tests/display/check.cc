// SPDX-License-Identifier: MIT
// Checks pictures of the display tests' plot: the fit of order 1 through the
// eleven points (x, 7x), x = -5..5, whose x and calculated y ranges are -5..5
// and -35..35. The axes then cross at the centre of the raster (row 175,
// column 320), a point (x, y) lies at column (x + 5) * 64, row
// 350 - (y + 35) * 5, and the curve runs through all the markers.
//
//   display_check picture TRENDLN.PNG W H
//                                       a saved picture: W x H, scaled as the
//                                       window shows it, its texts, no prompt
//   display_check data-picture FILE.png a saved picture of the data view:
//                                       its title, the markers where the
//                                       view puts them, no prompt
//   display_check window SHOT.xwd       a screenshot of the window (xwd -id):
//                                       the picture letterboxed and scaled
//   display_check same A.xwd B.xwd      two screenshots with the same pixels
//   display_check text-screen SHOT.xwd  a terminal showing text, no picture
//   display_check terminal-picture SHOT.xwd [plot]
//                                       a terminal showing the picture: 4:3,
//                                       filling it, from the top-left; with
//                                       "plot", also the plot in it
//   display_check terminal PANE COLS ROWS
//                                       a terminal of COLS x ROWS cells as
//                                       `tmux capture-pane -p -e` shows it:
//                                       half blocks in the ANSI colours
// Exit status 0 when the picture is right; what is wrong goes to stderr.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "grfxdrvr/aspect.h"
#include "grfxdrvr/figure.h"
#include "grfxdrvr/plot.h"
#include "grfxdrvr/png.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"
#include "grfxdrvr/termimage.h"
#include "grfxdrvr/views.h"

namespace {

using grfxdrvr::kHeight;
using grfxdrvr::kPalette;
using grfxdrvr::kWidth;
using grfxdrvr::Rgb;

constexpr int kFirstX = -5, kLastX = 5, kSlope = 7;

int column_of(double x) { return static_cast<int>((x + 5) * 64); }
int row_of(double y) { return static_cast<int>(350 - (y + 35) * 5); }

struct Image {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

int failures = 0;

void fail(const std::string& what) {
  std::cerr << "wrong: " << what << "\n";
  ++failures;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The colours of the picture, by their palette indices.
enum Colour { kBlack = 0, kGrey = 7, kRed = 12, kMagenta = 13, kYellow = 14, kOther = -1 };
const Colour kColours[] = {kGrey, kRed, kMagenta, kYellow};

// A scaled picture blends a thin line with the black around it: the colour
// whose darkened shade is nearest, or black when the pixel is dark.
Colour shade(const Rgb& c) {
  if (std::max({c.r, c.g, c.b}) < 40) return kBlack;
  Colour best = kOther;
  double best_distance = 1e9;
  for (Colour k : kColours) {
    const Rgb& p = kPalette[k];
    const double dot = c.r * p.r + c.g * p.g + c.b * p.b;
    const double norm = p.r * p.r + p.g * p.g + p.b * p.b;
    const double a = std::min(1.0, dot / norm);
    const double d = std::hypot(c.r - a * p.r, c.g - a * p.g, c.b - a * p.b);
    if (a >= 0.3 && d < best_distance) best = k, best_distance = d;
  }
  return best_distance < 60 ? best : kOther;
}

// An XWD file of a true-colour window, as xwd writes it.
bool read_xwd(const std::string& bytes, Image* img) {
  auto card32 = [&](size_t at) -> uint32_t {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  };
  constexpr size_t kFields = 25, kColourSize = 12;
  if (bytes.size() < kFields * 4) return false;
  const uint32_t header = card32(0), format = card32(8), width = card32(16), height = card32(20),
                 byte_order = card32(28), bits = card32(44), line = card32(48),
                 red_mask = card32(56), green_mask = card32(60), blue_mask = card32(64),
                 colours = card32(76);
  if (format != 2 || (bits != 32 && bits != 24)) return false;  // ZPixmap, true colour
  const size_t data = header + colours * kColourSize;
  if (bytes.size() < data + static_cast<size_t>(line) * height) return false;
  auto channel = [](uint32_t v, uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return static_cast<uint8_t>((v >> shift) & mask);
  };
  img->w = static_cast<int>(width), img->h = static_cast<int>(height);
  img->px.resize(static_cast<size_t>(width) * height);
  const size_t step = bits / 8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + data + y * line + x * step;
      uint32_t v = 0;
      for (size_t k = 0; k < step; ++k) {
        v |= byte_order == 0 ? uint32_t{p[k]} << (8 * k) : uint32_t{p[k]} << (8 * (step - 1 - k));
      }
      img->px[static_cast<size_t>(y) * width + x] = {channel(v, red_mask), channel(v, green_mask),
                                                     channel(v, blue_mask)};
    }
  }
  return true;
}

// The plot scaled into `img`, in its 4:3 shape, letterboxed in black; at
// least min_w pixels wide; with the prompt over it unless `saved`.
bool check_scaled(const Image& img, int min_w = 640, bool saved = false) {
  const grfxdrvr::Rect pic = grfxdrvr::letterbox(img.w, img.h);
  if (pic.w < min_w) fail("the picture is smaller than " + std::to_string(min_w) + " wide");
  // Where a raster position shows in the window.
  auto wx = [&](double col) { return pic.x + static_cast<int>((col + 0.5) * pic.w / kWidth); };
  auto wy = [&](double row) { return pic.y + static_cast<int>((row + 0.5) * pic.h / kHeight); };
  // Whether `want` shows within `reach` window pixels of raster (col, row).
  auto near = [&](double col, double row, int reach, Colour want) {
    for (int y = wy(row) - reach; y <= wy(row) + reach; ++y)
      for (int x = wx(col) - reach; x <= wx(col) + reach; ++x)
        if (x >= 0 && y >= 0 && x < img.w && y < img.h && shade(img.at(x, y)) == want) return true;
    return false;
  };
  auto where = [](double col, double row) {
    return " near raster " + std::to_string(static_cast<int>(col)) + "," +
           std::to_string(static_cast<int>(row));
  };
  for (int col : {100, 200, 420, 500, 600})
    if (!near(col, 175, 2, kYellow)) fail("x axis" + where(col, 175));
  for (int row : {30, 100, 250, 330})
    if (!near(320, row, 2, kYellow)) fail("y axis" + where(320, row));
  for (int x = kFirstX + 1; x < kLastX; ++x)
    if (!near(column_of(x), row_of(kSlope * x), 2, kRed))
      fail("marker of x = " + std::to_string(x));
  for (int col : {40, 150, 350, 550}) {
    const int row = static_cast<int>(350 - (kSlope * (col / 64.0 - 5) + 35) * 5);
    if (!near(col, row, 3, kMagenta)) fail("curve" + where(col, row));
  }
  if (near(40, 20, 3, kGrey) == saved) fail("the prompt" + where(40, 20));
  for (auto [col, row] : {std::pair{600, 300}, {100, 60}, {500, 250}})
    if (shade(img.at(wx(col), wy(row))) != kBlack) fail("not black" + where(col, row));
  // The bars beside or above the picture.
  for (int y = 0; y < img.h; y += 7) {
    for (int x = 0; x < img.w; x += 7) {
      const bool inside = x >= pic.x && x < pic.x + pic.w && y >= pic.y && y < pic.y + pic.h;
      if (!inside && shade(img.at(x, y)) != kBlack) {
        fail("the letterbox is not black at " + std::to_string(x) + "," + std::to_string(y));
        return false;
      }
    }
  }
  return failures == 0;
}

bool check_window(const char* path) {
  Image img;
  if (!read_xwd(read_file(path), &img)) {
    fail(std::string(path) + " is no true-colour XWD image");
    return false;
  }
  return check_scaled(img);
}

// Two screenshots of the window with the same pixels.
bool check_same(const char* a_path, const char* b_path) {
  Image a, b;
  if (!read_xwd(read_file(a_path), &a) || !read_xwd(read_file(b_path), &b)) {
    fail("no true-colour XWD images");
    return false;
  }
  if (a.w != b.w || a.h != b.h) {
    fail("the sizes differ");
    return false;
  }
  for (size_t i = 0; i < a.px.size(); ++i) {
    const Rgb &p = a.px[i], &q = b.px[i];
    if (p.r != q.r || p.g != q.g || p.b != q.b) {
      fail("pixel " + std::to_string(i % a.w) + "," + std::to_string(i / a.w) + " differs");
      return false;
    }
  }
  return true;
}

bool near_colour(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
}

// The pixels of `img` near colour `c`, the one-pixel frame aside (xterm
// draws a border there): how many, and their extent.
struct Extent {
  int count = 0;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Extent extent_of(const Image& img, const Rgb& c, bool near) {
  Extent e;
  e.x0 = img.w, e.y0 = img.h;
  for (int y = 1; y + 1 < img.h; ++y) {
    for (int x = 1; x + 1 < img.w; ++x) {
      if (near_colour(img.at(x, y), c) != near) continue;
      ++e.count;
      e.x0 = std::min(e.x0, x), e.y0 = std::min(e.y0, y);
      e.x1 = std::max(e.x1, x), e.y1 = std::max(e.y1, y);
    }
  }
  return e;
}

// The rows and columns where most pixels are near colour `c`: the extent of
// a picture without the text beside or below it (the line of the keys, in
// the terminal's foreground, which may be the picture's black).
Extent bulk_of(const Image& img, const Rgb& c) {
  std::vector<int> rows(img.h), cols(img.w);
  for (int y = 1; y + 1 < img.h; ++y) {
    for (int x = 1; x + 1 < img.w; ++x) {
      if (!near_colour(img.at(x, y), c)) continue;
      ++rows[y], ++cols[x];
    }
  }
  const int most_in_row = *std::max_element(rows.begin(), rows.end());
  const int most_in_col = *std::max_element(cols.begin(), cols.end());
  Extent e;
  e.x0 = img.w, e.y0 = img.h;
  for (int y = 0; y < img.h; ++y) {
    if (rows[y] * 2 < most_in_row || most_in_row == 0) continue;
    e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
  }
  for (int x = 0; x < img.w; ++x) {
    if (cols[x] * 2 < most_in_col || most_in_col == 0) continue;
    e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
  }
  for (int y = e.y0; y <= e.y1; ++y)
    for (int x = e.x0; x <= e.x1; ++x) e.count += near_colour(img.at(x, y), c);
  return e;
}

// The commonest colour of the window's top-left quarter, in steps of 16.
Rgb commonest_top_left(const Image& img) {
  std::map<int, int> counts;
  for (int y = 1; y < img.h / 2; ++y) {
    for (int x = 1; x < img.w / 2; ++x) {
      const Rgb& c = img.at(x, y);
      ++counts[(c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)];
    }
  }
  int best = 0, most = -1;
  for (auto [key, n] : counts)
    if (n > most) best = key, most = n;
  return {static_cast<uint8_t>((best >> 8) * 16 + 8),
          static_cast<uint8_t>((best >> 4 & 15) * 16 + 8),
          static_cast<uint8_t>((best & 15) * 16 + 8)};
}

// A terminal's text screen: some text, no picture.
bool check_text_screen(const char* path) {
  Image img;
  if (!read_xwd(read_file(path), &img)) {
    fail(std::string(path) + " is no true-colour XWD image");
    return false;
  }
  // The terminals are wider than 4:3, so the top-right corner is background.
  const Extent text = extent_of(img, img.at(img.w - 3, 3), false);
  if (text.count == 0) fail("no text");
  if (text.count > img.w * img.h / 5) fail("a picture on the text screen");
  return failures == 0;
}

// A terminal showing the plot: the picture, from the top-left, has the 4:3
// shape, fills most of the terminal's width or height and covers its extent;
// with `content`, it shows the plot (where the terminal's colours can be
// read back). The picture's extent is that of its black, whatever colour it
// reads back as: the commonest colour where the picture must be.
bool check_terminal_picture(const char* path, bool content) {
  Image img;
  if (!read_xwd(read_file(path), &img)) {
    fail(std::string(path) + " is no true-colour XWD image");
    return false;
  }
  const Extent f = bulk_of(img, commonest_top_left(img));
  if (f.x1 < 0) {
    fail("no picture");
    return false;
  }
  const int w = f.x1 - f.x0 + 1, h = f.y1 - f.y0 + 1;
  const std::string extent = std::to_string(w) + " x " + std::to_string(h) + " at " +
                             std::to_string(f.x0) + "," + std::to_string(f.y0) + " in " +
                             std::to_string(img.w) + " x " + std::to_string(img.h);
  if (std::abs(3.0 * w / (4.0 * h) - 1) > 0.02) fail("not 4:3: " + extent);
  if (w < 0.85 * img.w && h < 0.85 * img.h) fail("does not fill the terminal: " + extent);
  if (f.x0 > 4 || f.y0 > 4) fail("not at the top-left: " + extent);
  if (f.count < 0.8 * w * h) fail("the extent is not one picture: " + extent);
  if (failures > 0 || !content) return failures == 0;
  Image crop;
  crop.w = w, crop.h = h;
  for (int y = f.y0; y <= f.y1; ++y)
    for (int x = f.x0; x <= f.x1; ++x) crop.px.push_back(img.at(x, y));
  return check_scaled(crop, 0);
}

// The plot's data as the program hands it to the views: the points, the
// fit's values (exact), its samples.
struct PlotData {
  std::vector<double> x, y, curvex, curvey;
  grfxdrvr::PlotInfo info;
  PlotData() {
    for (int v = kFirstX; v <= kLastX; ++v) x.push_back(v), y.push_back(kSlope * v);
    for (int i = 0; i < grfxdrvr::kSamples; ++i) {
      curvex.push_back(kFirstX + i * (kLastX - kFirstX) / 500.0);
      curvey.push_back(kSlope * curvex.back());
    }
    info.order = 1;
    info.n = static_cast<int32_t>(x.size());
    info.x = x.data(), info.y = y.data(), info.calculated = y.data();
    info.curvex = curvex.data(), info.curvey = curvey.data();
    info.r2 = 1, info.rms = 0;
  }
};

// A saved picture of the data view: its title, and every marker where the
// view puts it.
bool check_data_picture(const char* path) {
  const std::string bytes = read_file(path);
  Image img;
  if (!grfxdrvr::decode_png(bytes, &img.px, &img.w, &img.h)) {
    fail(std::string(path) + " is no PNG image");
    return false;
  }
  bool titled = false;
  for (const grfxdrvr::PngText& t : grfxdrvr::png_texts(bytes))
    titled = titled || (t.key == "Title" && t.text == "trendln - order 1 fit - data view");
  if (!titled) fail("no Title text naming the data view");
  const PlotData data;
  const grfxdrvr::Figure f = grfxdrvr::data_figure(data.info);
  for (const grfxdrvr::Position& m : f.markers) {
    // Near the marker's corners, one of them clear of the curve through it.
    bool red = false;
    for (double dx : {-1.5, 1.5}) {
      for (double dy : {-1.5, 1.5}) {
        const int x = static_cast<int>((m.col + dx + 0.5) * img.w / kWidth);
        const int y = static_cast<int>((m.row + dy + 0.5) * img.h / kHeight);
        red = red || shade(img.at(x, y)) == kRed;
      }
    }
    if (!red) fail("no marker at raster " + std::to_string(m.col));
  }
  if (shade(img.at(img.w / 2, 20)) == kGrey) fail("the prompt in a saved picture");
  return failures == 0;
}

// A saved picture: the plot at exactly w x h, and its title naming the order.
bool check_picture(const char* path, int w, int h) {
  const std::string bytes = read_file(path);
  Image img;
  if (!grfxdrvr::decode_png(bytes, &img.px, &img.w, &img.h)) {
    fail(std::string(path) + " is no PNG image");
    return false;
  }
  if (img.w != w || img.h != h) {
    fail("size " + std::to_string(img.w) + " x " + std::to_string(img.h));
    return false;
  }
  bool titled = false, dated = false;
  for (const grfxdrvr::PngText& t : grfxdrvr::png_texts(bytes)) {
    titled = titled || (t.key == "Title" && t.text == "trendln - order 1 fit");
    dated = dated || (t.key == "Creation Time" && t.text.size() == 20);
  }
  if (!titled) fail("no Title text naming the order");
  if (!dated) fail("no Creation Time text");
  return check_scaled(img, 640, true);
}

// A terminal cell: its text and the SGR colour numbers (fg 30..37, 90..97;
// bg 40..47, 100..107), 39 and 49 for the defaults.
struct Cell {
  std::string text = " ";
  int fg = 39, bg = 49;
};

std::vector<std::vector<Cell>> read_pane(const std::string& bytes) {
  std::vector<std::vector<Cell>> rows(1);
  int fg = 39, bg = 49;
  for (size_t i = 0; i < bytes.size();) {
    const char ch = bytes[i];
    if (ch == '\n') {
      rows.emplace_back();
      ++i;
    } else if (ch == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      const size_t end = bytes.find_first_of("ABCDEFGHJKlhmsu", i + 2);
      if (end == std::string::npos) break;
      if (bytes[end] == 'm') {
        std::stringstream params(bytes.substr(i + 2, end - i - 2));
        std::string item;
        if (end == i + 2) fg = 39, bg = 49;
        while (std::getline(params, item, ';')) {
          const int n = item.empty() ? 0 : std::stoi(item);
          if (n == 0) fg = 39, bg = 49;
          if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97) || n == 39) fg = n;
          if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107) || n == 49) bg = n;
        }
      }
      i = end + 1;
    } else {
      const size_t len = (static_cast<uint8_t>(ch) & 0xe0) == 0xc0   ? 2
                         : (static_cast<uint8_t>(ch) & 0xf0) == 0xe0 ? 3
                         : (static_cast<uint8_t>(ch) & 0xf8) == 0xf0 ? 4
                                                                     : 1;
      rows.back().push_back({bytes.substr(i, len), fg, bg});
      i += len;
    }
  }
  return rows;
}

// The SGR foreground of a palette colour (the background is 10 more).
int sgr(uint8_t index) {
  const int ansi = grfxdrvr::ansi_colour(index);
  return ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}

bool check_terminal(const char* path, int cols, int rows) {
  const std::string kUpper = "\xe2\x96\x80";
  const auto pane = read_pane(read_file(path));
  // The last row is the line of the keys.
  const grfxdrvr::Rect box = grfxdrvr::terminal_picture(cols, rows - 1, 1, 2);
  // The half of cell (col, row) that shows raster (x, y): its SGR colour.
  auto half = [&](double x, double y) {
    const int col = static_cast<int>(x * box.w / kWidth);
    const int h = static_cast<int>(y * 2 * box.h / kHeight);
    if (h / 2 >= static_cast<int>(pane.size()) || col >= static_cast<int>(pane[h / 2].size()))
      return -1;
    const Cell& c = pane[h / 2][col];
    if (c.text != kUpper) return -1;
    return h % 2 == 0 ? c.fg : c.bg - 10;
  };
  auto where = [](double x, double y) {
    return " at raster " + std::to_string(static_cast<int>(x)) + "," +
           std::to_string(static_cast<int>(y));
  };
  const int yellow = sgr(grfxdrvr::kYellow), red = sgr(grfxdrvr::kLightRed),
            magenta = sgr(grfxdrvr::kLightMagenta), black = sgr(grfxdrvr::kBlack);
  auto axis_or_over = [&](int c) { return c == yellow || c == red || c == magenta; };
  for (int x = 0; x < kWidth; x += 5)
    if (!axis_or_over(half(x, 175))) fail("x axis" + where(x, 175));
  for (int y = 30; y < kHeight; y += 5)  // below the prompt's row
    if (!axis_or_over(half(320, y))) fail("y axis" + where(320, y));
  for (int x = kFirstX + 1; x < kLastX; ++x) {
    const int c = half(column_of(x), row_of(kSlope * x));
    if (c != red && c != magenta) fail("marker of x = " + std::to_string(x));
  }
  for (int col : {40, 150, 350, 550}) {
    const int row = static_cast<int>(350 - (kSlope * (col / 64.0 - 5) + 35) * 5);
    if (half(col, row) != magenta) fail("curve" + where(col, row));
  }
  for (auto [x, y] : {std::pair{600, 300}, {100, 60}, {500, 250}})
    if (half(x, y) != black) fail("not black" + where(x, y));
  // The prompt as characters in light grey on the second row.
  std::string prompt;
  for (int col = 0; col < 20 && col < static_cast<int>(pane[1].size()); ++col) {
    prompt += pane[1][col].text;
    if (pane[1][col].fg != sgr(grfxdrvr::kLightGrey)) fail("the prompt's colour");
  }
  if (prompt != "HIT <CR> TO CONTINUE") fail("the prompt reads '" + prompt + "'");
  // Nothing beside the 4:3 picture.
  for (int row = 0; row < rows && row < static_cast<int>(pane.size()); ++row)
    for (int col = box.w; col < static_cast<int>(pane[row].size()); ++col)
      if (pane[row][col].text != " ")
        fail("a cell beside the picture at row " + std::to_string(row));
  return failures == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[1] : "";
  if (mode == "picture" && argc == 5)
    return check_picture(argv[2], std::stoi(argv[3]), std::stoi(argv[4])) ? 0 : 1;
  if (mode == "window" && argc == 3) return check_window(argv[2]) ? 0 : 1;
  if (mode == "data-picture" && argc == 3) return check_data_picture(argv[2]) ? 0 : 1;
  if (mode == "text-screen" && argc == 3) return check_text_screen(argv[2]) ? 0 : 1;
  if (mode == "terminal-picture" && (argc == 3 || argc == 4))
    return check_terminal_picture(argv[2], argc == 4 && std::string(argv[3]) == "plot") ? 0 : 1;
  if (mode == "same" && argc == 4) return check_same(argv[2], argv[3]) ? 0 : 1;
  if (argc == 5 && std::string(argv[1]) == "terminal")
    return check_terminal(argv[2], std::stoi(argv[3]), std::stoi(argv[4])) ? 0 : 1;
  std::cerr << "usage: display_check picture FILE.png W H | data-picture FILE.png"
               " | window FILE.xwd"
               " | same A.xwd B.xwd | text-screen SHOT.xwd"
               " | terminal-picture SHOT.xwd [plot]"
               " | terminal PANE COLS ROWS\n";
  return 2;
}
