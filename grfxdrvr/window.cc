#include "grfxdrvr/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <cstring>

#include "grfxdrvr/aspect.h"
#include "grfxdrvr/png.h"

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
  TRENDLN_SDL_FUNCTIONS(TRENDLN_SDL_POINTER)
#undef TRENDLN_SDL_POINTER
};

namespace {

constexpr const char* kProgram = "trendln";

// The program reads the floating-point status flags after its statements and
// relies on the precision it set; SDL2 and the display libraries under it may
// raise flags (an invalid comparison in a driver) or change modes. Everything
// they do runs inside one of these, which puts the environment back.
class KeepFloatingPoint {
 public:
  KeepFloatingPoint() { std::fegetenv(&env_); }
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
  auto add = [&](const char* variable, const char* driver) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  };
  add("DISPLAY", "x11");
  add("WAYLAND_DISPLAY", "wayland");
  return drivers;
}

}  // namespace

std::string window_title(int order) {
  return std::string(kProgram) + " - order " + std::to_string(order) + " fit";
}

std::string saved_title(int order, const std::string& error) {
  if (error.empty()) return window_title(order) + " - saved " + kPictureFile;
  return window_title(order) + " - " + kPictureFile + " not saved: " + error;
}

std::vector<uint32_t> sharp_pixels(const Screen& screen, int fx, int fy) {
  const size_t width = static_cast<size_t>(kWidth) * fx;
  std::vector<uint32_t> out(width * kHeight * fy);
  for (int row = 0; row < kHeight; ++row) {
    uint32_t* line = &out[static_cast<size_t>(row) * fy * width];
    for (int col = 0; col < kWidth; ++col) {
      const Rgb& c = kPalette[screen.at(col, row)];
      const uint32_t argb = 0xff000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      for (int k = 0; k < fx; ++k) line[col * fx + k] = argb;
    }
    for (int k = 1; k < fy; ++k) std::memcpy(line + k * width, line, width * sizeof *line);
  }
  return out;
}

const Window::Sdl* Window::load_sdl() {
  static const Window::Sdl* loaded = []() -> const Window::Sdl* {
    void* lib = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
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
    const std::string drivers = desktop_drivers();
    if (drivers.empty()) return nullptr;
    const Sdl* sdl = load_sdl();
    if (sdl == nullptr) return nullptr;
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

bool Window::open(const Screen& screen, int order) {
  if (window_ != nullptr) return true;
  const KeepFloatingPoint keep;
  sdl_ = start_video();
  if (sdl_ == nullptr) return false;
  SDL_Rect desktop{};
  Rect size = initial_window(0, 0, kDesktopFill);
  if (sdl_->SDL_GetDisplayUsableBounds(0, &desktop) == 0)
    size = initial_window(desktop.w, desktop.h, kDesktopFill);
  order_ = order;
  window_ = sdl_->SDL_CreateWindow(window_title(order).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ != nullptr) {
    renderer_ = sdl_->SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr)
      renderer_ = sdl_->SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) {
    end();
    return false;
  }
  render(screen);
  return true;
}

void Window::render(const Screen& screen) {
  int w = 0, h = 0;
  if (sdl_->SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  const Rect picture = letterbox(w, h);
  const int fx = sharp_factor(picture.w, kWidth), fy = sharp_factor(picture.h, kHeight);
  if (texture_ == nullptr || texture_w_ != kWidth * fx || texture_h_ != kHeight * fy) {
    if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
    texture_w_ = kWidth * fx, texture_h_ = kHeight * fy;
    texture_ = sdl_->SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, texture_w_, texture_h_);
    if (texture_ == nullptr) return;
  }
  const std::vector<uint32_t> pixels = sharp_pixels(screen, fx, fy);
  sdl_->SDL_UpdateTexture(texture_, nullptr, pixels.data(), texture_w_ * 4);
  sdl_->SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_->SDL_RenderClear(renderer_);
  const SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
  sdl_->SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  sdl_->SDL_RenderPresent(renderer_);
}

void Window::save(const Screen& screen) {
  const bool saved = save_png(screen, kPictureFile);
  sdl_->SDL_SetWindowTitle(window_, saved_title(order_, saved ? "" : std::strerror(errno)).c_str());
}

bool Window::wait(const Screen& screen, int fd) {
  if (window_ == nullptr) return true;
  const KeepFloatingPoint keep;
  render(screen);
  while (true) {
    SDL_Event e;
    while (sdl_->SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
          render(screen);  // shown, exposed or resized
          break;
        case SDL_KEYDOWN:
          switch (e.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_ESCAPE:
              return false;
            case SDLK_s:
              if (!e.key.repeat) save(screen);
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
    }
    if (readable_within(fd, kPollMs)) return true;
  }
}

void Window::end() {
  if (sdl_ == nullptr) return;
  const KeepFloatingPoint keep;
  if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) sdl_->SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) sdl_->SDL_DestroyWindow(window_);
  texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
  texture_w_ = texture_h_ = 0;
  sdl_ = nullptr;
}

}  // namespace grfxdrvr
