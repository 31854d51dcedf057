// SPDX-License-Identifier: MIT
#include "textio/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace textio {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_pending = 0;
int g_pipe[2] = {-1, -1};
bool g_installed = false;
struct sigaction g_previous[std::size(kEndSignals)] = {};

void on_end_signal(int sig) {
  const int saved_errno = errno;
  if (g_pending == sig) {
    // Asked twice: the main flow did not get to it.
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one waits and ends the process once
    // the handler returns.
    raise(sig);
  }
  // A signal of another kind replaces the first: SIGINT, then SIGTERM, leaves SIGTERM pending and
  // the process running.
  g_pending = sig;
  const char byte = 1;
  // A full pipe already wakes the reader, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void catch_end_signals() {
  g_pending = 0;
  if (g_installed) {
    char drain[16];
    // The read end does not block, so the loop stops at an empty pipe. A byte left here would make
    // signal_fd() readable with nothing pending.
    while (read(g_pipe[0], drain, sizeof drain) > 0) {
    }
    return;
  }
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // Blocks all three during the handler, so none cuts in between its test of g_pending and the
  // store.
  for (int sig : kEndSignals) sigaddset(&action.sa_mask, sig);
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &action, nullptr);
  }
  g_installed = true;
}

void release_end_signals() {
  if (!g_installed) return;
  // The handlers go before the pipe: one that ran after the close would write to a descriptor
  // closed or reused.
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &g_previous[i], nullptr);
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g_installed = false;
}

int pending_signal() { return g_pending; }

int signal_fd() { return g_pipe[0]; }

void check_interrupt() {
  if (g_pending != 0) throw Interrupted{g_pending};
}

void raise_default(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

}  // namespace textio
