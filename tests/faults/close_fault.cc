// SPDX-License-Identifier: MIT
// Interposed close(2) for fault tests: the close of a file whose name ends
// in the value of TRENDLN_FAIL_CLOSE closes it and then reports EIO, as a
// network file system can when the last of the data does not reach the
// server. Loaded with LD_PRELOAD; every other close is the system's.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const auto real_close = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  const char* suffix = std::getenv("TRENDLN_FAIL_CLOSE");
  bool fail = false;
  if (suffix != nullptr && *suffix != '\0') {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      const size_t s = std::strlen(suffix);
      fail = static_cast<size_t>(n) >= s && std::strcmp(target + n - s, suffix) == 0;
    }
  }
  const int r = real_close(fd);
  if (fail && r == 0) {
    errno = EIO;
    return -1;
  }
  return r;
}
