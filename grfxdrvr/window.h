// The plot in a window on the graphical desktop (X11 or Wayland), through
// SDL2. The library is loaded with dlopen at the first plot and kept for the
// run, so a run without a plot never loads it and a machine without it still
// runs (the window cannot be opened, and the next presenter is taken). Only
// SDL2's headers are used at build time, for its types.
//
// The window shows the raster in its 4:3 shape, letterboxed in black, scaled
// sharply (aspect.h). While the program waits for a line it stays responsive:
// Enter or Escape in the window, or closing it, continues as a line would
// (and no line of the standard input is taken); the key S saves the exact
// 640 x 350 raster as TRENDLN.PNG in the current folder (png.h) and says so in
// the title.
#ifndef GRFXDRVR_WINDOW_H_
#define GRFXDRVR_WINDOW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace grfxdrvr {

// The shared library opened for the window.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The window's title.
//   2 -> "trendln - order 2 fit"
std::string window_title(int order);
// The title after the key S.
//   2, "" -> "trendln - order 2 fit - saved TRENDLN.PNG"
//   2, "Permission denied" -> "trendln - order 2 fit - TRENDLN.PNG not saved: Permission denied"
std::string saved_title(int order, const std::string& error);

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

  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() override;

  // Loads SDL2 and brings up its video (once a run), and opens the window
  // titled for `order`; false, with no window left, when any of it fails.
  bool open(const Screen& screen, int order);
  void begin(const Screen& screen, int order) override { open(screen, order); }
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
  void save(const Screen& screen);
  const Sdl* sdl_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the raster enlarged by whole factors
  int texture_w_ = 0, texture_h_ = 0;
  int order_ = 0;
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_WINDOW_H_
