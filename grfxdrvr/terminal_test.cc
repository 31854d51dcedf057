// SPDX-License-Identifier: MIT
#include "grfxdrvr/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "grfxdrvr/plot.h"
#include "grfxdrvr/pty_testing.h"
#include "grfxdrvr/state.h"
#include "grfxdrvr/termimage.h"
#include "grfxdrvr/views.h"

namespace grfxdrvr {
namespace {

constexpr const char* kEnterAlternate = "\x1b[?1049h";
constexpr const char* kLeaveAlternate = "\x1b[?1049l";
constexpr const char* kPlainReply = "\x1b[?62;22c";
constexpr const char* kKittyReply = "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c";

// The screen as the plot leaves it for the read: axes, the prompt, and the
// cursor on the row after it.
Screen plot_screen() {
  Screen s;
  s.text.fill(' ');
  for (int col = 1; col < kWidth; ++col) s.pixels[175 * kWidth + col] = kYellow;
  const std::string prompt = "HIT <CR> TO CONTINUE";
  for (size_t i = 0; i < prompt.size(); ++i) s.text[kTextCols + i] = prompt[i];
  s.cursor_col = 0, s.cursor_row = 2;
  return s;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_grfxdrvr(); }
  void TearDown() override { reset_grfxdrvr(); }
};

TEST_F(TerminalTest, RefusesWhatIsNotOneTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FakeTerminal term(kPlainReply);
  struct Case {
    const char* name;
    int in, out;
  };
  const Case cases[] = {
      {"pipe in, terminal out", fds[0], term.slave()},
      {"terminal in, pipe out", term.slave(), fds[1]},
  };
  for (const Case& c : cases) {
    Terminal t(c.in, c.out);
    EXPECT_FALSE(t.open()) << c.name;
    EXPECT_TRUE(t.wait(Screen{}, c.in)) << c.name;
    t.end();
  }
  FakeTerminal other(kPlainReply);
  EXPECT_FALSE(same_terminal(term.slave(), other.slave()));
  EXPECT_TRUE(same_terminal(term.slave(), term.slave()));
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(term.output(), "") << "wrote to a terminal it did not open";
}

TEST_F(TerminalTest, HalfBlocksOnTheAlternateScreenAndTheTerminalRestored) {
  FakeTerminal term(kPlainReply, 80, 24);
  ASSERT_TRUE(term.ok());
  termios before{};
  tcgetattr(term.slave(), &before);
  Terminal t(term.slave(), term.slave());
  ASSERT_TRUE(t.open());
  EXPECT_FALSE(t.pass_console_text());
  EXPECT_EQ(Terminal::picture(), Terminal::Picture::kHalfBlocks);
  EXPECT_EQ(term.output().find(kEnterAlternate), 0u);

  const Screen s = plot_screen();
  term.type("\n");  // the user's Enter: the wait ends
  EXPECT_TRUE(t.wait(s, term.slave()));
  // The picture, then the cursor where the typed answer is echoed: the row
  // after the prompt, at its left.
  // The last row is the line of the keys: the picture is 61 x 23 cells.
  const std::string picture = half_blocks(s, 61, 23);
  ASSERT_TRUE(term.wait_for(picture + "\x1b[3;1H\x1b[?25h"));

  t.end();
  ASSERT_TRUE(term.wait_for(kLeaveAlternate));
  const std::string out = term.output();
  EXPECT_EQ(out.substr(out.size() - 8), kLeaveAlternate);
  t.end();  // a second end writes nothing more
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(term.output(), out);
  termios after{};
  tcgetattr(term.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// A wait draws the picture once, and again only when the screen changed.
TEST_F(TerminalTest, AWaitDrawsAgainOnlyForAnotherScreen) {
  FakeTerminal term(kPlainReply, 80, 24);
  ASSERT_TRUE(term.ok());
  Terminal t(term.slave(), term.slave());
  ASSERT_TRUE(t.open());
  const Screen s = plot_screen();
  Screen changed = s;
  changed.text[5 * kTextCols + 10] = 'X';
  const std::string first = half_blocks(s, 61, 23), second = half_blocks(changed, 61, 23);
  ASSERT_NE(first, second);
  term.type("\n");  // unread, so every wait ends at once
  EXPECT_TRUE(t.wait(s, term.slave()));
  EXPECT_TRUE(t.wait(s, term.slave()));
  EXPECT_TRUE(t.wait(changed, term.slave()));
  ASSERT_TRUE(term.wait_for(second));
  const std::string out = term.output();
  const size_t at = out.find(first);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.find(first, at + 1), std::string::npos) << "the same screen drawn twice";
  t.end();
}

TEST_F(TerminalTest, ImageTerminalsGetTheExactRaster) {
  const Screen s = plot_screen();
  struct Case {
    const char* name;
    std::string reply;
    Terminal::Picture picture;
    std::string drawn;  // the picture and the cursor placed for the echo
    std::string left;   // how the screen is left
  };
  const Case cases[] = {
      {"kitty", kKittyReply, Terminal::Picture::kKitty,
       // 100 x 30 cells, the last for the keys: a 4:3 picture of 77 x 29,
       // where text row 2 is row 2.
       kitty_image(s, 77, 29) + "\x1b[3;1H",
       std::string(kKittyDelete) + "\x1b[0m\x1b[?25h" + kLeaveAlternate},
      {"sixel", "\x1b[?62;4;22c", Terminal::Picture::kSixel,
       // Cells of unknown size: 640 x 480, and the cursor below the picture.
       sixel_image(s, 640, 480) + "\r\n", std::string("\x1b[0m\x1b[?25h") + kLeaveAlternate},
      // Cells of 10 x 20 pixels, told by the terminal or worked out from the
      // text area: 4:3 in 1000 x 580 (the last row kept free) is 773 x 580,
      // over 78 x 29 cells, where text row 2 is row 2.
      {"sixel, cell size told", "\x1b[6;20;10t\x1b[?62;4;22c", Terminal::Picture::kSixel,
       sixel_image(s, 773, 580) + "\x1b[3;1H", std::string("\x1b[0m\x1b[?25h") + kLeaveAlternate},
      {"sixel, text area told", "\x1b[4;600;1000t\x1b[?62;4;22c", Terminal::Picture::kSixel,
       sixel_image(s, 773, 580) + "\x1b[3;1H", std::string("\x1b[0m\x1b[?25h") + kLeaveAlternate},
      // Larger than the terminal's largest image, told or not: the picture
      // shrinks to it (a larger one would show nothing).
      {"sixel, beyond 1000 pixels", "\x1b[6;40;20t\x1b[?62;4;22c", Terminal::Picture::kSixel,
       sixel_image(s, 1000, 750) + "\x1b[2;1H", std::string("\x1b[0m\x1b[?25h") + kLeaveAlternate},
      {"sixel, beyond the largest told", "\x1b[6;20;10t\x1b[?2;0;400;400S\x1b[?62;4;22c",
       Terminal::Picture::kSixel, sixel_image(s, 400, 300) + "\x1b[2;1H",
       std::string("\x1b[0m\x1b[?25h") + kLeaveAlternate},
  };
  for (const Case& c : cases) {
    Terminal::reset();
    FakeTerminal term(c.reply, 100, 30);
    ASSERT_TRUE(term.ok()) << c.name;
    Terminal t(term.slave(), term.slave());
    ASSERT_TRUE(t.open()) << c.name;
    EXPECT_EQ(Terminal::picture(), c.picture) << c.name;
    term.type("\n");
    EXPECT_TRUE(t.wait(s, term.slave())) << c.name;
    EXPECT_TRUE(term.wait_for(c.drawn)) << c.name;
    t.end();
    EXPECT_TRUE(term.wait_for(c.left)) << c.name;
  }
}

// The view's keys are taken as single keys; the line that follows reaches
// the line reader as typed, and the line mode is back.
TEST_F(TerminalTest, KeysSwitchTheViewAndTheLineGoesOn) {
  FakeTerminal term(kPlainReply, 80, 24);
  ASSERT_TRUE(term.ok());
  termios before{};
  tcgetattr(term.slave(), &before);
  const std::vector<double> x = {1, 2, 3}, y = {2, 4, 7}, calculated = {1.8, 4.3, 6.8};
  std::vector<double> curvex(kSamples, 2), curvey(kSamples, 4);
  PlotInfo plot;
  plot.order = 1, plot.n = 3, plot.x = x.data(), plot.y = y.data();
  plot.calculated = calculated.data();
  plot.curvex = curvex.data(), plot.curvey = curvey.data();
  Terminal t(term.slave(), term.slave());
  const Screen s = plot_screen();
  t.begin(s, plot);
  term.type("drx\n");
  EXPECT_TRUE(t.wait(s, term.slave()));
  ASSERT_TRUE(term.wait_for("\x1b[0mresiduals - P plot  D data  S PNG  V SVG"));
  // Half blocks print the labels as characters.
  ASSERT_TRUE(
      term.wait_for(half_blocks(view_screen(View::kResiduals, plot, s, Labels::kAsText), 61, 23)));
  const std::string out = term.output();
  EXPECT_NE(out.find("\x1b[0mplot - D data  R residuals  S PNG  V SVG"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0mdata view - P plot  R residuals  S PNG  V SVG"), std::string::npos);
  char line[16] = {};
  EXPECT_EQ(read(term.slave(), line, sizeof line), 2);
  EXPECT_STREQ(line, "x\n");
  termios during{};
  tcgetattr(term.slave(), &during);
  EXPECT_EQ(during.c_lflag, before.c_lflag);
  t.end();
}

TEST_F(TerminalTest, TheProbeIsMadeOncePerRun) {
  FakeTerminal term(kPlainReply);
  for (int plot = 0; plot < 2; ++plot) {
    Terminal t(term.slave(), term.slave());
    ASSERT_TRUE(t.open());
    t.end();
  }
  ASSERT_TRUE(term.wait_for(std::string(kLeaveAlternate) + kEnterAlternate));
  const std::string out = term.output();
  EXPECT_EQ(out.find("\x1b[c"), out.rfind("\x1b[c"));
}

TEST_F(TerminalTest, KeysTypedDuringTheProbeReachTheLineReader) {
  // The user answered the prompt before the terminal's reply came in.
  FakeTerminal term(std::string("y\n") + kPlainReply);
  Terminal t(term.slave(), term.slave());
  ASSERT_TRUE(t.open());
  EXPECT_TRUE(t.wait(plot_screen(), term.slave()));
  char line[16] = {};
  EXPECT_EQ(read(term.slave(), line, sizeof line), 2);
  EXPECT_STREQ(line, "y\n");
  t.end();
}

TEST_F(TerminalTest, ExitAndCtrlCLeaveTheAlternateScreen) {
#if defined(__SANITIZE_ADDRESS__)
  // The child forks off a process with the fake terminal's reader thread, and
  // the address sanitizer's allocator can deadlock in such a child at exit.
  GTEST_SKIP() << "fork with a running thread under the address sanitizer";
#endif
  struct Case {
    const char* name;
    bool signal;
  };
  const Case cases[] = {{"exit", false}, {"SIGINT", true}};
  for (const Case& c : cases) {
    FakeTerminal term(kPlainReply);
    ASSERT_TRUE(term.ok());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Terminal t(term.slave(), term.slave());
      if (!t.open()) _exit(2);
      if (c.signal) raise(SIGINT);
      std::exit(3);  // a run ended by a failure, the terminal left open
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.name << " " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name << " " << status;
    }
    EXPECT_TRUE(term.wait_for(kLeaveAlternate)) << c.name;
  }
}

}  // namespace
}  // namespace grfxdrvr
