// SPDX-License-Identifier: MIT
// Hints on the standard error (textio/notice.h) where the console leaves a
// user stuck: a point file longer than the program takes, a point file whose
// name differs only in case.
#ifndef TRENDLN_HINTS_H_
#define TRENDLN_HINTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/source.h"

namespace trendln {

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

// The name of an entry of the folder `dir` that differs from `name` only in
// the case of its ASCII letters (the first such in byte order); "" when there
// is none, or the folder cannot be read.
//   "TRENDLN.INP" beside "trendln.inp" -> "trendln.inp"
std::string case_variant(const char* dir, std::string_view name);

// When the current folder holds a case variant of the point file's name:
// the notice that names it, and how to rename it.
//   "no TRENDLN.INP here, but trendln.inp: the name must be TRENDLN.INP, in
//    capitals (mv trendln.inp TRENDLN.INP)"
void tell_case_variant();

}  // namespace trendln

#endif  // TRENDLN_HINTS_H_
