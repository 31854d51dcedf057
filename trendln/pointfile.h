// SPDX-License-Identifier: MIT
// The point file: its name, how one point is read from it, and how the points
// beyond those the program takes are counted. The loader reads every point
// through read_point, and so does any tool that must read a point file
// exactly as the program does.
#ifndef TRENDLN_POINTFILE_H_
#define TRENDLN_POINTFILE_H_

#include <cstdint>
#include <string>

#include "textio/failure.h"
#include "textio/reader.h"
#include "textio/source.h"

namespace trendln {

constexpr const char* kPointFile = "TRENDLN.INP";

// Reads the next point, x first, by list-directed input from the start of a
// new line; true when the read took both values (or was cut short by a slash
// or a null, which leave an item as it was), false at the end of the file,
// which may come after x was filled. A value that is not a number raises the
// read's failure report, naming `where`.
//   "1.5 2.5" -> x 1.5, y 2.5;  "1.5" then "2.5" -> one point;  "" -> false
bool read_point(textio::LineSource& file, double& x, double& y,
                textio::ReadObserver* observer = nullptr,
                textio::Where where = textio::Where::current());

// How a count of the points in a point file ended.
enum class Counted {
  kAll,      // at the end of the file
  kAtLeast,  // at a value that is not a number, or a read error
  kMore,     // at kMostCounted, with more to come
};

// Past this many points the count stops: a file of millions of lines is
// still told of at once.
constexpr int64_t kMostCounted = 10000000;

// The text of the notice of a point file that holds more than the points
// taken: how many, that the first kMaxPoints are fitted, and how dataprep
// brings a table down to them.
//   1500, kAll     -> "TRENDLN.INP holds 1500 points: only the first 1000 are fitted;
//                      dataprep --thin 1000 or --bins 1000 brings a table down to 1000 points"
//   1200, kAtLeast -> "TRENDLN.INP holds at least 1200 points: ..."
//   10000000, kMore -> "TRENDLN.INP holds more than 10000000 points: ..."
std::string limit_notice_text(int64_t points, Counted how);

// Counts the points that `file` holds from its read position on, read as
// the loader reads them, at most `most` in all, and gives the notice's text
// for `taken` points before them. A value that is not a number, or a read
// error, ends the count without a failure: nothing of this becomes part of
// the run.
std::string count_left_out(textio::LineSource& file, int64_t taken, int64_t most = kMostCounted);

// Shows the notice of count_left_out.
void tell_points_left_out(textio::LineSource& file, int64_t taken);

}  // namespace trendln

#endif  // TRENDLN_POINTFILE_H_
