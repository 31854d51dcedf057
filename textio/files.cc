// SPDX-License-Identifier: MIT
#include "textio/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "textio/failure.h"

namespace textio {
namespace {

// Opens files by trying access modes in turn, writes bytes out in full, maps errno values to
// failure codes and keeps the list of open files for the end of a run. The list holds pointers it
// does not own, so an OpenFile has to be unregistered before it is destroyed. Both closing
// functions walk a copy of the list and empty the list itself afterwards.
std::vector<OpenFile*>& open_files() {
  static std::vector<OpenFile*> files;
  return files;
}

int open_error_code(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EEXIST:
      return kFileExists;
    case EINVAL:
      return kShareMissing;
    default:
      return kAccessDenied;
  }
}

}  // namespace

bool write_all(int fd, std::string_view bytes, int* err) {
  return write_all(fd, bytes, {}, {}, err);
}

bool write_all(int fd, std::string_view first, std::string_view second, std::string_view third,
               int* err) {
  std::array<std::string_view, 3> pieces{first, second, third};
  for (;;) {
    std::array<iovec, 3> iov{};
    int count = 0;
    for (const std::string_view piece : pieces) {
      // Empty pieces are left out, so a count of 0 means that everything has been written.
      if (!piece.empty())
        iov[static_cast<size_t>(count++)] = {const_cast<char*>(piece.data()), piece.size()};
    }
    if (count == 0) return true;
    const ssize_t n = ::writev(fd, iov.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (err != nullptr) *err = errno;
      return false;
    }
    // A short write ends inside some piece: drop what went out, in order.
    auto left = static_cast<size_t>(n);
    // With pieces of 3, 4 and 5 bytes and n = 5, taken is 3, 2 and 0; the next round sends the
    // remaining 2 and 5.
    for (std::string_view& piece : pieces) {
      const size_t taken = std::min(left, piece.size());
      piece.remove_prefix(taken);
      left -= taken;
    }
  }
}

int open_file(const char* name, Create create, int* fd) {
  // Without O_EXCL or O_TRUNC, O_CREAT opens an existing file with its contents kept.
  const int extra = O_CLOEXEC | (create == Create::kWhenMissing ? O_CREAT : 0);
  int err = 0;
  for (int mode : {O_RDWR, O_RDONLY, O_WRONLY}) {
    // A read-only try must not create the file: only a try that can write it does.
    int flags = mode | (mode == O_RDONLY ? O_CLOEXEC : extra);
    int f;
    do {
      f = ::open(name, flags, 0666);
    } while (f < 0 && errno == EINTR);
    if (f >= 0) {
      *fd = f;
      return 0;
    }
    err = errno;
  }
  return open_error_code(err);
}

int open_for_reading(const char* name, int* fd) {
  int f;
  do {
    f = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return open_error_code(errno);
  *fd = f;
  return 0;
}

bool same_file(int a, int b) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int write_error_code(int err) {
  switch (err) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EROFS:
    case EINVAL:
    case ETXTBSY:
      return kReadOnly;
    default:
      return kNoSpace;
  }
}

void register_open(OpenFile* f) { open_files().push_back(f); }

void unregister_open(OpenFile* f) {
  auto& v = open_files();
  // Drops every entry equal to f and does nothing when there is none.
  v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

void flush_at_question(Where where) {
  for (OpenFile* f : open_files()) f->flush_at_question(where);
}

bool close_all_quietly() {
  bool ok = true;
  // close_quietly() unregisters, so the list is taken out first: moved, not
  // copied, since this is also the end of a run that ran out of memory.
  std::vector<OpenFile*> files;
  files.swap(open_files());
  for (OpenFile* f : files) ok = f->close_quietly() && ok;
  return ok;
}

void close_all_checked() {
  std::vector<OpenFile*> files = open_files();
  size_t i = 0;
  try {
    for (; i < files.size(); ++i) files[i]->close_checked();
  } catch (const Failure&) {
    // The rest are closed before the first failure goes on.
    for (++i; i < files.size(); ++i) files[i]->close_quietly();
    open_files().clear();
    throw;
  }
  open_files().clear();
}

}  // namespace textio
