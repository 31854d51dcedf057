// SPDX-License-Identifier: MIT
#include "dataprep/output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "textio/files.h"

namespace dataprep {
namespace {

constexpr int kMaxLinks = 40;  // as the system follows them
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Puts a text into a file by way of a temporary file beside it. write_file creates that file, sets
// its mode, writes, syncs and closes it, then moves it to its name. err holds the first failure
// and makes the later steps, apart from close, stand aside. The temporary file shares the target's
// folder because a rename cannot cross file systems.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string refused(const std::string& path, const char* what, int err) {
  return path + ": " + what + ": " + std::strerror(err);
}

// The name that `path` leads to through symbolic links in its last part
// (the folders' links the system follows itself); a dangling link leads to
// the name it holds.
//   "TRENDLN.INP" -> "TRENDLN.INP";  "a/l" with l -> "../f" -> "a/../f"
std::string through_links(std::string path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return path;
    std::string to(target.data(), static_cast<size_t>(n));
    if (to[0] != '/') to.insert(0, folder_of(path));
    path = std::move(to);
  }
  return path;
}

// The standard stream that `path` names, or -1: written on its descriptor,
// since the name behind it may be a pipe's or a terminal's, or a file that
// the shell holds open.
int standard_stream(const std::string& path) {
  if (path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1")
    return 1;
  if (path == "/dev/stderr" || path == "/dev/fd/2" || path == "/proc/self/fd/2") return 2;
  return -1;
}

// The temporary file's name, for the signal handler to remove; empty when
// there is none.
std::array<char, 4096> g_temporary{};

void remove_temporary_and_end(int sig) {
  if (g_temporary[0] != '\0') ::unlink(g_temporary.data());
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// While it lives, a signal that ends the program removes the temporary file
// first (a signal ignored at the start stays ignored).
class TemporaryGuard {
 public:
  TemporaryGuard() {
    g_temporary[0] = '\0';
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_end;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndSignals) sigaddset(&action.sa_mask, sig);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
      sigaction(kEndSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &action, nullptr);
    }
  }
  // mkstemp(name), with the signals held until the handler knows the name,
  // so that no signal falls between the file's making and its noting.
  int make(char* name) {
    sigset_t ends, before;
    sigemptyset(&ends);
    for (int sig : kEndSignals) sigaddset(&ends, sig);
    sigprocmask(SIG_BLOCK, &ends, &before);
    const int fd = ::mkstemp(name);
    const int err = errno;
    if (fd >= 0) {
      const size_t n = std::min(std::strlen(name), g_temporary.size() - 1);
      std::memcpy(g_temporary.data(), name, n);
      g_temporary[n] = '\0';
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = err;
    return fd;
  }
  // The temporary file is gone (renamed or removed): nothing to remove.
  static void forget() { g_temporary[0] = '\0'; }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;
  ~TemporaryGuard() {
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
      sigaction(kEndSignals[i], &previous_[i], nullptr);
    g_temporary[0] = '\0';
  }

 private:
  std::array<struct sigaction, std::size(kEndSignals)> previous_{};
};

// Moves tmp to path, never over an existing file: renameat2 where the file
// system has it, else a hard link, which fails as well when path exists.
int move_no_replace(const char* tmp, const char* path) {
  if (::renameat2(AT_FDCWD, tmp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the call or its flag is not supported. Any other error is final, EEXIST
  // among them.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(tmp, path) != 0) return errno;
  ::unlink(tmp);
  return 0;
}

}  // namespace

bool names_standard_output(const std::string& path) { return standard_stream(path) == 1; }

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a link, so a link that leads nowhere also counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string output_problem(const std::string& path, Replace replace) {
  if (standard_stream(path) >= 0) return "";
  struct stat st;
  if (::stat(through_links(path).c_str(), &st) != 0) {
    // Missing, or a dangling link: the file is made. A dangling link's
    // target is new, and so no file is replaced.
    return "";
  }
  if (S_ISDIR(st.st_mode)) {
    std::string in = path;
    if (in.back() != '/') in += '/';
    return path + " is a folder; --force does not replace a folder: name the point file to " +
           "write, such as " + in + "TRENDLN.INP";
  }
  if (S_ISREG(st.st_mode) && replace == Replace::kNo) return path + " exists; --force replaces it";
  return "";
}

class OutputFile::Impl {
 public:
  Impl(const std::string& path, Replace replace) : shown_(path), replace_(replace) {
    const int stream = standard_stream(path);
    if (stream >= 0) {
      fd_ = stream;
      return;
    }
    target_ = through_links(path);
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // A device or FIFO: written as it is.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      own_ = true;
      if (fd_ < 0) err_ = errno;
      return;
    }
    replacing_ = true;
    struct stat old {};
    const bool had = ::stat(target_.c_str(), &old) == 0;
    std::string tmpl = folder_of(target_) + ".dataprep-XXXXXX";
    name_.assign(tmpl.begin(), tmpl.end());
    name_.push_back('\0');
    guard_ = std::make_unique<TemporaryGuard>();
    fd_ = guard_->make(name_.data());
    if (fd_ < 0) {
      create_err_ = errno;
      return;
    }
    own_ = true;
    made_ = true;
    if (had) {
      // The file replaced keeps its mode, and its owner and group where the
      // user may give them (root may; others may keep a group they are in).
      if (::fchmod(fd_, old.st_mode & 07777) != 0) err_ = errno;
      if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int kept_group = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
      }
    } else {
      // The mode of a file made the ordinary way, not mkstemp's 0600.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(fd_, 0666 & ~mask) != 0) err_ = errno;
    }
  }

  ~Impl() {
    if (own_ && fd_ >= 0) ::close(fd_);
    remove();
  }

  void write(std::string_view bytes) {
    if (err_ != 0 || create_err_ != 0) return;
    textio::write_all(fd_, bytes, &err_);
    written_ += static_cast<off_t>(bytes.size());
    // The fsync before the rename waits for every byte to reach the disk;
    // starting the writeback of each few MiB as it is written (without
    // waiting) lets the disk work while the table is still converted.
    if (replacing_ && err_ == 0 && written_ - started_ >= kWritebackStep) {
      (void)::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
  }

  bool commit(std::string* error) {
    std::string problem = output_problem(shown_, replace_);
    if (!problem.empty()) {
      *error = problem;
      return false;
    }
    if (!replacing_) {
      if (own_ && fd_ >= 0 && ::close(fd_) != 0 && err_ == 0) err_ = errno;
      fd_ = -1;
      if (err_ != 0) *error = refused(shown_, "cannot write", err_);
      return err_ == 0;
    }
    if (create_err_ != 0) {
      *error = refused(shown_, "cannot create a file beside it", create_err_);
      return false;
    }
    int err = err_;
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    if (::close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (err == 0 && replace_ == Replace::kYes) {
      if (::rename(name_.data(), target_.c_str()) != 0) err = errno;
    } else if (err == 0) {
      err = move_no_replace(name_.data(), target_.c_str());
      if (err == EEXIST) {
        remove();
        *error = shown_ + " exists; --force replaces it";
        return false;
      }
    }
    if (err != 0) {
      remove();
      *error = refused(shown_, "cannot write", err);
      return false;
    }
    made_ = false;  // renamed into place
    TemporaryGuard::forget();
    return true;
  }

 private:
  // The temporary file, if it is still there, is removed.
  void remove() {
    if (made_) ::unlink(name_.data());
    made_ = false;
    TemporaryGuard::forget();
  }

  std::string shown_;
  Replace replace_;
  std::string target_;
  int fd_ = -1;
  bool own_ = false;        // fd_ is closed here
  bool replacing_ = false;  // through a temporary file
  bool made_ = false;       // the temporary file exists
  static constexpr off_t kWritebackStep = off_t{4} << 20;
  off_t written_ = 0;       // bytes written to the temporary file
  off_t started_ = 0;       // of which their writeback was started
  std::vector<char> name_;  // its name
  std::unique_ptr<TemporaryGuard> guard_;
  int create_err_ = 0;  // why it could not be made
  int err_ = 0;         // the first failure after
};

OutputFile::OutputFile(const std::string& path, Replace replace)
    : impl_(std::make_unique<Impl>(path, replace)) {}
OutputFile::~OutputFile() = default;
void OutputFile::write(std::string_view bytes) { impl_->write(bytes); }
bool OutputFile::commit(std::string* error) { return impl_->commit(error); }

bool write_file(const std::string& path, std::string_view text, Replace replace,
                std::string* error) {
  std::string problem = output_problem(path, replace);
  if (!problem.empty()) {
    *error = problem;
    return false;
  }
  OutputFile file(path, replace);
  file.write(text);
  return file.commit(error);
}

}  // namespace dataprep
