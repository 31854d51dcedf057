// SPDX-License-Identifier: MIT
#include "dataprep/check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dataprep/testing.h"

namespace dataprep {
namespace {

// Feeds small byte strings to check_bytes under the name "F" and compares the verdict, the exact
// message and the number of points kept. Most inputs sit in one table that a single loop walks;
// two further tests cover files longer than trendln reads and the exact double values of the
// points.
struct CheckCase {
  std::string bytes;
  bool ok;
  std::string message;
  // A point is stored before it is compared with its line, so one that is read but not as written
  // still counts: "1,,2" gives 1. When the read itself throws, as for "1 1e999", nothing is stored
  // and the count is 0.
  size_t points;  // read before the answer
};

// Lets a failed expectation show its input; the brackets make leading and trailing blanks visible.
std::ostream& operator<<(std::ostream& os, const CheckCase& c) {
  return os << "[" << c.bytes << "]";
}

TEST(CheckTest, Cases) {
  // Begins with the quote that closes the token, so each row using it opens the quote and stops
  // right after the token. The 300-digit row can't use it, because a size note stands between the
  // quote and the colon.
  const std::string rejected = "\": trendln stops here with ";
  const CheckCase cases[] = {
      {"1 2\n3 4\n", true, "F: 2 points, all read as written", 2},
      {"1,2\r\n\r\n  3\t4  \r\n5 6,\n7 8", true, "F: 4 points, all read as written", 4},
      {"2*4\n1D2 -3.5E-1\n1.5+3 1\n", true, "F: 3 points, all read as written", 3},
      {"1 2\n3 4\n\x1a", true, "F: 2 points, all read as written", 2},
      {"", false, "F: no points", 0},
      {"\n\n", false, "F: no points", 0},
      {"1 2\n33l.2 4\n", false, "F:2:1: \"33l.2" + rejected + "F6103 (invalid REAL)", 1},
      {"1 1e999\n", false, "F:1:3: \"1e999" + rejected + "F6104 (REAL math overflow)", 0},
      {"1 'a'\n", false,
       "F:1:3: \"'a'" + rejected + "F6504 (invalid number in list-directed input)", 0},
      {"0*1 2\n", false,
       "F:1:1: \"0*1" + rejected + "F6502 (positive integer expected in repeat field)", 0},
      {"1975,\n1976 3\n", false,
       "F:1:1: point 1: only x \"1975\" on the line; trendln takes y \"1976\" from line 2", 1},
      {"1960 1,234.5\n", false, "F:1:8: point 1 is (1960, 1): \"234.5\" after y is never read", 1},
      {"1 2 \x1b]0;x\x07\n", false,
       "F:1:5: point 1 is (1, 2): \"\\x1b]0;x\\x07\" after y is never read", 1},
      {"1 2 x\n", false, "F:1:5: point 1 is (1, 2): \"x\" after y is never read", 1},
      {"1,,2\n", false, "F:1:3: point 1: y is empty; trendln reads it as 0", 1},
      {",2\n", false, "F:1:1: point 1: x is empty; trendln reads it as 0", 1},
      {"1 1*\n", false, "F:1:3: point 1: y is empty; trendln reads it as 0", 1},
      {"1 /\n", false, "F:1:3: point 1: a slash ends it before y; trendln reads y as 0", 1},
      {"/\n", false, "F:1:1: point 1: a slash ends it before x; trendln reads x as 0", 1},
      {"1 2\n3\n", false,
       "F:2:1: point 2: only x \"3\" before the end of the file; trendln drops it", 1},
      // lines ended by a CR alone: trendln reads the first only
      {"1 2\r3 4\r\n", false,
       "F:1:5: \"3 4\\x0d\" after a CR is never read: trendln ends a line's data at a CR and "
       "goes on after the next LF; end the lines with LF or CR LF",
       1},
      {"1 2\r\r\n3 4 \r \n", true, "F: 2 points, all read as written", 2},
      // what a message quotes is cut, with its size
      {"1 2 " + std::string(100, '9') + "\n", false,
       "F:1:5: point 1 is (1, 2): \"" + std::string(40, '9') +
           "...\" (100 bytes) after y is never read",
       1},
      {"1 " + std::string(300, '9') + "\n", false,
       "F:1:3: \"" + std::string(40, '9') + "...\" (more than 256 bytes): trendln stops here " +
           "with F6103 (invalid REAL)",
       0},
      // a line without end is refused at the limit, and no more of it read
      {std::string(kMaxLineBytes + 1, ' '), false,
       "F:1: a line longer than 1048576 bytes; a point file's lines are short, and trendln "
       "would read on through this one (is this the point file meant?)",
       0},
  };
  for (const CheckCase& c : cases) {
    const Checked got = check_bytes(c.bytes, "F");
    EXPECT_EQ(got.ok, c.ok) << c;
    EXPECT_EQ(got.message, c.message) << c;
    // Compares the stored points, not count, so check_bytes has to ask for Keep::kPoints; with
    // kCount the vector would stay empty.
    EXPECT_EQ(got.points.size(), c.points) << c;
  }
}

// trendln reads the 1001st point only to learn that there is more: a problem
// there stops it, one after it is never seen.
TEST(CheckTest, PastThePointsTrendlnReads) {
  std::string file;
  for (int i = 1; i <= 1000; ++i) file += "1 2\n";
  // The bad point is number 1001, and the suffix needs n > kMaxPoints + 1. 1001 > 1001 is false,
  // so the message ends without it.
  const Checked at_1001 = check_bytes(file + "x 2\n", "F");
  EXPECT_EQ(at_1001.message, "F:1001:1: \"x\": trendln stops here with F6103 (invalid REAL)");
  // One good point more moves the bad one to 1002, the first number that gets the suffix.
  const Checked at_1002 = check_bytes(file + "1 2\nx 2\n", "F");
  EXPECT_EQ(at_1002.message,
            "F:1002:1: \"x\": trendln stops here with F6103 (invalid REAL), but trendln "
            "never reads this far (it reads 1001 points)");
  // The check has no limit of its own on points: past 1001 it goes on reading, and good points
  // there leave the file ok.
  EXPECT_EQ(check_bytes(file + "1 2\n3 4\n", "F").message, "F: 1002 points, all read as written");
}

// The values are the reader's, bit for bit.
TEST(CheckTest, PointsAsRead) {
  const Checked got = check_bytes("0.1 -0\n2*7.5\n1e-320 1.5+3\n");
  // Fatal checks, since the lines below index into points.
  ASSERT_TRUE(got.ok) << got.message;
  ASSERT_EQ(got.points.size(), 3u);
  EXPECT_EQ(got.points[0].x, 0.1);
  // -0.0 == 0.0 holds, so only signbit can tell that the sign was kept.
  EXPECT_TRUE(std::signbit(got.points[0].y));
  // The repeat 2*7.5 fills both x and y from one item.
  EXPECT_EQ(got.points[1].x, 7.5);
  EXPECT_EQ(got.points[1].y, 7.5);
  // Below the smallest normal double, so a reader that flushed such values to 0 would fail here.
  EXPECT_EQ(got.points[2].x, 1e-320);
  // An exponent may stand without its letter: 1.5+3 is 1.5 times 10^3.
  EXPECT_EQ(got.points[2].y, 1500);
}

}  // namespace
}  // namespace dataprep
