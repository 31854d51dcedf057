// SPDX-License-Identifier: MIT
// Runs ended by a signal: Ctrl-C at each question and pause, during a plot in
// the terminal, kill -TERM, and the terminal closed (SIGHUP). The program runs
// on a pseudo-terminal, as at a user's terminal, and is driven step by step.
// In every case the run ends by the signal itself, and the report file holds
// exactly the records written so far: those of a run whose keyboard input ends
// at the same question (an old report stays whole when nothing was written).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e.h"
#include "tests/e2e/files.h"

namespace {
namespace fs = std::filesystem;

constexpr char kPoints[] = "1 2\n2 4.5\n3 5.5\n4 8.5\n5 9\n";
constexpr char kOldReport[] = "the report of an earlier run\r\n";

// The program on a pseudo-terminal in a fresh folder.
class PtyRun {
 public:
  // `args` follow the program's name.
  explicit PtyRun(const std::string& display, std::vector<std::string> args = {}) {
    std::string tmpl = (fs::temp_directory_path() / "trendln-signal-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    e2e::write_file(dir_ + "/TRENDLN.INP", kPoints);
    e2e::write_file(dir_ + "/TRENDLN.OUT", kOldReport);
    winsize ws{};
    ws.ws_col = 80, ws.ws_row = 24;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const std::string display_setting = "TRENDLN_DISPLAY=" + display;
      std::vector<char*> argv = {const_cast<char*>(TRENDLN_BINARY)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"),
                            const_cast<char*>("TERM=xterm"),
                            const_cast<char*>(display_setting.c_str()), nullptr};
      execve(TRENDLN_BINARY, argv.data(), envp);
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    fs::remove_all(dir_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }

  // Waits until `text` shows in the output after what was waited for before.
  bool wait_for(const std::string& text, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
      const size_t at = out_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  void signal(int sig) { kill(pid_, sig); }
  // The terminal goes away: its controlling process gets SIGHUP.
  void hang_up() {
    close(master_);
    master_ = -1;
  }
  // The raw wait status, or -1 when the program did not end in time.
  int wait_exit(int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      read_some(5);
    }
    ended_ = true;
    while (read_some(0)) {
    }
    return status;
  }
  // What came out after what was waited for last.
  std::string rest() const { return out_.substr(seen_); }
  termios mode() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  std::optional<std::string> report() const { return e2e::read_file(dir_ + "/TRENDLN.OUT"); }

 private:
  bool read_some(int ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<size_t>(n));
    return true;
  }
  std::string dir_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string out_;
  size_t seen_ = 0;
};

// The session: at each step the question shown, then the keys typed.
struct Step {
  const char* shown;
  const char* keys;
};
const Step kSession[] = {
    {"HIT <CR> TO CONTINUE...", "\r"},
    {"ENTER <CR> TO BEGIN...", "\r"},
    {"WHAT ORDER EQUATION TO FIT THE CURVE:", "2\r"},
    {"Do you want a plot", "n\r"},
    {"DO YOU WANT TO TRY ANOTHER ORDER EQN (Y OR N):", "y\r"},
    {"WHAT ORDER EQUATION TO FIT THE CURVE:", "1\r"},
    {"Do you want a plot", "y\r"},
    {"HIT <CR> TO CONTINUE", "\r"},
    {"DO YOU WANT TO TRY ANOTHER ORDER EQN (Y OR N):", "n\r"},
};

// The report of a run whose keyboard input ends after the first `steps`
// steps: it ends at the same question, with the records written before it.
std::optional<std::string> report_after(size_t steps) {
  e2e::Inputs in;
  in.point_file = kPoints;
  in.old_report = kOldReport;
  for (size_t i = 0; i < steps; ++i) {
    std::string keys = kSession[i].keys;
    keys.back() = '\n';
    in.stdin_bytes += keys;
  }
  return e2e::run(in).report;
}

// Drives the session up to step `at`, where it waits at that step's question.
void drive_to(PtyRun& run, size_t at) {
  for (size_t i = 0; i < at; ++i) {
    ASSERT_TRUE(run.wait_for(kSession[i].shown)) << "step " << i << ": " << kSession[i].shown;
    run.type(kSession[i].keys);
  }
  ASSERT_TRUE(run.wait_for(kSession[at].shown)) << "step " << at << ": " << kSession[at].shown;
}

TEST(Interrupt, EachQuestionKeepsTheReportSoFar) {
  enum How { kCtrlC, kTerm, kHangUp };
  struct Case {
    size_t at;  // the step whose question is up
    How how;
    int signal;
  } cases[] = {
      {0, kCtrlC, SIGINT}, {1, kCtrlC, SIGINT}, {2, kCtrlC, SIGINT},  {3, kCtrlC, SIGINT},
      {4, kCtrlC, SIGINT}, {5, kCtrlC, SIGINT}, {7, kCtrlC, SIGINT},  {8, kCtrlC, SIGINT},
      {2, kTerm, SIGTERM}, {7, kTerm, SIGTERM}, {0, kHangUp, SIGHUP}, {4, kHangUp, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at step " + std::to_string(c.at) + " (" + kSession[c.at].shown + "), signal " +
                 std::to_string(c.signal));
    PtyRun run("none");
    ASSERT_TRUE(run.started());
    drive_to(run, c.at);
    if (c.how == kCtrlC) run.type("\x03");
    if (c.how == kTerm) run.signal(SIGTERM);
    if (c.how == kHangUp) run.hang_up();
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "wait status " << status;
    EXPECT_EQ(run.report(), report_after(c.at));
  }
}

// Ctrl-C while the picture is up in the terminal: the main screen, the cursor
// and the terminal's mode come back, and the report holds the fit's records.
TEST(Interrupt, CtrlCDuringATerminalPlotRestoresTheTerminal) {
  PtyRun run("terminal");
  ASSERT_TRUE(run.started());
  const termios before = run.mode();
  drive_to(run, 6);
  run.type(kSession[6].keys);
  // Without answers to its questions the terminal gets half blocks, and then
  // the picture's prompt as text.
  ASSERT_TRUE(run.wait_for("\x1b[?1049h")) << "no alternate screen";
  ASSERT_TRUE(run.wait_for("\xe2\x96\x80")) << "no half blocks";
  ASSERT_TRUE(run.wait_for(kSession[7].shown)) << "no prompt";
  run.type("\x03");
  const int status = run.wait_exit();
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "wait status " << status;
  EXPECT_NE(run.rest().find("\x1b[?25h\x1b[?1049l"), std::string::npos)
      << "the alternate screen was not left";
  const termios after = run.mode();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(run.report(), report_after(7));
}

// Without the interrupt, the same keys give the whole session: the report of
// an interrupted run is a prefix of it.
TEST(Interrupt, ReportsSoFarArePrefixesOfTheWholeReport) {
  const std::optional<std::string> whole = report_after(std::size(kSession));
  ASSERT_TRUE(whole.has_value());
  for (size_t at : {2u, 3u, 5u}) {
    const std::optional<std::string> part = report_after(at);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(whole->compare(0, part->size(), *part), 0) << "at step " << at;
    EXPECT_LT(part->size(), whole->size()) << "at step " << at;
  }
}

// The session log's end record names the signal, after the records so far.
TEST(Interrupt, TheLogRecordsTheSignal) {
  struct Case {
    size_t at;
    int signal;
    std::vector<std::string> records;
    const char* points;  // in the start record
  } cases[] = {
      // Before the points are loaded, the start record has no count of them.
      {0, SIGTERM, {"start", "end"}, "\"points\":null"},
      {4, SIGINT, {"start", "fit", "end"}, "\"points\":5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at step " + std::to_string(c.at));
    const std::string log =
        (fs::temp_directory_path() / ("trendln-signal-" + std::to_string(getpid()) + ".jsonl"))
            .string();
    fs::remove(log);
    PtyRun run("none", {"--log", log});
    ASSERT_TRUE(run.started());
    drive_to(run, c.at);
    run.signal(c.signal);
    ASSERT_NE(run.wait_exit(), -1) << "the program did not end";
    const std::string text = e2e::read_file(log).value_or("");
    fs::remove(log);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), c.records.size()) << text;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("{\"record\":\"" + c.records[i] + "\"", 0), 0u) << lines[i];
    }
    EXPECT_NE(lines.front().find(c.points), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back(),
              "{\"record\":\"end\",\"how\":\"signal\",\"signal\":" + std::to_string(c.signal) +
                  ",\"status\":" + std::to_string(128 + c.signal) + "}");
  }
}

}  // namespace
