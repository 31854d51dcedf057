// SPDX-License-Identifier: MIT
// The plot on the terminal the user sits at (over SSH, in tmux, in a console).
//
// The picture goes on the terminal's alternate screen, so the text session
// comes back as it was when the plot ends. At the first plot of a run the
// terminal is asked what it can show and how large its cells are (probe.h):
// the kitty graphics protocol or sixel show the raster as an image at the
// 4:3 shape, fitted to the terminal; any other terminal gets Unicode half
// blocks in its 16 colours with the text layer as real characters. A cell's
// pixels come from the terminal's answer, else from the system's window
// size, else they are unknown (then a sixel picture is 640 x 480). The
// typed answer to the plot's prompt is echoed by the terminal where the
// prompt's line end put the text cursor.
//
// One line under the picture names the view shown and the keys (views.h):
// while the program waits, the terminal reads single keys without echo, and
// P, D and R switch the view, S saves it as PNG and V as SVG (the line tells
// the name). Enter, or any other key, goes to the line reader as typed: the
// key mode ends and the keys read are handed back to the terminal's input
// (when the terminal takes them back; where it does not, a line end among
// them continues the program as a line would). A sixel picture is never
// larger than the terminal's largest image (asked with XTSMGRAPHICS;
// 1000 x 1000, xterm's default, when it does not answer).
//
// The terminal is put back (main screen, cursor shown, colours and line mode
// as found) by end(), which may be called again, and also at exit, at
// std::terminate and on SIGINT or SIGTERM while the picture is up. Ctrl-Z
// (SIGTSTP) puts it back the same way before the program stops; when it is
// continued the alternate screen and the key mode come back and the picture
// is drawn again.
#ifndef GRFXDRVR_TERMINAL_H_
#define GRFXDRVR_TERMINAL_H_

#include <cstdlib>
#include <memory>
#include <string>

#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"
#include "grfxdrvr/views.h"

namespace grfxdrvr {

// Whether in_fd and out_fd are the same terminal device.
//   a terminal on both -> true;  out redirected to a file -> false
bool same_terminal(int in_fd, int out_fd);

class Terminal final : public Presenter {
 public:
  enum class Picture { kKitty, kSixel, kHalfBlocks };
  // Cell rows and columns taken when the terminal does not tell its size.
  static constexpr int kDefaultCols = 80, kDefaultRows = 24;
  // How often wait() looks for a changed terminal size.
  static constexpr int kResizePollMs = 200;
  // The sixel picture's pixels when the terminal tells no cell size.
  static constexpr int kUnknownSixelWidth = 640, kUnknownSixelHeight = 480;
  // The largest sixel image of a terminal that does not tell it.
  static constexpr int kDefaultSixelMax = 1000;

  // in_fd and out_fd: the terminal's input and output (the standard streams).
  explicit Terminal(int in_fd = 0, int out_fd = 1);
  ~Terminal() override;

  // Switches to the alternate screen, asking the terminal first when no
  // Terminal of this run has; false, with nothing written, when in_fd and
  // out_fd are not one terminal.
  bool open();
  void begin(const Screen&, const PlotInfo& plot) override {
    plot_ = plot;
    view_ = first_view(std::getenv("TRENDLN_PLOT"));
    status_.clear();
    open();
  }
  void placed(const PlotInfo& plot) override { plot_ = plot; }
  // The picture shows the console text itself.
  bool pass_console_text() const override { return false; }
  // Draws the screen (again when it or the terminal's size changed), puts the
  // cursor where the typed answer goes and waits until `fd` is readable.
  // False at once when the user's keys typed during the probe hold a line end
  // that cannot be handed back to the terminal's input.
  bool wait(const Screen& screen, int fd) override;
  void end() override;

  // How this run's terminal shows pictures; known after the first open().
  static Picture picture();
  // Forgets what was learnt of the terminal, so the next open() asks again
  // (tests, in-process runs).
  static void reset();

 private:
  void draw(const Screen& live);
  // A key read in the key mode: true when it was one of the view's keys.
  bool take_key(char key, const Screen& screen);
  int in_fd_, out_fd_;
  bool open_ = false;
  bool drawn_ = false;
  // What was drawn. Made at the first drawing: a Terminal is also built
  // where it is only tried and cannot open (the output is no terminal), at
  // every plot, and a screen of its own cost a quarter megabyte to zero.
  std::unique_ptr<Screen> last_;
  int cols_ = 0, rows_ = 0;  // the terminal's size then
  View drawn_view_ = View::kPlot;
  PlotInfo plot_;
  View view_ = View::kPlot;
  std::string status_;  // what the last save said, before the keys
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_TERMINAL_H_
