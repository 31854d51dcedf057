// SPDX-License-Identifier: MIT
// Times whole runs of programs, for the session benchmark.
//
//   spawn_timer ROUNDS NAME DIR STDIN STDOUT EXPECTED PROGRAM [NAME DIR ...]...
//
// Each round runs every program once, in turn, in its folder DIR, with its
// standard input read from STDIN and its standard output written to STDOUT
// (both relative to DIR unless absolute; the environment is passed on). Both
// are opened, and STDOUT cut, before the run's clock starts. The programs take
// turns so that a busy machine slows them all alike, and the first program
// of a round moves on by one each round so that none always runs after the
// same one.
//
// A run is only timed when it did the whole session: it must end with status
// 0 and, unless EXPECTED is "-", leave in DIR a standard output and a
// TRENDLN.OUT byte for byte equal to EXPECTED/console.out and
// EXPECTED/TRENDLN.OUT. After the check the report's first byte is spoilt, so
// that a run that writes no report cannot pass on the bytes of an earlier
// one; the file keeps its size, so every run still cuts a full report. A run
// that fails stops the timing and no figure is printed.
//
// Prints one line per program: its name, the median, the fastest and the
// slowest wall time of a run in microseconds, from the spawn to the end, and
// the median CPU time of a run (user and system, from the kernel's account
// of the child). On a busy machine the wall time grows with the waits for a
// core; the CPU time much less.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFieldsPerProgram = 6;
constexpr int kMaxRounds = 100000;
constexpr char kReport[] = "TRENDLN.OUT";

struct Program {
  std::string name, dir, in, out, expected, path;
  std::vector<double> micros, cpu_micros;
};

struct Timing {
  double wall = -1, cpu = -1;  // microseconds; wall < 0: the run failed
};

std::optional<std::string> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool same_file(const std::string& got, const std::string& want) {
  const auto a = slurp(got), b = slurp(want);
  return a && b && *a == *b;
}

// A file of a program's run: in its folder unless the name is absolute.
std::string in_dir(const Program& p, const std::string& name) {
  return name.starts_with('/') ? name : p.dir + "/" + name;
}

// The check of a finished run against its expected bytes; "" when it passed.
std::string check(const Program& p) {
  if (p.expected == "-") return "";
  const std::string report = in_dir(p, kReport);
  if (!same_file(in_dir(p, p.out), p.expected + "/console.out")) {
    return "its standard output differs from " + p.expected + "/console.out";
  }
  if (!same_file(report, p.expected + "/" + kReport)) {
    return std::string("its ") + kReport + " differs from " + p.expected + "/" + kReport;
  }
  const int fd = open(report.c_str(), O_WRONLY);
  const bool spoilt = fd >= 0 && pwrite(fd, "#", 1, 0) == 1;
  if (fd >= 0) close(fd);
  return spoilt ? "" : "its report could not be marked as seen";
}

// One run; its wall time negative when it could not be started or did not
// end with status 0.
Timing run_once(const Program& p) {
  // The standard input and output are opened, and the old output cut, before
  // the clock starts: cutting a file that holds data waits on the file system
  // for a good part of a millisecond here, and that is the harness's work,
  // not the program's (a short session's console would pay it and the
  // floor's empty one not).
  const int in = open(in_dir(p, p.in).c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(in_dir(p, p.out).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, p.dir.c_str());
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  char* argv[] = {const_cast<char*>(p.path.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int err = posix_spawn(&pid, p.path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in);
  close(out);
  if (err != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const auto micros = [](const timeval& t) { return 1e6 * double(t.tv_sec) + double(t.tv_usec); };
  return {std::chrono::duration<double, std::micro>(end - start).count(),
          micros(usage.ru_utime) + micros(usage.ru_stime)};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 + kFieldsPerProgram || (argc - 2) % kFieldsPerProgram != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS NAME DIR STDIN STDOUT EXPECTED PROGRAM...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  if (rounds < 1 || rounds > kMaxRounds) {
    std::fprintf(stderr, "%s: ROUNDS must lie in 1..%d\n", argv[0], kMaxRounds);
    return 2;
  }
  std::vector<Program> programs;
  for (int i = 2; i < argc; i += kFieldsPerProgram) {
    programs.push_back(
        {argv[i], argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], argv[i + 5], {}, {}});
  }
  const size_t count = programs.size();
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < count; ++k) {
      Program& p = programs[(r + k) % count];
      const Timing t = run_once(p);
      if (t.wall < 0) {
        std::fprintf(stderr, "%s: %s (%s) failed to run or did not end with status 0\n", argv[0],
                     p.name.c_str(), p.path.c_str());
        return 1;
      }
      const std::string failed = check(p);
      if (!failed.empty()) {
        std::fprintf(stderr, "%s: %s (%s): %s\n", argv[0], p.name.c_str(), p.path.c_str(),
                     failed.c_str());
        return 1;
      }
      p.micros.push_back(t.wall);
      p.cpu_micros.push_back(t.cpu);
    }
  }
  for (const Program& p : programs) {
    const auto [lo, hi] = std::minmax_element(p.micros.begin(), p.micros.end());
    std::printf("%s %.1f %.1f %.1f %.1f\n", p.name.c_str(), median(p.micros), *lo, *hi,
                median(p.cpu_micros));
  }
  return 0;
}
