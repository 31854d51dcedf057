// Times whole runs of programs, for the session benchmark.
//
//   spawn_timer ROUNDS NAME DIR STDIN STDOUT PROGRAM [NAME DIR STDIN STDOUT PROGRAM]...
//
// Each round runs every program once, in turn, in its folder DIR, with its
// standard input read from STDIN and its standard output written to STDOUT
// (both relative to DIR; the environment is passed on). The programs take
// turns so that a busy machine slows them all alike, and the first program
// of a round moves on by one each round so that none always runs after the
// same one. A run that does not end with status 0 stops the timing.
//
// Prints one line per program: its name, the median, the fastest and the
// slowest wall time of a run in microseconds, from the spawn to the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFieldsPerProgram = 5;
constexpr int kMaxRounds = 100000;

struct Program {
  std::string name, dir, in, out, path;
  std::vector<double> micros;
};

// One run; returns its wall time in microseconds, or a negative value when it
// could not be started or did not end with status 0.
double run_once(const Program& p) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, p.dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, p.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  char* argv[] = {const_cast<char*>(p.path.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int err = posix_spawn(&pid, p.path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 + kFieldsPerProgram || (argc - 2) % kFieldsPerProgram != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS NAME DIR STDIN STDOUT PROGRAM...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  if (rounds < 1 || rounds > kMaxRounds) {
    std::fprintf(stderr, "%s: ROUNDS must lie in 1..%d\n", argv[0], kMaxRounds);
    return 2;
  }
  std::vector<Program> programs;
  for (int i = 2; i < argc; i += kFieldsPerProgram) {
    programs.push_back({argv[i], argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], {}});
  }
  const size_t count = programs.size();
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < count; ++k) {
      Program& p = programs[(r + k) % count];
      const double t = run_once(p);
      if (t < 0) {
        std::fprintf(stderr, "%s: %s (%s) failed to run or did not end with status 0\n", argv[0],
                     p.name.c_str(), p.path.c_str());
        return 1;
      }
      p.micros.push_back(t);
    }
  }
  for (const Program& p : programs) {
    const auto [lo, hi] = std::minmax_element(p.micros.begin(), p.micros.end());
    std::printf("%s %.1f %.1f %.1f\n", p.name.c_str(), median(p.micros), *lo, *hi);
  }
  return 0;
}
