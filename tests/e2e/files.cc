// SPDX-License-Identifier: MIT
#include "tests/e2e/files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace e2e {

bool write_file(const std::string& path, std::string_view bytes, mode_t mode) {
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the check below.
    f.close();
    if (!f) return false;
  }
  // Sets the exact mode, whatever the umask or an existing file's permissions.
  return ::chmod(path.c_str(), mode) == 0;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  // An empty file yields an empty string, not nullopt.
  s << f.rdbuf();
  return s.str();
}

}  // namespace e2e
