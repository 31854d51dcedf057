// SPDX-License-Identifier: MIT
#include "dataprep/entry.h"

#include "dataprep/quoted.h"

namespace dataprep {

// Turns typed lines into points: enter_points prompts and reads, parse_entry splits the line and
// parses both fields, and a refused line brings its reason and a new prompt.
bool parse_entry(std::string_view line, Mark mark, Point* p, std::string* why) {
  // With a decimal comma the comma belongs to the number, so "1960; 316,9" splits only at the
  // semicolon and blank.
  const char separator = mark == Mark::kComma ? ';' : ',';
  auto separates = [&](char c) { return c == ' ' || c == '\t' || c == '\r' || c == separator; };
  std::vector<std::string_view> fields;
  for (size_t i = 0; i < line.size();) {
    if (separates(line[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !separates(line[end])) ++end;
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  if (fields.size() != 2) {
    *why = "x and y are needed: two numbers";
    return false;
  }
  // Use *p only on true: in "1960 abc", x is parsed before y fails.
  double* values[] = {&p->x, &p->y};
  for (size_t k = 0; k < 2; ++k) {
    switch (parse_number(fields[k], mark, values[k])) {
      case Parsed::kOk:
        break;
      case Parsed::kOutOfRange:
        *why = quoted(fields[k]) +
               " is out of range (a double holds 0 and magnitudes from 4.9e-324 to 1.8e+308)";
        return false;
      case Parsed::kNotNumber:
        *why = quoted(fields[k]) + " is not a number";
        return false;
    }
  }
  return true;
}

std::vector<Point> enter_points(std::istream& in, std::ostream& out, Mark mark) {
  std::vector<Point> points;
  std::string line;
  for (;;) {
    out << kEntryPrompt << std::flush;
    // getline drops the LF but keeps a CR, hence the "\r" test. A line of blanks alone is not
    // empty and is asked for again.
    if (!std::getline(in, line) || line.empty() || line == "\r") break;
    Point p;
    std::string why;
    if (parse_entry(line, mark, &p, &why)) {
      points.push_back(p);
    } else {
      out << "  " << why << "; again:\n";
    }
  }
  // The end of the input leaves the cursor after the prompt.
  if (!in) out << "\n";
  return points;
}

}  // namespace dataprep
