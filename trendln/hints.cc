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

std::string limit_notice_text(int64_t points, Counted how) {
  const std::string most = std::to_string(kMaxPoints);
  const char* about = how == Counted::kAtLeast ? "at least "
                      : how == Counted::kMore  ? "more than "
                                               : "";
  return std::string(kPointFile) + " holds " + about + std::to_string(points) +
         " points: only the first " + most + " are fitted; dataprep --thin " + most +
         " or --bins " + most + " brings a table down to " + most + " points";
}

std::string count_left_out(textio::LineSource& file, int64_t taken, int64_t most) {
  int64_t points = taken;
  Counted how = Counted::kAll;
  double x = 0, y = 0;
  try {
    while (read_point(file, x, y)) {
      if (points == most) {
        how = Counted::kMore;
        break;
      }
      ++points;
    }
  } catch (const textio::Failure& e) {
    if (e.kind() != textio::Failure::Kind::kFile) throw;
    how = Counted::kAtLeast;
  }
  return limit_notice_text(points, how);
}

void tell_points_left_out(textio::LineSource& file, int64_t taken) {
  textio::notice(count_left_out(file, taken));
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
