// SPDX-License-Identifier: MIT
// A stand-in for SDL2's library, for the window's failure paths: a window is
// had, but never a renderer for it, as on a desktop whose drivers refuse
// both the accelerated and the software renderer. Found by the plot's dlopen
// through LD_LIBRARY_PATH. Every call that creates or destroys something is
// written, a line each, and so is any drawing, to the file named by TRENDLN_FAKE_SDL_LOG.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void note(const char* what, unsigned value = 0) {
  const char* path = std::getenv("TRENDLN_FAKE_SDL_LOG");
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%s %u\n", what, value);
  if (n > 0) [[maybe_unused]]
    const ssize_t written = ::write(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

// What the window handle points at; nothing reads it.
char g_window;

}  // namespace

extern "C" {

SDL_bool SDL_SetHint(const char*, const char*) { return SDL_TRUE; }
int SDL_InitSubSystem(Uint32) { return 0; }
int SDL_GetDisplayUsableBounds(int, SDL_Rect* rect) {
  *rect = SDL_Rect{0, 0, 1280, 1024};
  return 0;
}
SDL_Window* SDL_CreateWindow(const char*, int, int, int, int, Uint32) {
  note("window");
  return reinterpret_cast<SDL_Window*>(&g_window);
}
void SDL_DestroyWindow(SDL_Window*) { note("destroy window"); }
void SDL_SetWindowTitle(SDL_Window*, const char*) {}
void SDL_GetWindowSize(SDL_Window*, int* w, int* h) { *w = 640, *h = 480; }
SDL_Renderer* SDL_CreateRenderer(SDL_Window*, int, Uint32 flags) {
  note("renderer refused", flags);
  return nullptr;
}
void SDL_DestroyRenderer(SDL_Renderer*) { note("destroy renderer"); }
int SDL_GetRendererOutputSize(SDL_Renderer*, int*, int*) {
  note("render");
  return -1;
}
SDL_Texture* SDL_CreateTexture(SDL_Renderer*, Uint32, int, int, int) { return nullptr; }
void SDL_DestroyTexture(SDL_Texture*) {}
int SDL_UpdateTexture(SDL_Texture*, const SDL_Rect*, const void*, int) { return -1; }
int SDL_SetRenderDrawColor(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return -1; }
int SDL_RenderClear(SDL_Renderer*) { return -1; }
int SDL_RenderCopy(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*) { return -1; }
void SDL_RenderPresent(SDL_Renderer*) { note("present"); }
int SDL_PollEvent(SDL_Event*) { return 0; }

}  // extern "C"
