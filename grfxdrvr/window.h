// SPDX-License-Identifier: MIT
// The plot in a window on the graphical desktop (X11 or Wayland), through
// SDL2. The library is loaded with dlopen at the first plot and kept for the
// run, so a run without a plot never loads it and a machine without it still
// runs (the window cannot be opened, and the next presenter is taken). Only
// SDL2's headers are used at build time, for its types.
//
// The window shows the raster in its 4:3 shape, letterboxed in black, scaled
// sharply (aspect.h). While the program waits for a line it stays responsive:
// Enter or Escape in the window, or closing it, continues as a line would
// (and no line of the standard input is taken). While the pointer is over the
// picture the title shows its x and y in the user's units, from the plot's
// own mapping (or the view's); nothing is drawn into the raster. Otherwise
// the title names the view shown and the keys: P the plot, D the data view,
// R the residuals (views.h), and it tells how many points the plot leaves
// out. TRENDLN_PLOT=data opens the window on the data view. The key S saves
// the view shown (without the console text) at the 4:3 shape, as the window
// shows it, to TRENDLN.PNG in the current folder, or TRENDLN-2.PNG and so on
// when that exists (never overwriting); V saves it as an SVG picture,
// TRENDLN.SVG and so on; the title says so for a few seconds.
#ifndef GRFXDRVR_WINDOW_H_
#define GRFXDRVR_WINDOW_H_

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "grfxdrvr/png.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"
#include "grfxdrvr/views.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace grfxdrvr {

// The shared library opened for the window.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The size of a saved picture: the 4:3 shape at twice the raster's width.
constexpr int kSavedWidth = 1280, kSavedHeight = 960;

// The window's title.
//   2 -> "trendln - order 2 fit"
std::string window_title(int order);
// The title while no pointer is over the picture: the view and its keys.
//   kPlot, order 2, no point outside
//     -> "trendln - order 2 fit - plot - D data  R residuals  S PNG  V SVG"
std::string view_title(View view, const PlotInfo& plot);
// The title while the pointer is over raster position (col, row), fractional:
// the x and y there, each with as many decimals as tell one pixel from the
// next (one more than the scale's first significant digit needs).
//   order 4, x 1987.3 (scale 3.2), y 351.25 (scale 0.5)
//     -> "trendln - order 4 fit - x 1987.3  y 351.25"
std::string pointer_title(int order, const PlotMapping& mapping, double col, double row);
// A value shown with the decimals that its scale (units per pixel) asks for:
//   1987.34, 3.2 -> "1987.3"   -0.0729, 0.2 -> "-0.07"   -0.0001, 0.2 -> "0.00"
//   5, 250 -> "5"   values of 1e10 and more, or scales below 1e-11: 6 digits, "1.5e+12"
std::string coordinate_text(double value, float scale);
// The text chunks of a saved picture: its title (with the order, and the
// view unless it is the plot), the program, and the time of the save (UTC,
// ISO 8601).
//   2, 0 -> {Title "trendln - order 2 fit", Software "trendln",
//            Creation Time "1970-01-01T00:00:00Z"}
//   2, 0, kData -> Title "trendln - order 2 fit - data view", ...
std::vector<PngText> picture_texts(int order, std::time_t when, View view = View::kPlot);
// A saved picture's title.   2, kResiduals -> "trendln - order 2 fit - residuals"
std::string picture_title(int order, View view);

// Saves `view` of the plot into `folder` ("" the current one) under the
// first free name: as PNG (the raster at the 4:3 shape of kSavedWidth x
// kSavedHeight, from `picture`, the plot's raster without console text, for
// the plot) or as SVG. The name taken, or why nothing was saved, for the
// title or the line under a picture: "saved TRENDLN.PNG",
// "picture not saved: Permission denied".
enum class Format { kPng, kSvg };
std::string save_view(View view, const PlotInfo& plot, const Screen& picture, Format format,
                      const std::string& folder = "");

// The raster enlarged fx times across and fy times down, each pixel repeated
// as a block, as 0xAARRGGBB words row by row (640 fx x 350 fy of them).
//   fx 1, fy 2 -> rows 2r and 2r + 1 both show raster row r
std::vector<uint32_t> sharp_pixels(const Screen& screen, int fx, int fy);

class Window final : public Presenter {
 public:
  // How long wait() sleeps on the descriptor between looks at the window.
  static constexpr int kPollMs = 20;
  // How much of the desktop the window may take at first.
  static constexpr double kDesktopFill = 0.9;
  // How long the title tells of a save.
  static constexpr std::chrono::milliseconds kSavedTitleTime{3000};

  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() override;

  // Loads SDL2 and brings up its video (once a run), and opens the window
  // titled for the plot's order; false, with no window left, when any of it
  // fails.
  bool open(const Screen& screen, const PlotInfo& plot);
  void begin(const Screen& screen, const PlotInfo& plot) override { open(screen, plot); }
  void placed(const PlotInfo& plot) override { plot_ = plot; }
  bool wait(const Screen& screen, int fd) override;
  // Closes the window (SDL2 stays up for the next plot); again is harmless.
  void end() override;

 private:
  struct Sdl;
  // The library, loaded at the first call; nullptr when it or one of its
  // functions is missing (then it is not tried again).
  static const Sdl* load_sdl();
  // The library with its video brought up for the desktops that are there,
  // at the first call, and kept up for the run (the process's end takes it
  // down); nullptr when that cannot be had, then for the whole run.
  static const Sdl* start_video();
  void render(const Screen& screen);
  void save(Format format);
  void show(View view, const Screen& screen);
  const PlotMapping& mapping() const;
  // The pointer moved to window point (x, y), or left the window.
  void point_at(int x, int y);
  void leave() { pointer_.reset(); }
  // Sets the title that the moment asks for, when it is not the one shown.
  void update_title();
  const Sdl* sdl_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the raster enlarged by whole factors
  int texture_w_ = 0, texture_h_ = 0;
  PlotInfo plot_;
  View view_ = View::kPlot;
  PlotMapping view_mapping_;  // of the view shown, when it is not the plot
  struct RasterPoint {
    double col, row;
  };
  std::optional<RasterPoint> pointer_;  // over the picture
  std::string saved_;                   // the title after a save, while it is shown
  std::chrono::steady_clock::time_point saved_until_{};
  std::string title_;  // the title shown
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_WINDOW_H_
