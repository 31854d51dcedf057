// SPDX-License-Identifier: MIT
// For tests and the fuzz target: a point file held in memory.
#ifndef DATAPREP_TESTING_H_
#define DATAPREP_TESTING_H_

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "dataprep/check.h"

namespace dataprep {

// Checks `bytes` as the point file `name`, from a file in memory; a memory
// file that cannot be made is a check that fails with the reason.
inline Checked check_bytes(std::string_view bytes, const std::string& name = "TRENDLN.INP") {
  const int fd = ::memfd_create("dataprep-check", MFD_CLOEXEC);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok || ::lseek(fd, 0, SEEK_SET) != 0) {
    if (fd >= 0) ::close(fd);
    return Checked{false, {}, "no memory file", 0};
  }
  return check_points(fd, name, Keep::kPoints);
}

}  // namespace dataprep

#endif  // DATAPREP_TESTING_H_
