// SPDX-License-Identifier: MIT
#include "trendln/hints.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "textio/notice.h"
#include "trendln/pointfile.h"

namespace trendln {
namespace {

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for a negative char other than EOF, so bytes above 127 go through
    // unsigned char first.
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

}  // namespace

std::string case_variant(const char* dir, std::string_view name) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return "";
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    // readdir promises no order, so the smallest match is kept: of "trendln.inp" and "Trendln.inp"
    // the second wins, as 'T' sorts before 't'. An exact match is no variant.
    if (entry != name && same_but_case(entry, name) && (found.empty() || entry < found)) {
      // Copied, because the next readdir may overwrite the entry's name.
      found = entry;
    }
  }
  ::closedir(d);
  return found;
}

void tell_case_variant() {
  // Only ENOENT means the name is absent; after another error, such as EACCES, nothing is said.
  if (::access(kPointFile, F_OK) == 0 || errno != ENOENT) return;
  const std::string variant = case_variant(".", kPointFile);
  if (variant.empty()) return;
  // Only its letters differ from the point file's name: it needs no quoting.
  textio::notice("no " + std::string(kPointFile) + " here, but " + variant + ": the name must be " +
                 kPointFile + ", in capitals (mv " + variant + " " + kPointFile + ")");
}

}  // namespace trendln
