// SPDX-License-Identifier: MIT
#include "grfxdrvr/video.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "grfxdrvr/damage.h"
#include "grfxdrvr/textlayer.h"
#include "textio/display.h"
#include "textio/record.h"

namespace grfxdrvr {
namespace {

// Cursor home and erase: the cleared 80 x 25 text display on a terminal.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// The screen is zero-initialised static storage, not a heap block: a run
// that never plots then never touches (so never pages in) the 224 KB raster,
// which at start-up cost more than the rest of a short run.
Screen* blank_screen() {
  static Screen s;
  clear_text(s);
  return &s;
}

struct Video {
  Screen* screen = blank_screen();
  Damage drawn;  // on the raster since it was last black
  PlotInfo plot;
  // The raster before the period's first console text, kept only when it
  // is drawn and shown (a run that never plots never pages it in).
  std::unique_ptr<Screen> picture;
  bool picture_taken = false;
  Presenter* forced = nullptr;        // from use_presenter()
  std::unique_ptr<Presenter> chosen;  // from choose_presenter(), for one graphics period
  Presenter* active = nullptr;        // the one showing graphics mode now
  // Whether the primitives draw. Not while the graphics period's presenter
  // shows no raster (TRENDLN_DISPLAY=none, or no window or terminal could be
  // had): then no byte of the session and no failure depends on the pixels,
  // since drawing cannot fail (positions off the raster are ignored), and the
  // plot's arithmetic and its statement checks are its caller's (plot()
  // places its marks unless nothing may show them: plot_may_show()). Skipping the drawing
  // saves half of a plot's cost and every page of the raster. egamode() still
  // clears what an earlier period drew.
  bool drawing = true;
};

Video& video() {
  static Video v;
  return v;
}

bool drawing() { return video().drawing; }

// What graphics mode hooks into the text run, all in one object: console
// text lands on the screen, keyboard reads wait through the presenter, and a
// failure ends the graphics period before its report.
class GraphicsHooks : public textio::DisplayHooks {
 public:
  bool console_bytes(std::string_view bytes) override {
    Video& v = video();
    if (v.drawing && !v.picture_taken) {
      if (!v.picture) v.picture = std::make_unique<Screen>();
      *v.picture = *v.screen;
      v.picture_taken = true;
    }
    v.drawn.add(put_text(*v.screen, bytes, v.drawing ? Raster::kDrawn : Raster::kLeft));
    return v.active == nullptr || v.active->pass_console_text();
  }
  Wait keyboard_wait(int fd) override {
    Video& v = video();
    return v.active == nullptr || v.active->wait(*v.screen, fd) ? Wait::kReadable : Wait::kContinue;
  }
  void restore() override;
};

GraphicsHooks& hooks() {
  static GraphicsHooks h;
  return h;
}

// The raster and the account of what is drawn on it, taken once for a whole
// drawing call: through the screen pointer, every pixel stored (a byte, which
// may alias anything) would make the compiler load the pointer again.
struct Canvas {
  uint8_t* pixels;
  Damage& drawn;

  uint8_t* row(int32_t r) const { return pixels + static_cast<size_t>(r) * kWidth; }
  void set(int32_t col, int32_t r, uint8_t colour) const {
    if (col < 0 || col >= kWidth || r < 0 || r >= kHeight) return;
    row(r)[col] = colour;
    drawn.add(r, col, col);
  }
};

Canvas canvas() {
  Video& v = video();
  return {v.screen->pixels.data(), v.drawn};
}

void set_pixel(int32_t col, int32_t row, uint8_t colour) {
  if (drawing()) canvas().set(col, row, colour);
}

// A marker's row of a few pixels as two overlapping 4-byte stores: memset,
// called for so few bytes, costs several times the stores.
void fill_run(uint8_t* p, int32_t n, uint8_t colour) {
  if (n >= 4 && n <= 8) {
    const uint32_t four = colour * 0x01010101u;
    std::memcpy(p, &four, sizeof four);
    std::memcpy(p + n - 4, &four, sizeof four);
  } else {
    std::memset(p, colour, static_cast<size_t>(n));
  }
}

// The side of a point's marker, the block drawn most.
constexpr int32_t kMarkerSide = 5;

void take_down_hooks() {
  if (textio::display_hooks() == &hooks()) textio::set_display_hooks(nullptr);
}

// Ends the graphics period: the presenter gives the screen back.
void end_graphics() {
  Video& v = video();
  if (v.screen->mode != Mode::kGraphics) return;
  if (v.active != nullptr) v.active->end();
  take_down_hooks();
  v.active = nullptr;
  v.chosen.reset();
  v.drawing = true;
  v.screen->mode = Mode::kText;
  // The fit's figures and the data belong to the plot just ended.
  const int order = v.plot.order;
  const PlotMapping mapping = v.plot.mapping;
  v.plot = PlotInfo{};
  v.plot.order = order, v.plot.mapping = mapping;
}

void GraphicsHooks::restore() { end_graphics(); }

}  // namespace

const Screen& screen() { return *video().screen; }

void set_plot_order(int32_t order) { video().plot.order = order; }

void set_plot_mapping(const PlotMapping& mapping) { video().plot.mapping = mapping; }

void set_plot_data(const PlotMapping& mapping, int32_t n, const PointTable& x, const PointTable& y,
                   const CurveTable& curvex, const CurveTable& curvey) {
  PlotInfo& p = video().plot;
  p.mapping = mapping;
  p.n = n;
  p.x = x.data(), p.y = y.data();
  p.curvex = curvex.data(), p.curvey = curvey.data();
  p.outside = 0;
}

void set_plot_fit(const PointTable* calculated, double r2, double rms) {
  PlotInfo& p = video().plot;
  p.calculated = calculated == nullptr ? nullptr : calculated->data();
  p.r2 = r2, p.rms = rms;
}

void set_plot_outside(int32_t points) {
  Video& v = video();
  v.plot.outside = points;
  if (v.active != nullptr) v.active->placed(v.plot);
}

const PlotInfo& plot_info() { return video().plot; }

const Screen& picture() {
  const Video& v = video();
  return v.picture_taken ? *v.picture : *v.screen;
}

void use_presenter(Presenter* p) { video().forced = p; }

bool plot_may_show() {
  const Video& v = video();
  return v.forced != nullptr || v.active != nullptr || !chosen_presenter_shows_nothing();
}

void reset_video() {
  Video& v = video();
  if (v.active != nullptr) take_down_hooks();
  v.active = nullptr;
  v.chosen.reset();
  v.forced = nullptr;
  v.drawing = true;
  v.plot = PlotInfo{};
  // The picture's block stays for the next run, which takes a picture
  // whole before it is read: a run that plots then allocates, faults in
  // and frees no 224 KB block. The screen is made again where it stands,
  // not copied from a temporary one.
  v.picture_taken = false;
  std::construct_at(v.screen);
  v.drawn.forget();
  clear_text(*v.screen);
}

void textmode() {
  Video& v = video();
  end_graphics();
  clear_text(*v.screen);
  textio::console().control(kClearScreen);
}

void egamode() {
  Video& v = video();
  v.drawn.clear(v.screen->pixels);
  clear_text(*v.screen);
  v.picture_taken = false;
  if (v.screen->mode == Mode::kGraphics) return;
  v.screen->mode = Mode::kGraphics;
  if (v.forced != nullptr) {
    v.active = v.forced;
  } else {
    v.chosen = choose_presenter();
    v.active = v.chosen.get();
  }
  v.active->begin(*v.screen, v.plot);
  v.drawing = v.active->shows_raster();
  textio::set_display_hooks(&hooks());
}

void hline(const int32_t& row) {
  if (!drawing() || row < 0 || row >= kHeight) return;
  const Canvas c = canvas();
  std::memset(c.row(row) + 1, kYellow, kWidth - 1);
  c.drawn.add(row, 1, kWidth - 1);
}

void vline(const int32_t& col) {
  if (!drawing() || col < 0 || col >= kWidth) return;
  const Canvas c = canvas();
  for (int32_t row = 1; row < kHeight; ++row) {
    c.row(row)[col] = kYellow;
    c.drawn.add(row, col, col);
  }
}

void dot12(const int32_t& col, const int32_t& row) { set_pixel(col, row, kLightRed); }

void blocks12(std::span<const Area> areas) {
  if (!drawing()) return;
  const Canvas c = canvas();
  for (const Area& a : areas) {
    const int32_t c0 = std::max(a.col0, 0), c1 = std::min(a.col1, kWidth - 1);
    const int32_t r0 = std::max(a.row0, 0), r1 = std::min(a.row1, kHeight - 1);
    if (c0 > c1) continue;
    if (c1 - c0 == kMarkerSide - 1 && r1 - r0 == kMarkerSide - 1) {
      // A whole marker, the common block: with its size known, each row is
      // two fixed stores, and the row's chunks are worked out once.
      for (int32_t i = 0; i < kMarkerSide; ++i) {
        std::memset(c.row(r0 + i) + c0, kLightRed, kMarkerSide);
        c.drawn.add(r0 + i, c0, c0 + kMarkerSide - 1);
      }
      continue;
    }
    for (int32_t row = r0; row <= r1; ++row) fill_run(c.row(row) + c0, c1 - c0 + 1, kLightRed);
    c.drawn.add(Area{c0, c1, r0, r1});
  }
}

void dot13(const int32_t& col, const int32_t& row) { set_pixel(col, row, kLightMagenta); }

void dots13(std::span<const Dot> dots) {
  if (!drawing()) return;
  const Canvas c = canvas();
  for (const Dot& d : dots) c.set(d.col, d.row, kLightMagenta);
}

}  // namespace grfxdrvr
