// SPDX-License-Identifier: MIT
#include "trendln/hints.h"

#include <dirent.h>

#include <cctype>

#include "textio/failure.h"
#include "textio/notice.h"
#include "trendln/pointfile.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

}  // namespace

std::string limit_notice_text(int64_t points, bool at_least) {
  const std::string most = std::to_string(kMaxPoints);
  return std::string(kPointFile) + " holds " + (at_least ? "at least " : "") +
         std::to_string(points) + " points: only the first " + most +
         " are fitted; dataprep --thin " + most + " or --bins " + most +
         " brings a table down to " + most + " points";
}

void tell_points_left_out(textio::LineSource& file, int64_t taken) {
  int64_t points = taken;
  bool at_least = false;
  double x = 0, y = 0;
  try {
    while (read_point(file, x, y)) ++points;
  } catch (const textio::Failure& e) {
    if (e.kind() != textio::Failure::Kind::kFile) throw;
    at_least = true;
  }
  textio::notice(limit_notice_text(points, at_least));
}

std::string case_variant(const char* dir, std::string_view name) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return "";
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry != name && same_but_case(entry, name) && (found.empty() || entry < found)) {
      found = entry;
    }
  }
  ::closedir(d);
  return found;
}

void tell_case_variant() {
  const std::string variant = case_variant(".", kPointFile);
  if (variant.empty()) return;
  // Only its letters differ from the point file's name: it needs no quoting.
  textio::notice("no " + std::string(kPointFile) + " here, but " + variant + ": the name must be " +
                 kPointFile + ", in capitals (mv " + variant + " " + kPointFile + ")");
}

}  // namespace trendln
