// SPDX-License-Identifier: MIT
#include "textio/files.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "textio/failure.h"

namespace textio {
namespace {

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
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (err != nullptr) *err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool write_all(int fd, std::string_view first, std::string_view second, std::string_view third,
               int* err) {
  std::array<std::string_view, 3> pieces{first, second, third};
  size_t at = 0;  // the first piece not yet written whole
  while (at < pieces.size()) {
    std::array<iovec, 3> iov{};
    int count = 0;
    for (size_t i = at; i < pieces.size(); ++i) {
      iov[static_cast<size_t>(count++)] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
    }
    ssize_t n = ::writev(fd, iov.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (err != nullptr) *err = errno;
      return false;
    }
    for (auto left = static_cast<size_t>(n); at < pieces.size(); ++at) {
      if (left < pieces[at].size()) {
        pieces[at].remove_prefix(left);
        break;
      }
      left -= pieces[at].size();
    }
  }
  return true;
}

int open_file(const char* name, Create create, int* fd) {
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
  v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

bool close_all_quietly() {
  bool ok = true;
  // close_quietly() unregisters, so take a copy first.
  std::vector<OpenFile*> files = open_files();
  for (OpenFile* f : files) ok = f->close_quietly() && ok;
  open_files().clear();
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
