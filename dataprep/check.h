// SPDX-License-Identifier: MIT
// Checking a point file: it is read with the program's own point read
// (trendln/pointfile.h), and each point is held against the line it stands
// on. The first point that is not read as written is the answer, with its
// line and column (from 1):
//   "1 2\n3 4\n"       -> ok: "2 points, all read as written"
//   "1 2\n33l.2 4\n"   -> F:2:1: "33l.2": trendln stops here with F6103 (invalid REAL)
//   "1975,\n1976 3\n"  -> F:1:1: point 1: only x "1975" on the line; trendln takes
//                         y "1976" from line 2
//   "1960 1,234.5\n"   -> F:1:8: point 1 is (1960, 1): "234.5" after y is never read
//   "1,,2\n"           -> F:1:3: point 1: y is empty; trendln reads it as 0
//   "1 /\n"            -> F:1:3: point 1: a slash ends it before y; trendln reads y as 0
//   "1 2\n3\n"         -> F:2:1: point 2: only x "3" before the end of the file;
//                         trendln drops it
//   "1 2\r3 4\r"        -> F:1:5: "3 4" after a CR is never read: trendln ends a
//                         line's data at a CR and goes on after the next LF; ...
//   ""                 -> not ok: "no points"
// A line longer than kMaxLineBytes is refused with its line number (the
// check never holds more than its buffer of a line; trendln would read on).
#ifndef DATAPREP_CHECK_H_
#define DATAPREP_CHECK_H_

#include <string>
#include <vector>

#include "dataprep/number.h"

namespace dataprep {

constexpr unsigned long kMaxLineBytes = 1UL << 20;

struct Checked {
  bool ok = false;
  std::vector<Point> points;  // as trendln reads them, up to the first problem (when kept)
  std::string message;        // "N points, all read as written", or the problem
  size_t count = 0;           // of the points read
};

enum class Keep { kCount, kPoints };

// Reads the open descriptor (taken over and closed) as the point file `name`;
// the points themselves are kept only when asked, so that a file of any size
// is checked in the same memory.
Checked check_points(int fd, const std::string& name, Keep keep = Keep::kCount);

}  // namespace dataprep

#endif  // DATAPREP_CHECK_H_
