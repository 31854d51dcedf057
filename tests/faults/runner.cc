// SPDX-License-Identifier: MIT
#include "tests/faults/runner.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace faults {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr int kExecFailed = 127;

// The program, where every user may run it: the build folder may lie in a
// home that an unprivileged user cannot enter, so a copy is made once.
const std::string& public_binary() {
  static const std::string path = [] {
    static Folder folder(0755);
    std::string copy = folder / "trendln";
    fs::copy_file(TRENDLN_BINARY, copy, fs::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path;
}

// Drains a pipe into a string on a thread of its own, so that a program that
// writes much never blocks, and no file (subject to a file-size limit, or
// taking room on a full disk) holds its output.
class Drain {
 public:
  // Returns the writing end for the child; -1 when the pipe cannot be had.
  int start() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return -1;
    read_end_ = p[0];
    thread_ = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(read_end_, buf, sizeof buf)) > 0)
        bytes_.append(buf, static_cast<size_t>(n));
    });
    return p[1];
  }
  // Waits for the end of the output (every writer gone).
  std::string finish() {
    if (thread_.joinable()) thread_.join();
    if (read_end_ >= 0) ::close(read_end_);
    read_end_ = -1;
    return bytes_;
  }
  ~Drain() { finish(); }

 private:
  int read_end_ = -1;
  std::thread thread_;
  std::string bytes_;
};

// The descriptor a stream is made of in the child, or -1 for none. An open
// pipe's writing end is left in *held, to be closed once the program ends.
int open_stream(Stream s, bool output, const std::string& stdin_path, Drain& drain,
                const std::string& stdin_bytes, int* held) {
  switch (s) {
    case Stream::kOpenPipe: {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) return -1;
      // The bytes fit the pipe's buffer (a session is a few lines).
      if (::write(p[1], stdin_bytes.data(), stdin_bytes.size()) < 0) return -1;
      *held = p[1];
      return p[0];
    }
    case Stream::kCaught:
      return output ? drain.start() : ::open(stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    case Stream::kDevFull:
      return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stream::kDevZero:
      return ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    case Stream::kBrokenPipe: {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) return -1;
      ::close(p[0]);  // nobody will ever read it
      return p[1];
    }
    case Stream::kClosed:
      return -1;
  }
  return -1;
}

}  // namespace

Folder::Folder(mode_t mode) {
  std::string tmpl = "/tmp/trendln-faults-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  ::chmod(tmpl.c_str(), mode);
  path_ = tmpl;
}

Folder::~Folder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string unprivileged_unavailable() {
  if (::geteuid() != 0) return "";
  if (::access(kSetpriv, X_OK) != 0) return "running as root, and setpriv is not installed";
  if (::getpwnam("nobody") == nullptr) return "running as root, and there is no user nobody";
  // A user namespace may map no other user; see whether becoming nobody works.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kSetpriv, kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/true",
            static_cast<char*>(nullptr));
    ::_exit(kExecFailed);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0)
    return "running as root, and setpriv cannot become nobody here";
  return "";
}

Result run(const Launch& launch) {
  Folder private_dir(0700);
  const std::string in_path = private_dir / "stdin";
  write_file(in_path, launch.stdin_bytes, 0600);
  Drain out, err;
  int held = -1;
  const int fds[3] = {
      open_stream(launch.stdin_stream, false, in_path, out, launch.stdin_bytes, &held),
      open_stream(launch.stdout_stream, true, in_path, out, launch.stdin_bytes, &held),
      open_stream(launch.stderr_stream, true, in_path, err, launch.stdin_bytes, &held)};

  const std::string program = !launch.program.empty() ? launch.program
                              : launch.as_nobody      ? public_binary()
                                                      : std::string(TRENDLN_BINARY);
  std::vector<std::string> args;
  if (launch.as_nobody && ::geteuid() == 0) {
    args = {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  args.push_back(program);
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = launch.env;
  for (const char* own : {"PATH=/usr/bin:/bin", "TRENDLN_DISPLAY=none"}) {
    const std::string_view name(own, std::string_view(own).find('=') + 1);
    const bool given = std::any_of(launch.env.begin(), launch.env.end(),
                                   [&](const std::string& e) { return e.starts_with(name); });
    if (!given) env_strings.emplace_back(own);
  }
  // A coverage build rewrites its count files at exit; under a file-size
  // limit that write is cut, and the cut files give garbage to every later
  // run and to the report. Such a run's counts go to a folder thrown away.
  // Other builds ignore the variable.
  if (launch.file_size_limit >= 0) {
    env_strings.push_back("GCOV_PREFIX=" + private_dir / "counts");
  }
  std::vector<char*> envp;
  envp.reserve(env_strings.size() + 1);
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls from here on.
    if (::chdir(launch.dir.c_str()) != 0) ::_exit(kExecFailed);
    // Move the streams' descriptors out of the way first, then into place.
    int moved[3];
    for (int i = 0; i < 3; ++i) moved[i] = fds[i] < 0 ? -1 : ::fcntl(fds[i], F_DUPFD, 10);
    for (int i = 0; i < 3; ++i) {
      if (moved[i] < 0) {
        ::close(i);
      } else {
        ::dup2(moved[i], i);
        ::close(moved[i]);
      }
    }
    if (launch.file_size_limit >= 0) {
      const rlimit lim{static_cast<rlim_t>(launch.file_size_limit),
                       static_cast<rlim_t>(launch.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &lim);
      ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    }
    if (launch.memory_limit >= 0) {
      const rlimit lim{static_cast<rlim_t>(launch.memory_limit),
                       static_cast<rlim_t>(launch.memory_limit)};
      ::setrlimit(RLIMIT_AS, &lim);
    }
    // The program must ignore a broken pipe itself.
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kExecFailed);
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }

  std::thread signaller;
  if (launch.signal != 0) {
    signaller = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(launch.signal_after_ms));
      ::kill(pid, launch.signal);
    });
  }
  Result r;
  r.status = e2e::wait_for_exit(pid, launch.timeout_seconds, &r.timed_out, &r.max_rss_kb);
  if (signaller.joinable()) signaller.join();
  if (held >= 0) ::close(held);
  r.out = out.finish();
  r.err = err.finish();
  return r;
}

}  // namespace faults
