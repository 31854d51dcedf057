// SPDX-License-Identifier: MIT
#include "grfxdrvr/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string_view>

#include "grfxdrvr/aspect.h"
#include "grfxdrvr/probe.h"
#include "grfxdrvr/termimage.h"
#include "textio/files.h"
#include "textio/record.h"

namespace grfxdrvr {
namespace {

// The alternate screen, cleared, the cursor hidden while the picture is drawn.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
// Default colours, the cursor shown, the main screen as it was.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";
// Before each drawing of the picture.
constexpr std::string_view kClear = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// The signals that end the run while the picture is up (Ctrl-C, kill).
constexpr int kRestoreSignals[] = {SIGINT, SIGTERM};

using textio::write_all;

// What the run learnt of its terminal at the first plot.
struct Probed {
  bool done = false;
  Terminal::Picture picture = Terminal::Picture::kHalfBlocks;
  int cell_w = 0, cell_h = 0;  // a cell's pixels, as the terminal told them; 0: not told
  std::string typeahead;       // the user's keys read with the replies, not yet handed back
};

Probed& probed() {
  static Probed p;
  return p;
}

// The way back to the main screen while the picture is up, usable from a
// signal handler: fixed storage, write() and tcsetattr() only.
struct Restore {
  volatile sig_atomic_t armed = 0;
  int in_fd = -1, out_fd = -1;
  termios mode{};
  bool have_mode = false;
  char bytes[64] = {};
  size_t size = 0;
  struct sigaction previous[std::size(kRestoreSignals)] = {};
};

Restore g_restore;
std::terminate_handler g_previous_terminate = nullptr;

void restore_now() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  write_all(g_restore.out_fd, std::string_view(g_restore.bytes, g_restore.size));
  if (g_restore.have_mode) tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.mode);
}

void on_signal(int sig) {
  const int saved_errno = errno;
  restore_now();
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
    if (kRestoreSignals[i] == sig) sigaction(sig, &g_restore.previous[i], nullptr);
  // Delivered again once this handler returns, now as the program had it.
  raise(sig);
  errno = saved_errno;
}

void on_terminate() {
  restore_now();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void set_restore_bytes(std::string_view bytes) {
  g_restore.size = std::min(bytes.size(), sizeof g_restore.bytes);
  std::memcpy(g_restore.bytes, bytes.data(), g_restore.size);
}

void arm_restore(int in_fd, int out_fd, std::string_view bytes) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(restore_now);
    g_previous_terminate = std::set_terminate(on_terminate);
  }
  g_restore.in_fd = in_fd;
  g_restore.out_fd = out_fd;
  g_restore.have_mode = tcgetattr(in_fd, &g_restore.mode) == 0;
  set_restore_bytes(bytes);
  g_restore.armed = 1;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
    sigaction(kRestoreSignals[i], &action, &g_restore.previous[i]);
}

void disarm_restore() {
  restore_now();
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
    sigaction(kRestoreSignals[i], &g_restore.previous[i], nullptr);
}

struct Size {
  int cols, rows, cell_w, cell_h;
};

// The terminal's cells and, when it tells them, their pixels.
Size terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    return {Terminal::kDefaultCols, Terminal::kDefaultRows, 0, 0};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
}

bool same_picture(const Screen& a, const Screen& b) {
  return a.pixels == b.pixels && a.text == b.text && a.cursor_col == b.cursor_col &&
         a.cursor_row == b.cursor_row;
}

// Hands the user's early keys back to the terminal's input, as if typed now;
// false when the terminal does not take them.
bool hand_back(int in_fd, std::string& keys) {
  while (!keys.empty()) {
    if (ioctl(in_fd, TIOCSTI, &keys[0]) != 0) return false;
    keys.erase(0, 1);
  }
  return true;
}

}  // namespace

bool same_terminal(int in_fd, int out_fd) {
  struct stat in {
  }, out{};
  if (!isatty(in_fd) || !isatty(out_fd)) return false;
  if (fstat(in_fd, &in) != 0 || fstat(out_fd, &out) != 0) return false;
  return in.st_rdev == out.st_rdev;
}

Terminal::Terminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

Terminal::~Terminal() { end(); }

Terminal::Picture Terminal::picture() { return probed().picture; }

void Terminal::reset() { probed() = Probed{}; }

bool Terminal::open() {
  if (open_) return true;
  if (!same_terminal(in_fd_, out_fd_)) return false;
  // What the console still holds belongs on the main screen, before the switch.
  textio::console().flush();
  Probed& p = probed();
  arm_restore(in_fd_, out_fd_, kLeave);
  write_all(out_fd_, kEnter);
  if (!p.done) {
    p.done = true;
    const Capabilities caps = probe_terminal(in_fd_, out_fd_, &p.typeahead);
    p.picture = caps.kitty ? Picture::kKitty : caps.sixel ? Picture::kSixel : Picture::kHalfBlocks;
    const Size size = terminal_size(out_fd_);
    if (caps.cell_w > 0 && caps.cell_h > 0) {
      p.cell_w = caps.cell_w, p.cell_h = caps.cell_h;
    } else if (caps.area_w > 0 && caps.area_h > 0) {
      p.cell_w = caps.area_w / size.cols, p.cell_h = caps.area_h / size.rows;
    }
  }
  if (p.picture == Picture::kKitty)
    set_restore_bytes(std::string(kKittyDelete) + std::string(kLeave));
  open_ = true;
  drawn_ = false;
  return true;
}

void Terminal::draw(const Screen& screen) {
  Size size = terminal_size(out_fd_);
  // A cell's pixels: as the terminal answered the probe, else as the system
  // tells them, else unknown.
  if (probed().cell_w > 0 && probed().cell_h > 0)
    size.cell_w = probed().cell_w, size.cell_h = probed().cell_h;
  const bool pixels_known = size.cell_w > 0 && size.cell_h > 0;
  // Without pixel sizes a cell is taken to be twice as high as wide, which
  // makes a half block square.
  const int cell_w = pixels_known ? size.cell_w : 1;
  const int cell_h = pixels_known ? size.cell_h : 2;
  const Rect box = terminal_picture(size.cols, size.rows, cell_w, cell_h);
  std::string out(kClear);
  switch (probed().picture) {
    case Picture::kKitty:
      out += kKittyDelete;
      out += kitty_image(screen, box.w, box.h);
      out += cup(cursor_cell(screen, box.w, box.h));
      break;
    case Picture::kSixel:
      if (pixels_known) {
        const Rect px = sixel_picture(size.cols, size.rows, size.cell_w, size.cell_h);
        out += sixel_image(screen, px.w, px.h);
        // The cells the picture covers, the last ones perhaps in part.
        const int cols = (px.w + size.cell_w - 1) / size.cell_w;
        const int rows = (px.h + size.cell_h - 1) / size.cell_h;
        out += cup(cursor_cell(screen, cols, rows));
      } else {
        out += sixel_image(screen, kUnknownSixelWidth, kUnknownSixelHeight);
        out += "\r\n";  // where the picture's cells are is unknown: below it
      }
      break;
    case Picture::kHalfBlocks:
      out += half_blocks(screen, box.w, box.h);
      out += cup(cursor_cell(screen, box.w, box.h));
      break;
  }
  out += kShowCursor;
  write_all(out_fd_, out);
  if (last_) {
    *last_ = screen;
  } else {
    last_ = std::make_unique<Screen>(screen);
  }
  cols_ = size.cols, rows_ = size.rows;
  drawn_ = true;
}

bool Terminal::wait(const Screen& screen, int fd) {
  if (!open_) return true;
  if (!drawn_ || !same_picture(screen, *last_)) draw(screen);
  std::string& keys = probed().typeahead;
  if (!hand_back(in_fd_, keys)) {
    const bool line = keys.find_first_of("\r\n") != std::string::npos;
    keys.clear();
    if (line) return false;
  }
  while (true) {
    if (readable_within(fd, kResizePollMs)) return true;
    const Size size = terminal_size(out_fd_);
    if (size.cols != cols_ || size.rows != rows_) draw(screen);
  }
}

void Terminal::end() {
  if (!open_) return;
  open_ = false;
  disarm_restore();
}

}  // namespace grfxdrvr
