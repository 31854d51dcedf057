// SPDX-License-Identifier: MIT
#include "grfxdrvr/video.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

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
  PlotInfo plot;
  Presenter* forced = nullptr;        // from use_presenter()
  std::unique_ptr<Presenter> chosen;  // from choose_presenter(), for one graphics period
  Presenter* active = nullptr;        // the one showing graphics mode now
};

Video& video() {
  static Video v;
  return v;
}

// What graphics mode hooks into the text run, all in one object: console
// text lands on the screen, keyboard reads wait through the presenter, and a
// failure ends the graphics period before its report.
class GraphicsHooks : public textio::DisplayHooks {
 public:
  bool console_bytes(std::string_view bytes) override {
    put_text(*video().screen, bytes);
    Presenter* active = video().active;
    return active == nullptr || active->pass_console_text();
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

void set_pixel(int32_t col, int32_t row, uint8_t colour) {
  if (col < 0 || col >= kWidth || row < 0 || row >= kHeight) return;
  video().screen->pixels[static_cast<size_t>(row) * kWidth + static_cast<size_t>(col)] = colour;
}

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
  v.screen->mode = Mode::kText;
}

void GraphicsHooks::restore() { end_graphics(); }

}  // namespace

Screen& screen() { return *video().screen; }

void set_plot_order(int32_t order) { video().plot.order = order; }

void set_plot_mapping(const PlotMapping& mapping) { video().plot.mapping = mapping; }

void use_presenter(Presenter* p) { video().forced = p; }

void reset_video() {
  Video& v = video();
  if (v.active != nullptr) take_down_hooks();
  v.active = nullptr;
  v.chosen.reset();
  v.forced = nullptr;
  v.plot = PlotInfo{};
  *v.screen = Screen{};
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
  v.screen->pixels.fill(kBlack);
  clear_text(*v.screen);
  if (v.screen->mode == Mode::kGraphics) return;
  v.screen->mode = Mode::kGraphics;
  if (v.forced != nullptr) {
    v.active = v.forced;
  } else {
    v.chosen = choose_presenter();
    v.active = v.chosen.get();
  }
  v.active->begin(*v.screen, v.plot);
  textio::set_display_hooks(&hooks());
}

void hline(const int32_t& row) {
  for (int32_t col = 1; col < kWidth; ++col) set_pixel(col, row, kYellow);
}

void vline(const int32_t& col) {
  for (int32_t row = 1; row < kHeight; ++row) set_pixel(col, row, kYellow);
}

void dot12(const int32_t& col, const int32_t& row) { set_pixel(col, row, kLightRed); }

void block12(int64_t c0, int64_t c1, int64_t r0, int64_t r1) {
  c0 = std::max<int64_t>(c0, 0);
  c1 = std::min<int64_t>(c1, kWidth - 1);
  r0 = std::max<int64_t>(r0, 0);
  r1 = std::min<int64_t>(r1, kHeight - 1);
  if (c0 > c1) return;
  for (int64_t row = r0; row <= r1; ++row) {
    uint8_t* line = &video().screen->pixels[static_cast<size_t>(row) * kWidth];
    std::fill(line + c0, line + c1 + 1, kLightRed);
  }
}

void dot13(const int32_t& col, const int32_t& row) { set_pixel(col, row, kLightMagenta); }

}  // namespace grfxdrvr
