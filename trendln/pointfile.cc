// SPDX-License-Identifier: MIT
#include "trendln/pointfile.h"

#include "textio/notice.h"
#include "trendln/storage.h"

namespace trendln {

bool read_point(textio::LineSource& file, double& x, double& y, textio::ReadObserver* observer,
                textio::Where where) {
  return textio::read_list(file, {&x, &y}, textio::EofBranch::kYes, observer, where) ==
         textio::ReadEnd::kDone;
}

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
  // Scratch for read_point; only whether a point was read matters here.
  double x = 0, y = 0;
  try {
    while (read_point(file, x, y)) {
      // Tested after a successful read and before counting it, so a file with exactly `most`
      // points still ends as kAll. With 1001 taken and most = 1003, the third further point stops
      // the count at "more than 1003".
      if (points == most) {
        how = Counted::kMore;
        break;
      }
      ++points;
    }
  } catch (const textio::Failure& e) {
    // Only a failure of kind kFile ends the count; the point that raised it is not included. Other
    // kinds pass on to the caller.
    if (e.kind() != textio::Failure::Kind::kFile) throw;
    how = Counted::kAtLeast;
  }
  return limit_notice_text(points, how);
}

// Counting moves the file's read position on, so the points to be fitted must be loaded first.
void tell_points_left_out(textio::LineSource& file, int64_t taken) {
  textio::notice(count_left_out(file, taken));
}

}  // namespace trendln
