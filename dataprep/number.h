// SPDX-License-Identifier: MIT
// Numbers in table cells, and numbers and points written for the point file.
//
// parse_number takes the plain decimal form that spreadsheets and programs
// write: an optional sign, digits with at most one decimal mark, an optional
// exponent E or e with an optional sign. Blanks around it are fine. The
// conversion is exact: the nearest double, ties to even.
//   "315.97" -> 315.97;  " -2.5e-3 " -> -0.0025;  ".5" -> 0.5;  "5." -> 5
//   "315,97" with the comma as mark -> 315.97 (and "315.97" is then no number)
//   "", "1,234.5", "33l.2", "inf", "nan", "0x1p3", "1e" -> kNotNumber
//   "1e999", "1e-400" -> kOutOfRange (beyond a double, or not 0 and so small
//   that it would become 0);  "1e-310" -> the subnormal;  "0e-999" -> 0
//
// is_missing tells the cells that stand for a value that was not measured:
// empty (or blanks), and NA, N/A, #N/A, NaN and NULL in any case, as R,
// pandas, spreadsheets and databases write them.
//   "", " ", "NA", "n/a", "#N/A", "NaN", "nan", "null", "NULL" -> true
//   "0", "-", "none", "nana" -> false
//
// format_number writes the shortest text that reads back as the same double
// (at most 17 significant digits), in a form the point file's reader takes.
//   315.97 -> "315.97";  1960 -> "1960";  0.1 -> "0.1";  1e21 -> "1e+21"
//
// written_shortest tells how much of a number's text format_number would
// give back for it, which may then be copied rather than formatted: a plain
// decimal (no exponent, no plus, no leading zero) of at most 15 significant
// digits, less the zeros that end it after the point (and the point after
// them), when it is no longer than the exponent form of the same digits;
// 0 for any other text.
//   "316.9" -> 5;  "1960" -> 4;  "316.90" -> 5;  "5." -> 1;  "-0.5" -> 4;  "0.0" -> 1
//   "-0", "+1", "01", ".5", "1e3", "0.0001", "100000", "1234567890.123456" -> 0
#ifndef DATAPREP_NUMBER_H_
#define DATAPREP_NUMBER_H_

#include <string>
#include <string_view>

namespace dataprep {

struct Point {
  double x = 0, y = 0;
};

enum class Mark { kPoint, kComma };
enum class Parsed { kOk, kNotNumber, kOutOfRange };

Parsed parse_number(std::string_view text, Mark mark, double* value);
// The same, and *written: written_shortest(text) (0 with the comma as mark).
Parsed parse_number(std::string_view text, Mark mark, double* value, size_t* written);
inline bool is_number(std::string_view text, Mark mark) {
  double v;
  return parse_number(text, mark, &v) == Parsed::kOk;
}

bool is_missing(std::string_view text);

std::string format_number(double v);
size_t written_shortest(std::string_view text);

}  // namespace dataprep

#endif  // DATAPREP_NUMBER_H_
