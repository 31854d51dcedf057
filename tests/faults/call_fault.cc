// SPDX-License-Identifier: MIT
// Interposed system calls for fault tests: a call on a file whose name ends
// in a given text fails with a given errno, as the system itself may fail it
// (a full or odd file system, a disk that gives up). Loaded with LD_PRELOAD;
// TRENDLN_FAULT names the faults, separated by ';', each
//   CALL ERRNO SUFFIX [NTH]
// CALL is open (every open and openat), read (a read of a file opened under
// the name), rename, renameat2 or link (by the new name), or malloc (an
// allocation of at least SUFFIX bytes; ERRNO is not used; only in the build
// with CALL_FAULT_MALLOC, which must not be loaded under AddressSanitizer,
// whose allocator it would bypass);
// SUFFIX is held against the name as the program gives it. NTH counts the matching calls from 1 and
// fails only that one (for read: the reads of the file from the NTHth open of it), 0 or none fails
// every one. Every other call is the system's.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Call { kOpen, kRead, kRename, kRenameat2, kLink, kMalloc, kNone };

struct Fault {
  Call call = Call::kNone;
  int err = 0;
  char suffix[256] = {};
  size_t size = 0;  // for malloc
  long nth = 0;
  long seen = 0;
};

constexpr int kMaxFaults = 4;
constexpr int kMaxFds = 1024;

struct Faults {
  std::array<Fault, kMaxFaults> list{};
  int count = 0;
  std::array<bool, kMaxFds> failing_fd{};  // opened under a read fault's name
};

Call call_named(const char* name) {
  struct Name {
    const char* text;
    Call call;
  } names[] = {{"open", Call::kOpen},           {"read", Call::kRead}, {"rename", Call::kRename},
               {"renameat2", Call::kRenameat2}, {"link", Call::kLink}, {"malloc", Call::kMalloc}};
  for (const Name& n : names) {
    if (std::strcmp(n.text, name) == 0) return n.call;
  }
  return Call::kNone;
}

Faults parse() {
  Faults parsed;
  const char* spec = std::getenv("TRENDLN_FAULT");
  if (spec == nullptr) return parsed;
  char text[1024];
  std::snprintf(text, sizeof text, "%s", spec);
  char* save = nullptr;
  for (char* one = strtok_r(text, ";", &save); one != nullptr && parsed.count < kMaxFaults;
       one = strtok_r(nullptr, ";", &save)) {
    char name[16] = {};
    Fault f;
    if (std::sscanf(one, "%15s %d %255s %ld", name, &f.err, f.suffix, &f.nth) < 3) continue;
    f.call = call_named(name);
    if (f.call == Call::kMalloc) f.size = std::strtoul(f.suffix, nullptr, 10);
    if (f.call != Call::kNone) parsed.list[static_cast<size_t>(parsed.count++)] = f;
  }
  return parsed;
}

// Read at the first call that could fail. The reading may itself allocate:
// while it runs, every call is the system's.
Faults g_faults;
enum class Parsed { kNot, kNow, kDone } g_parsed = Parsed::kNot;

Faults& faults() {
  if (g_parsed == Parsed::kNot) {
    g_parsed = Parsed::kNow;
    g_faults = parse();
    g_parsed = Parsed::kDone;
  }
  return g_faults;
}

// From the process's exit on nothing fails: what runs then is the system's
// and the tools' own (a coverage build writes its counts from the
// executable's destructors, which run after the exit handlers, and would
// write damaged counts if an allocation failed).
bool g_exiting = false;

__attribute__((constructor)) void stop_at_exit() {
  std::atexit([] { g_exiting = true; });
}

bool ends_with(const char* path, const char* suffix) {
  if (path == nullptr) return false;
  const size_t n = std::strlen(path), s = std::strlen(suffix);
  return n >= s && std::strcmp(path + n - s, suffix) == 0;
}

// The fault for a call on `path` that fails now, or none; counts the call.
Fault* due(Call call, const char* path) {
  if (g_exiting) return nullptr;
  Faults& all = faults();
  Fault* first = nullptr;
  for (int i = 0; i < all.count; ++i) {
    Fault& f = all.list[static_cast<size_t>(i)];
    if (f.call != call || !ends_with(path, f.suffix)) continue;
    ++f.seen;
    if (first == nullptr && (f.nth == 0 || f.seen == f.nth)) first = &f;
  }
  return first;
}

template <class Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// An open that succeeded: a read fault's file has its descriptor noted.
int opened(const char* path, int fd) {
  if (fd < 0 || fd >= kMaxFds) return fd;
  faults().failing_fd[static_cast<size_t>(fd)] = due(Call::kRead, path) != nullptr;
  return fd;
}

int failed(const Fault* f) {
  errno = f->err;
  return -1;
}

bool takes_mode(int flags) { return (flags & (O_CREAT | O_TMPFILE)) != 0; }

}  // namespace

// The definitions take the system's calls' places: their parameters are
// named here, not as the system's headers name them, two of them are the C
// library's own internal names, and the analyzer takes the fortified
// headers' inline opens for these and loses their va_start.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name,bugprone-reserved-identifier,clang-analyzer-valist.Uninitialized)
extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (takes_mode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (const Fault* f = due(Call::kOpen, path)) return failed(f);
  static const auto next = real<int (*)(const char*, int, ...)>("open");
  return opened(path, next(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (takes_mode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (const Fault* f = due(Call::kOpen, path)) return failed(f);
  static const auto next = real<int (*)(const char*, int, ...)>("open64");
  return opened(path, next(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (takes_mode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (const Fault* f = due(Call::kOpen, path)) return failed(f);
  static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
  return opened(path, next(dir, path, flags, mode));
}

ssize_t read(int fd, void* buf, size_t count) {
  if (fd >= 0 && fd < kMaxFds && faults().failing_fd[static_cast<size_t>(fd)]) {
    errno = EIO;
    for (const Fault& f : faults().list) {
      if (f.call == Call::kRead) errno = f.err;
    }
    return -1;
  }
  static const auto next = real<ssize_t (*)(int, void*, size_t)>("read");
  return next(fd, buf, count);
}

ssize_t __read_chk(int fd, void* buf, size_t count, size_t /*size*/) {
  return read(fd, buf, count);
}

int __open_2(const char* path, int flags) { return open(path, flags); }

int close(int fd) {
  if (fd >= 0 && fd < kMaxFds) faults().failing_fd[static_cast<size_t>(fd)] = false;
  static const auto next = real<int (*)(int)>("close");
  return next(fd);
}

int rename(const char* from, const char* to) {
  if (const Fault* f = due(Call::kRename, to)) return failed(f);
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (const Fault* f = due(Call::kRenameat2, to)) return failed(f);
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return next(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  if (const Fault* f = due(Call::kLink, to)) return failed(f);
  static const auto next = real<int (*)(const char*, const char*)>("link");
  return next(from, to);
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name,bugprone-reserved-identifier,clang-analyzer-valist.Uninitialized)

#ifdef CALL_FAULT_MALLOC
// The allocations of a size: the one that is due fails as the system's
// malloc does when no memory is left (operator new then throws
// std::bad_alloc). glibc's own allocator does the rest.
extern "C" void* __libc_malloc(size_t size);  // NOLINT(bugprone-reserved-identifier)

namespace {
bool parsing() { return g_parsed == Parsed::kNow; }

bool malloc_fails(size_t size) {
  if (parsing() || g_exiting) return false;
  Faults& all = faults();
  bool fail = false;
  for (int i = 0; i < all.count; ++i) {
    Fault& f = all.list[static_cast<size_t>(i)];
    if (f.call != Call::kMalloc || size < f.size) continue;
    ++f.seen;
    fail = fail || f.nth == 0 || f.seen == f.nth;
  }
  return fail;
}
}  // namespace

extern "C" void* malloc(size_t size) {
  if (malloc_fails(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
#endif  // CALL_FAULT_MALLOC
