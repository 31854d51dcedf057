// SPDX-License-Identifier: MIT
#include "dataprep/output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "textio/files.h"

namespace dataprep {
namespace {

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

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a link, so a link that leads nowhere also counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool write_file(const std::string& path, std::string_view text, Replace replace,
                std::string* error) {
  const std::string exists_text = path + " exists; --force replaces it";
  // Spares the work in the plain case; move_no_replace has the last word.
  if (replace == Replace::kNo && exists(path)) {
    *error = exists_text;
    return false;
  }
  std::string tmpl = folder_of(path) + ".dataprep-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  // mkstemp writes the real name over the X's, so it needs a buffer that can be changed and ends
  // in a zero.
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = refused(path, "cannot create a file beside it", errno);
    return false;
  }
  // The mode of a file made the ordinary way, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int err = 0;
  // With a mask of 022 this gives 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0) err = errno;
  if (err == 0) textio::write_all(fd, text, &err);
  // Before the move, so that a crash cannot leave the final name on a text that is not yet on
  // disk.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && replace == Replace::kYes) {
    if (::rename(name.data(), path.c_str()) != 0) err = errno;
  } else if (err == 0) {
    err = move_no_replace(name.data(), path.c_str());
    // The file appeared after the test at the top; the message is the same.
    if (err == EEXIST) {
      ::unlink(name.data());
      *error = exists_text;
      return false;
    }
  }
  const bool ok = err == 0;
  if (!ok) {
    ::unlink(name.data());
    *error = refused(path, "cannot write", err);
  }
  return ok;
}

}  // namespace dataprep
