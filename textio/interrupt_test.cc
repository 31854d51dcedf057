// SPDX-License-Identifier: MIT
#include "textio/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "textio/record.h"
#include "textio/run.h"
#include "textio/source.h"
#include "textio/state.h"

namespace textio {
namespace {

class InterruptTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Catching afresh forgets a signal that a test left noted, which the next
    // test's keyboard read would otherwise take for its own.
    catch_end_signals();
    release_end_signals();
    reset_textio();
  }
};

TEST_F(InterruptTest, ASignalIsNotedAndWakesThePipe) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    catch_end_signals();
    EXPECT_EQ(pending_signal(), 0);
    check_interrupt();  // nothing pending: nothing raised
    raise(sig);
    EXPECT_EQ(pending_signal(), sig);
    pollfd p{signal_fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1) << sig;
    try {
      check_interrupt();
      ADD_FAILURE() << "nothing raised for " << sig;
    } catch (const Interrupted& i) {
      EXPECT_EQ(i.signal, sig);
    }
    release_end_signals();
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the disposition found is not back";
    EXPECT_EQ(signal_fd(), -1);
  }
}

TEST_F(InterruptTest, ASignalIgnoredAtTheStartStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  catch_end_signals();
  raise(SIGHUP);
  EXPECT_EQ(pending_signal(), 0);
  release_end_signals();
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  signal(SIGHUP, SIG_DFL);
}

// A keyboard that waits for a line that never comes: the signal ends the
// wait; a signal that came before the read ends it before any wait.
TEST_F(InterruptTest, TheKeyboardReadEndsOnASignal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  keyboard().reset(fds[0]);
  catch_end_signals();
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  std::string line;
  int raised = 0;
  try {
    keyboard().next_line(line);
  } catch (const Interrupted& i) {
    raised = i.signal;
  }
  later.join();
  EXPECT_EQ(raised, SIGTERM);

  catch_end_signals();
  ASSERT_EQ(write(fds[1], "typed\n", 6), 6);
  raise(SIGINT);
  raised = 0;
  try {
    keyboard().next_line(line);
  } catch (const Interrupted& i) {
    raised = i.signal;
  }
  EXPECT_EQ(raised, SIGINT) << "the typed line was taken instead";
  close(fds[0]);
  close(fds[1]);
}

// A whole run ended by a signal, in a child process, since it ends by the
// signal: what it wrote to the report file is there, a failed close is
// reported, and the process ends by the signal itself.
struct Ended {
  int status;
  std::string err;
};

Ended run_in_child(const char* report, int sig) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    int in[2];
    if (pipe(in) != 0) _exit(3);
    keyboard().reset(in[0]);
    static ReportFile file;
    _exit(run([&] {
      file.open(report);
      file.list("FIRST RECORD");
      raise(sig);
      std::string line;
      keyboard().next_line(line);
    }));
  }
  close(err_pipe[1]);
  Ended ended{-1, ""};
  char buf[512];
  ssize_t n;
  while ((n = read(err_pipe[0], buf, sizeof buf)) > 0) ended.err.append(buf, n);
  close(err_pipe[0]);
  waitpid(pid, &ended.status, 0);
  return ended;
}

TEST_F(InterruptTest, TheRunKeepsTheReportAndEndsByTheSignal) {
  char dir[] = "/tmp/interrupt_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/REPORT.OUT";
  const Ended ended = run_in_child(path.c_str(), SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGTERM) << ended.status;
  EXPECT_EQ(ended.err, "");
  char buf[64] = {};
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::string(buf, read(fd, buf, sizeof buf)), " FIRST RECORD\r\n");
  close(fd);
  unlink(path.c_str());
  rmdir(dir);
}

TEST_F(InterruptTest, AFailedCloseAtTheSignalIsReported) {
  const Ended ended = run_in_child("/dev/full", SIGINT);
  EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGINT) << ended.status;
  EXPECT_NE(ended.err.find("run-time error F6422: CLOSE(/dev/full)\r\n- no space left on device"),
            std::string::npos)
      << ended.err;
}

}  // namespace
}  // namespace textio
