// SPDX-License-Identifier: MIT
// For tests: a pseudo-terminal whose master side plays the user's terminal.
// The code under test gets the slave side; a thread keeps reading what it
// writes (so that large pictures never block) and answers each DA1 query with
// the reply it was given.
#ifndef GRFXDRVR_PTY_TESTING_H_
#define GRFXDRVR_PTY_TESTING_H_

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace grfxdrvr {

class FakeTerminal {
 public:
  // `reply` is sent whenever a DA1 query ("ESC [ c") has come in; empty for a
  // terminal that answers nothing.
  explicit FakeTerminal(std::string reply = "", int cols = 80, int rows = 24)
      : reply_(std::move(reply)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave_, TIOCSWINSZ, &ws);
    // What the slave writes arrives as written (no LF to CR LF), so tests can
    // compare bytes.
    termios t{};
    tcgetattr(slave_, &t);
    t.c_oflag &= ~OPOST;
    tcsetattr(slave_, TCSANOW, &t);
    reader_ = std::thread([this] { read_loop(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    reader_.join();
    if (slave_ >= 0) close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  // The user types.
  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) return;
  }
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Waits up to `ms` for `text` to appear in the output.
  bool wait_for(const std::string& text, int ms = 2000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // What a line reader on the slave would get now without waiting.
  std::string pending_input() {
    termios t{};
    tcgetattr(slave_, &t);
    termios raw = t;
    raw.c_lflag &= ~ICANON;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    char buf[256];
    const ssize_t n = read(slave_, buf, sizeof buf);
    tcsetattr(slave_, TCSANOW, &t);
    return n > 0 ? std::string(buf, n) : "";
  }

 private:
  void read_loop() {
    size_t answered = 0;
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, n);
      const size_t query = output_.find("\x1b[c", answered);
      if (query != std::string::npos) {
        answered = query + 3;
        if (!reply_.empty() && write(master_, reply_.data(), reply_.size()) < 0) return;
      }
    }
  }
  std::string reply_;
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_PTY_TESTING_H_
