// SPDX-License-Identifier: MIT
#include "grfxdrvr/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grfxdrvr/aspect.h"
#include "grfxdrvr/figure.h"
#include "grfxdrvr/png.h"
#include "grfxdrvr/video.h"

namespace grfxdrvr {

// The SDL2 functions the window uses, found in the library at run time.
// clang-format off
#define TRENDLN_SDL_FUNCTIONS(X) \
  X(SDL_SetHint)                 \
  X(SDL_InitSubSystem)           \
  X(SDL_GetDisplayUsableBounds)  \
  X(SDL_CreateWindow)            \
  X(SDL_DestroyWindow)           \
  X(SDL_SetWindowTitle)          \
  X(SDL_GetWindowSize)           \
  X(SDL_CreateRenderer)          \
  X(SDL_DestroyRenderer)         \
  X(SDL_GetRendererOutputSize)   \
  X(SDL_CreateTexture)           \
  X(SDL_DestroyTexture)          \
  X(SDL_UpdateTexture)           \
  X(SDL_SetRenderDrawColor)      \
  X(SDL_RenderClear)             \
  X(SDL_RenderCopy)              \
  X(SDL_RenderPresent)           \
  X(SDL_PollEvent)
// clang-format on

struct Window::Sdl {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is a name, not a value.
#define TRENDLN_SDL_POINTER(name) decltype(&::name) name = nullptr;
  // Declares one pointer for each listed name, with the type the SDL2 header gives it. The
  // pointers stay null until load_sdl() fills them, and because calls go through them the program
  // needs no link to the library.
  TRENDLN_SDL_FUNCTIONS(TRENDLN_SDL_POINTER)
#undef TRENDLN_SDL_POINTER
};

namespace {

constexpr const char* kProgram = "trendln";
// Scales finer than this, and values this large, are shown in 6 digits.
constexpr double kFinestScale = 1e-11, kLargestFixed = 1e10;

// The program reads the floating-point status flags after its statements and
// relies on the precision it set; SDL2 and the display libraries under it may
// raise flags (an invalid comparison in a driver) or change modes. Everything
// they do runs inside one of these, which puts the environment back.
class KeepFloatingPoint {
 public:
  // Saves both the status flags and the control modes, such as rounding.
  KeepFloatingPoint() { std::fegetenv(&env_); }
  // Puts back the saved state as it was, so flags raised in between are dropped and none is newly
  // raised.
  ~KeepFloatingPoint() { std::fesetenv(&env_); }
  KeepFloatingPoint(const KeepFloatingPoint&) = delete;
  KeepFloatingPoint& operator=(const KeepFloatingPoint&) = delete;

 private:
  std::fenv_t env_;
};

// SDL2's video drivers for the desktops that are there. Left to itself SDL2
// would fall back to drivers that show nothing (offscreen), and trying
// Wayland without a compositor has its library complain on the standard
// error; SDL_VIDEODRIVER in the environment still overrides this.
std::string desktop_drivers() {
  std::string drivers;
  // A variable that is set but empty counts as absent, so its driver is not listed.
  auto add = [&](const char* variable, const char* driver) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  };
  // SDL2 tries the drivers in the order listed: with both variables set the list is "x11,wayland",
  // so X11 comes first. With neither set the list is empty, and start_video() gives up before
  // loading the library.
  add("DISPLAY", "x11");
  add("WAYLAND_DISPLAY", "wayland");
  return drivers;
}

}  // namespace

std::string window_title(int order) {
  return std::string(kProgram) + " - order " + std::to_string(order) + " fit";
}

std::string coordinate_text(double value, float scale) {
  const double step = std::fabs(static_cast<double>(scale));
  char text[64];
  // The scale test is negated so that a NaN scale lands here too, and a zero scale never reaches
  // the logarithm below. The limit on the value keeps the fixed form short enough for the buffer:
  // at most ten digits before the point and about a dozen after it.
  if (!std::isfinite(value) || !(step >= kFinestScale) || std::fabs(value) >= kLargestFixed) {
    std::snprintf(text, sizeof text, "%.6g", value + 0.0);  // + 0.0: no "-0"
    return text;
  }
  // One decimal more than the scale's first significant digit needs. Scale 3.2: the logarithm's
  // floor is 0, which gives 1 decimal; 0.2: floor -1, 2 decimals; 250: floor 2, which would give
  // -1 and is held at 0.
  const int decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(step))));
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string shown = text;
  // A value that rounds to zero shows no sign.
  if (shown[0] == '-' && shown.find_first_not_of("-0.") == std::string::npos) shown.erase(0, 1);
  return shown;
}

// Position and scale come from the same mapping, so the decimals fit the units of the view that is
// shown.
std::string pointer_title(int order, const PlotMapping& mapping, double col, double row) {
  return window_title(order) + " - x " + coordinate_text(mapping.x_at(col), mapping.xscale) +
         "  y " + coordinate_text(mapping.y_at(row), mapping.yscale);
}

std::string view_title(View view, const PlotInfo& plot) {
  return window_title(plot.order) + " - " + keys_text(view, plot);
}

std::string picture_title(int order, View view) {
  if (view == View::kPlot) return window_title(order);
  return window_title(order) + " - " + std::string(view_name(view));
}

std::vector<PngText> picture_texts(int order, std::time_t when, View view) {
  std::tm utc{};
  char date[32] = "";
  // If the time cannot be broken down, the date stays an empty string and the chunk is still
  // written.
  if (gmtime_r(&when, &utc) != nullptr)
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return {{"Title", picture_title(order, view)}, {"Software", kProgram}, {"Creation Time", date}};
}

// Takes one of three paths to the bytes: SVG is written from the view's figure, a PNG of the plot
// from the raster handed in, and a PNG of another view from its figure drawn anew. The result is
// text for the user in either case, so a caller cannot tell success from failure except by its
// wording.
std::string save_view(View view, const PlotInfo& plot, const Screen& picture, Format format,
                      const std::string& folder) {
  std::string bytes;
  if (format == Format::kSvg) {
    bytes = svg_document(figure_of(view, plot), picture_title(plot.order, view));
  } else if (view == View::kPlot) {
    bytes = png_bytes(picture, kSavedWidth, kSavedHeight,
                      picture_texts(plot.order, std::time(nullptr), view));
  } else {
    // A fresh raster holds only the figure, so the prompt and other console text stay out of the
    // saved picture.
    Screen s;
    draw_figure(figure_of(view, plot), s);
    bytes = png_bytes(s, kSavedWidth, kSavedHeight,
                      picture_texts(plot.order, std::time(nullptr), view));
  }
  std::string name;
  if (!save_new_file(folder, bytes, &name,
                     format == Format::kSvg ? kVectorExtension : kPictureExtension))
    return std::string("picture not saved: ") + std::strerror(errno);
  return "saved " + name;
}

// Both factors must be at least 1. For fx 2 and fy 3 the result is 1280 by 1050 words.
std::vector<uint32_t> sharp_pixels(const Screen& screen, int fx, int fy) {
  const size_t width = static_cast<size_t>(kWidth) * fx;
  std::vector<uint32_t> out(width * kHeight * fy);
  for (int row = 0; row < kHeight; ++row) {
    // The first of the fy output rows that show this raster row; with fx 1 and fy 2, raster row 1
    // starts at word 1280.
    uint32_t* line = &out[static_cast<size_t>(row) * fy * width];
    for (int col = 0; col < kWidth; ++col) {
      const Rgb& c = kPalette[screen.at(col, row)];
      // The alpha byte is full, and the order of the colours matches the ARGB8888 texture that
      // render() creates.
      const uint32_t argb = 0xff000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      for (int k = 0; k < fx; ++k) line[col * fx + k] = argb;
    }
    // Only the first output row is built pixel by pixel; the other fy - 1 are copies of it, none
    // when fy is 1.
    for (int k = 1; k < fy; ++k) std::memcpy(line + k * width, line, width * sizeof *line);
  }
  return out;
}

const Window::Sdl* Window::load_sdl() {
  // The static's initializer runs once, so a failure is remembered just as a success is.
  static const Window::Sdl* loaded = []() -> const Window::Sdl* {
    // RTLD_NOW makes a library with unresolved functions fail here rather than in the middle of a
    // later call.
    void* lib = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    // Static because the pointer returned must stay valid for the rest of the run.
    static Window::Sdl sdl;
    bool complete = true;
#define TRENDLN_SDL_LOAD(name)                                       \
  sdl.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  complete = complete && sdl.name != nullptr;
    TRENDLN_SDL_FUNCTIONS(TRENDLN_SDL_LOAD)
#undef TRENDLN_SDL_LOAD
    return complete ? &sdl : nullptr;
  }();
  return loaded;
}

Window::~Window() { end(); }

const Window::Sdl* Window::start_video() {
  static const Sdl* started = []() -> const Sdl* {
    // The desktops are looked for first, so a session without one never loads the library.
    const std::string drivers = desktop_drivers();
    if (drivers.empty()) return nullptr;
    const Sdl* sdl = load_sdl();
    if (sdl == nullptr) return nullptr;
    // The hints come before the video is initialized, since SDL2 reads the driver list at that
    // point.
    sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // Ctrl-C in the terminal stays an interrupt of the program, not a close
    // of the window.
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The enlarged raster is smoothed down to the window's size.
    sdl->SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    return sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? sdl : nullptr;
  }();
  return started;
}

bool Window::open(const Screen& screen, const PlotInfo& plot) {
  // A window already open is left as it is: neither the new screen nor the new plot is taken over.
  if (window_ != nullptr) return true;
  const KeepFloatingPoint keep;
  sdl_ = start_video();
  if (sdl_ == nullptr) return false;
  SDL_Rect desktop{};
  // The size used when the desktop's bounds cannot be had.
  Rect size = initial_window(0, 0, kDesktopFill);
  if (sdl_->SDL_GetDisplayUsableBounds(0, &desktop) == 0)
    size = initial_window(desktop.w, desktop.h, kDesktopFill);
  // The plot and the view are set before the title and the first render(), which both read them.
  plot_ = plot;
  pointer_.reset();
  saved_.clear();
  view_ = first_view(std::getenv("TRENDLN_PLOT"));
  if (view_ != View::kPlot) view_mapping_ = figure_of(view_, plot_).mapping;
  title_ = view_title(view_, plot_);
  window_ = sdl_->SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.w, size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ != nullptr) {
    // Index -1 takes the first rendering driver that works; the software renderer is the second
    // try.
    renderer_ = sdl_->SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr)
      renderer_ = sdl_->SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  // Covers a failed window as well, since the renderer is then still null. end() destroys whatever
  // was created and clears the state, so a later open() starts afresh.
  if (renderer_ == nullptr) {
    end();
    return false;
  }
  render(screen);
  return true;
}

// Redraws the whole window from the raster. The output size is in the renderer's pixels and is
// asked for each time, so a resize needs no handling of its own. A failure skips this frame and
// leaves the window usable.
void Window::render(const Screen& screen) {
  int w = 0, h = 0;
  if (sdl_->SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  const Rect picture = letterbox(w, h);
  const int fx = sharp_factor(picture.w, kWidth), fy = sharp_factor(picture.h, kHeight);
  // The texture is made anew only when a whole factor changes, not at every resize. If creation
  // fails the pointer is null, and the next call tries again.
  if (texture_ == nullptr || texture_w_ != kWidth * fx || texture_h_ != kHeight * fy) {
    if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
    texture_w_ = kWidth * fx, texture_h_ = kHeight * fy;
    texture_ = sdl_->SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, texture_w_, texture_h_);
    if (texture_ == nullptr) return;
  }
  const std::vector<uint32_t> pixels =
      sharp_pixels(view_ == View::kPlot ? screen : view_screen(view_, plot_, screen), fx, fy);
  // The pitch is in bytes, four for each pixel.
  sdl_->SDL_UpdateTexture(texture_, nullptr, pixels.data(), texture_w_ * 4);
  // Clearing to black paints the letterbox bars, and it is needed for each frame because SDL2 does
  // not keep the old contents after presenting.
  sdl_->SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_->SDL_RenderClear(renderer_);
  const SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
  sdl_->SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  sdl_->SDL_RenderPresent(renderer_);
}

void Window::save(Format format) {
  saved_ = window_title(plot_.order) + " - " + save_view(view_, plot_, picture(), format);
  // A failed save is announced for the same time as a successful one.
  saved_until_ = std::chrono::steady_clock::now() + kSavedTitleTime;
  update_title();
}

void Window::show(View view, const Screen& screen) {
  if (view == view_) return;
  view_ = view;
  // The mapping is replaced before the title is updated, as the pointer's x and y are read through
  // it. The pointer's raster position stays valid and now reads in the new view's units.
  if (view_ != View::kPlot) view_mapping_ = figure_of(view_, plot_).mapping;
  render(screen);
  update_title();
}

const PlotMapping& Window::mapping() const {
  return view_ == View::kPlot ? plot_.mapping : view_mapping_;
}

void Window::point_at(int x, int y) {
  int ww = 0, wh = 0, w = 0, h = 0;
  sdl_->SDL_GetWindowSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0 || sdl_->SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  // The centre of the pointer's pixel, in the renderer's pixels (more than
  // the window's on a high-density display), then in the raster's.
  const Rect picture = letterbox(w, h);
  // With a window 1000 wide, a renderer 2000 wide and a picture filling it, x 499 gives px 999 and
  // then col 319.68.
  const double px = (x + 0.5) * w / ww, py = (y + 0.5) * h / wh;
  const double col = (px - picture.x) * kWidth / picture.w;
  const double row = (py - picture.y) * kHeight / picture.h;
  if (col >= 0 && col < kWidth && row >= 0 && row < kHeight) {
    pointer_ = RasterPoint{col, row};
  } else {
    // Over the black bars there is no position to show, so the title goes back to the view and its
    // keys.
    pointer_.reset();
  }
}

// A save message comes first until its time is up, then the pointer's position, then the view and
// its keys.
void Window::update_title() {
  if (!saved_.empty() && std::chrono::steady_clock::now() >= saved_until_) saved_.clear();
  std::string title = view_title(view_, plot_);
  if (!saved_.empty()) {
    title = saved_;
  } else if (pointer_) {
    title = pointer_title(plot_.order, mapping(), pointer_->col, pointer_->row);
  }
  // wait() calls this every round, so the window system is bothered only when the text changes.
  if (title == title_) return;
  title_ = title;
  sdl_->SDL_SetWindowTitle(window_, title_.c_str());
}

// Returns true when the descriptor has input to read, or when there is no window, and false when
// the user continued from the window. The window stays open in each case; end() closes it.
bool Window::wait(const Screen& screen, int fd) {
  if (window_ == nullptr) return true;
  const KeepFloatingPoint keep;
  render(screen);
  while (true) {
    SDL_Event e;
    // Takes all queued events before sleeping, so a burst of pointer moves leads to one change of
    // title.
    while (sdl_->SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
          if (e.window.event == SDL_WINDOWEVENT_LEAVE) leave();
          render(screen);  // shown, exposed or resized
          break;
        case SDL_MOUSEMOTION:
          point_at(e.motion.x, e.motion.y);
          break;
        case SDL_KEYDOWN:
          switch (e.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_ESCAPE:
              return false;
            case SDLK_s:
              // Ignoring key repeat keeps a held key from writing one file after another.
              if (!e.key.repeat) save(Format::kPng);
              break;
            case SDLK_v:
              if (!e.key.repeat) save(Format::kSvg);
              break;
            default:
              // SDL2 gives keys without a character, such as the arrows, codes far above 127; the
              // range check keeps them from being cut down to some letter by the cast.
              if (e.key.keysym.sym >= 0 && e.key.keysym.sym < 128) {
                const std::optional<View> v =
                    view_for_key(static_cast<char>(e.key.keysym.sym), plot_);
                if (v) show(*v, screen);
              }
              break;
          }
          break;
        default:
          break;
      }
    }
    update_title();
    // Sleeps on the descriptor for up to kPollMs, so a typed line ends the wait at once and window
    // events wait about 20 ms at most.
    if (readable_within(fd, kPollMs)) return true;
  }
}

void Window::end() {
  // Makes a second call harmless, including the destructor's after an explicit end().
  if (sdl_ == nullptr) return;
  const KeepFloatingPoint keep;
  // The texture goes before its renderer, because destroying the renderer frees its textures too
  // and the pointer would then dangle.
  if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) sdl_->SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) sdl_->SDL_DestroyWindow(window_);
  texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
  texture_w_ = texture_h_ = 0;
  // Only this window's use of the library ends; the next open() gets the same loaded library from
  // start_video().
  sdl_ = nullptr;
}

}  // namespace grfxdrvr
