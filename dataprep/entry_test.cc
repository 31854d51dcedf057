// SPDX-License-Identifier: MIT
#include "dataprep/entry.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dataprep {
namespace {

// Checks the typed entry at two levels: a table of single lines through parse_entry, then whole
// sessions through enter_points on string streams, where the exact prompts and messages are
// compared as well as the points.
TEST(ParseEntryTest, Cases) {
  struct Case {
    const char* line;
    Mark mark;
    Point p;
    const char* why;  // "" when the line is a point
  };
  const char* two = "x and y are needed: two numbers";
  // Runs of separators make no empty fields, so ",," has none. With a decimal point, "1960 316,9"
  // splits into three.
  const Case cases[] = {
      {"1960, 316.9", Mark::kPoint, {1960, 316.9}, ""},
      {" 1960\t316.9 \r", Mark::kPoint, {1960, 316.9}, ""},
      {"1960,316.9", Mark::kPoint, {1960, 316.9}, ""},
      {"1960; 316,9", Mark::kComma, {1960, 316.9}, ""},
      {"1960", Mark::kPoint, {}, two},
      {"1 2 3", Mark::kPoint, {}, two},
      {",,", Mark::kPoint, {}, two},
      {"1960 abc", Mark::kPoint, {}, "\"abc\" is not a number"},
      {"1960 316,9", Mark::kPoint, {}, two},
      {"1e999 1",
       Mark::kPoint,
       {},
       "\"1e999\" is out of range (a double holds 0 and magnitudes from 4.9e-324 to 1.8e+308)"},
  };
  for (const Case& c : cases) {
    Point p;
    std::string why;
    const bool ok = parse_entry(c.line, c.mark, &p, &why);
    EXPECT_EQ(ok, *c.why == '\0') << c.line;
    if (ok) {
      EXPECT_EQ(p.x, c.p.x) << c.line;
      EXPECT_EQ(p.y, c.p.y) << c.line;
    } else {
      EXPECT_EQ(why, c.why) << c.line;
    }
  }
}

TEST(EnterPointsTest, AsksAgainAndEndsAtAnEmptyLine) {
  // "abc" is one field, so it fails on the count before any number is parsed; "5 6" lies past the
  // empty line.
  std::istringstream in("1 2\nabc\n3,4\n\n5 6\n");
  std::ostringstream out;
  const auto points = enter_points(in, out, Mark::kPoint);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x, 3);
  // Four prompts, one for each line read, the empty one included.
  EXPECT_EQ(out.str(), "X, Y: X, Y:   x and y are needed: two numbers; again:\nX, Y: X, Y: ");
}

TEST(EnterPointsTest, EndOfInputEnds) {
  // Without a final newline "1 2" still counts; the next read fails, which adds the second prompt
  // and the closing newline.
  std::istringstream in("1 2");
  std::ostringstream out;
  EXPECT_EQ(enter_points(in, out, Mark::kPoint).size(), 1u);
  EXPECT_EQ(out.str(), "X, Y: X, Y: \n");
}

}  // namespace
}  // namespace dataprep
