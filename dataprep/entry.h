// SPDX-License-Identifier: MIT
// Points typed at the keyboard, one a line: x and y separated by blanks or a
// comma (a semicolon when the decimal mark is a comma). An empty line, or the
// end of the input, ends the entry; a line that is not two numbers is asked
// for again, with the reason.
//   "1960, 316.9" -> (1960, 316.9);  "1960 316.9" -> the same
//   "1960" -> "x and y are needed: two numbers";  "1960 abc" -> "\"abc\" is not a number"
#ifndef DATAPREP_ENTRY_H_
#define DATAPREP_ENTRY_H_

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dataprep/number.h"

namespace dataprep {

constexpr const char* kEntryPrompt = "X, Y: ";

// One typed line: true with *p, or false with *why.
bool parse_entry(std::string_view line, Mark mark, Point* p, std::string* why);

// Asks for points on `out` and reads them from `in` until an empty line.
std::vector<Point> enter_points(std::istream& in, std::ostream& out, Mark mark);

}  // namespace dataprep

#endif  // DATAPREP_ENTRY_H_
