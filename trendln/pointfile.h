// SPDX-License-Identifier: MIT
// The point file: its name and how one point is read from it. The loader reads
// every point through read_point, and so does any tool that must read a point
// file exactly as the program does.
#ifndef TRENDLN_POINTFILE_H_
#define TRENDLN_POINTFILE_H_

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

}  // namespace trendln

#endif  // TRENDLN_POINTFILE_H_
