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
#include <optional>
#include <string_view>

#include "grfxdrvr/aspect.h"
#include "grfxdrvr/probe.h"
#include "grfxdrvr/termimage.h"
#include "grfxdrvr/video.h"
#include "grfxdrvr/window.h"
#include "textio/files.h"
#include "textio/interrupt.h"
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
  int sixel_max_w = Terminal::kDefaultSixelMax, sixel_max_h = Terminal::kDefaultSixelMax;
  std::string typeahead;  // the user's keys read with the replies, not yet handed back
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
  struct sigaction previous_stop = {};
  // Set when the program was stopped (Ctrl-Z) and continued: the picture
  // is to be drawn again.
  volatile sig_atomic_t continued = 0;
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

// Ctrl-Z while the picture is up: the terminal put back, then the stop as
// the default action has it; once continued, the alternate screen and the
// mode that was in force (the key mode perhaps) come back.
void on_stop(int) {
  const int saved_errno = errno;
  termios now{};
  const bool have_now = g_restore.armed && tcgetattr(g_restore.in_fd, &now) == 0;
  const bool was_armed = g_restore.armed;
  restore_now();
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until continued
  sigaction(SIGTSTP, &mine, nullptr);
  if (was_armed) {
    write_all(g_restore.out_fd, kEnter);
    if (have_now) tcsetattr(g_restore.in_fd, TCSANOW, &now);
    g_restore.armed = 1;
    g_restore.continued = 1;
  }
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
  // A stop is only caught where it would stop the program (not where the
  // program ignores it, as a shell without job control has it).
  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  g_restore.previous_stop = stop;
  if (stop.sa_handler == SIG_DFL) {
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;
    sigaction(SIGTSTP, &stop, nullptr);
  }
}

void disarm_restore() {
  restore_now();
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
    sigaction(kRestoreSignals[i], &g_restore.previous[i], nullptr);
  sigaction(SIGTSTP, &g_restore.previous_stop, nullptr);
  g_restore.continued = 0;
}

// Single keys without echo while the program waits, for the view's keys;
// the line mode back when it ends (or at the end of the object).
class KeyMode {
 public:
  explicit KeyMode(int fd) : fd_(fd) {
    if (tcgetattr(fd, &saved_) != 0) return;
    termios keys = saved_;
    // Ctrl-C and Ctrl-Z keep working (ISIG stays).
    keys.c_lflag &= ~(ICANON | ECHO);
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    on_ = tcsetattr(fd, TCSANOW, &keys) == 0;
  }
  ~KeyMode() { end(); }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  bool on() const { return on_; }
  void end() {
    if (on_) tcsetattr(fd_, TCSANOW, &saved_);
    on_ = false;
  }

 private:
  int fd_;
  termios saved_{};
  bool on_ = false;
};

// Whatever the terminal has ready on fd, read at once.
std::string read_ready(int fd) {
  std::string out;
  char buf[256];
  while (true) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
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
    if (caps.sixel_max_w > 0 && caps.sixel_max_h > 0)
      p.sixel_max_w = caps.sixel_max_w, p.sixel_max_h = caps.sixel_max_h;
  }
  if (p.picture == Picture::kKitty)
    set_restore_bytes(std::string(kKittyDelete) + std::string(kLeave));
  open_ = true;
  drawn_ = false;
  return true;
}

void Terminal::draw(const Screen& live) {
  const Screen* shown = &live;
  std::unique_ptr<Screen> view;
  if (view_ != View::kPlot) {
    view = std::make_unique<Screen>(
        view_screen(view_, plot_, live,
                    probed().picture == Picture::kHalfBlocks ? Labels::kAsText : Labels::kDrawn));
    shown = view.get();
  }
  const Screen& screen = *shown;
  Size size = terminal_size(out_fd_);
  // The last row holds the line of the keys.
  const int picture_rows = std::max(1, size.rows - 1);
  // A cell's pixels: as the terminal answered the probe, else as the system
  // tells them, else unknown.
  if (probed().cell_w > 0 && probed().cell_h > 0)
    size.cell_w = probed().cell_w, size.cell_h = probed().cell_h;
  const bool pixels_known = size.cell_w > 0 && size.cell_h > 0;
  // Without pixel sizes a cell is taken to be twice as high as wide, which
  // makes a half block square.
  const int cell_w = pixels_known ? size.cell_w : 1;
  const int cell_h = pixels_known ? size.cell_h : 2;
  const Rect box = terminal_picture(size.cols, picture_rows, cell_w, cell_h);
  std::string out(kClear);
  // The line of the keys, below the picture's cells (known where the cells'
  // size is), before the picture so that the cursor's move follows it.
  std::string keys =
      status_.empty() ? keys_text(view_, plot_) : status_ + " - " + keys_text(view_, plot_);
  keys.resize(std::min(keys.size(), static_cast<size_t>(std::max(0, size.cols - 1))));
  const std::string line = "\x1b[0m" + keys;
  const int line_row = box.h;
  switch (probed().picture) {
    case Picture::kKitty:
      out += cup({0, line_row}) + line + "\x1b[H";
      out += kKittyDelete;
      out += kitty_image(screen, box.w, box.h);
      out += cup(cursor_cell(screen, box.w, box.h));
      break;
    case Picture::kSixel:
      if (pixels_known) {
        const Rect px = within(sixel_picture(size.cols, size.rows, size.cell_w, size.cell_h),
                               probed().sixel_max_w, probed().sixel_max_h);
        // The cells the picture covers, the last ones perhaps in part.
        const int cols = (px.w + size.cell_w - 1) / size.cell_w;
        const int rows = (px.h + size.cell_h - 1) / size.cell_h;
        out += cup({0, std::min(rows, size.rows - 1)}) + line + "\x1b[H";
        out += sixel_image(screen, px.w, px.h);
        out += cup(cursor_cell(screen, cols, rows));
      } else {
        const Rect px = within({0, 0, kUnknownSixelWidth, kUnknownSixelHeight},
                               probed().sixel_max_w, probed().sixel_max_h);
        out += sixel_image(screen, px.w, px.h);
        // Where the picture's cells are is unknown: the line below it, and
        // the typed echo below that.
        out += "\r\n" + line + "\r\n";
      }
      break;
    case Picture::kHalfBlocks:
      out += cup({0, line_row}) + line;
      out += half_blocks(screen, box.w, box.h);
      out += cup(cursor_cell(screen, box.w, box.h));
      break;
  }
  out += kShowCursor;
  write_all(out_fd_, out);
  if (last_) {
    *last_ = live;
  } else {
    last_ = std::make_unique<Screen>(live);
  }
  drawn_view_ = view_;
  cols_ = size.cols, rows_ = size.rows;
  drawn_ = true;
}

bool Terminal::take_key(char key, const Screen& screen) {
  if (const std::optional<View> v = view_for_key(key, plot_)) {
    view_ = *v;
    status_.clear();
  } else if (key == 's' || key == 'S' || key == 'v' || key == 'V') {
    const Format format = key == 's' || key == 'S' ? Format::kPng : Format::kSvg;
    status_ = save_view(view_, plot_, grfxdrvr::picture(), format);
  } else {
    return false;
  }
  draw(screen);
  return true;
}

bool Terminal::wait(const Screen& screen, int fd) {
  if (!open_) return true;
  if (!drawn_ || drawn_view_ != view_ || !same_picture(screen, *last_)) draw(screen);
  std::string& keys = probed().typeahead;
  if (!hand_back(in_fd_, keys)) {
    const bool line = keys.find_first_of("\r\n") != std::string::npos;
    keys.clear();
    if (line) return false;
  }
  // The view's keys are read here only from the terminal itself.
  KeyMode key_mode(in_fd_);
  if (fd != in_fd_) key_mode.end();
  while (true) {
    if (readable_within(fd, kResizePollMs)) {
      // (A signal that ends the run makes the wait end too: the read ends it.)
      if (!key_mode.on() || textio::pending_signal() != 0) return true;
      std::string typed = read_ready(in_fd_);
      while (!typed.empty() && take_key(typed[0], screen)) typed.erase(0, 1);
      if (typed.empty()) continue;
      // Keys for the line reader: back to the line mode, and to the
      // terminal's input as typed.
      key_mode.end();
      if (!hand_back(in_fd_, typed) && typed.find_first_of("\r\n") != std::string::npos)
        return false;
      continue;
    }
    const Size size = terminal_size(out_fd_);
    if (g_restore.continued || size.cols != cols_ || size.rows != rows_) {
      g_restore.continued = 0;
      draw(screen);
    }
  }
}

void Terminal::end() {
  if (!open_) return;
  open_ = false;
  disarm_restore();
}

}  // namespace grfxdrvr
