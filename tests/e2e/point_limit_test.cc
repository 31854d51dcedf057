// SPDX-License-Identifier: MIT
// End-to-end runs on point files too long to write out as case files: the
// 1000-point limit.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e.h"

namespace {

// The points (i, 2i + 1) for i = 1..count, one a line.
std::string line_points(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += std::to_string(i) + " " + std::to_string(2 * i + 1) + "\n";
  return s;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char kNotice[] =
    "\r\n"
    "THIS PROGRAM WAS WRITTEN TO ALLOW 1000 POINTS\r\n"
    "TO BE FIT... YOUR DATA FILE IS LARGER.  IF\r\n"
    "YOU NEED MORE THAN 1000, IT ISN'T A DIFFICULT\r\n"
    "CHANGE.  ASK THE TRENDLN PROJECT FOR IT BY\r\n"
    "AN ISSUE IN ITS ISSUE TRACKER, AS THE README\r\n"
    "OF THE TRENDLN SOURCES TELLS.\r\n"
    "\r\n"
    "I AM CONTINUING WITH THE FIRST 1000 POINTS\r\n"
    "READ IN\r\n"
    "\r\n"
    "PLEASE WAIT... COMPUTING COEFFICIENTS.\r\n";

// The echo record of the point (1000, 2001), and of the first one not loaded.
const char kEcho1000[] = "          .1000000E+04         .2001000E+04\r\n";
const char kEcho1001[] = "          .1001000E+04         .2003000E+04\r\n";

// The notice on the standard error of a file of `count` points.
std::string left_out(const std::string& count) {
  return "trendln: TRENDLN.INP holds " + count +
         " points: only the first 1000 are fitted; dataprep --thin 1000 or --bins 1000 brings a "
         "table down to 1000 points\n";
}

TEST(PointLimitTest, AtMost1000PointsAreLoadedAndOnlyALongerFileGetsTheNotice) {
  struct Case {
    int points;
    bool notice;
    const char* tail;     // after the points
    const char* counted;  // in the notice on the standard error
  } cases[] = {
      {999, false, "", ""},
      {1000, false, "", ""},
      {1001, true, "", "1001"},
      {1500, true, "", "1500"},
      // What follows the points taken is only counted: a value that is not a
      // number there ends the count, not the run.
      {1200, true, "abc\n1 2\n", "at least 1200"},
  };
  for (const Case& c : cases) {
    e2e::Inputs in;
    in.point_file = line_points(c.points) + c.tail;
    in.stdin_bytes = "\n\n0\nn\nn\n";
    const e2e::Outputs out = e2e::run(in);
    ASSERT_FALSE(out.timed_out) << c.points;
    EXPECT_EQ(out.status, 0) << c.points;
    EXPECT_EQ(out.stderr_bytes, c.notice ? left_out(c.counted) : "") << c.points;
    ASSERT_TRUE(out.report.has_value()) << c.points;
    const std::string& report = *out.report;
    const int loaded = c.points < 1000 ? c.points : 1000;
    // Every loaded point is echoed and tabulated, in the report and on the screen.
    EXPECT_EQ(count_of(report, kEcho1000), c.points >= 1000 ? 1 : 0) << c.points;
    EXPECT_EQ(count_of(report, kEcho1001), 0) << c.points;
    EXPECT_EQ(count_of(out.stdout_bytes, std::string(kEcho1000).substr(1)),
              c.points >= 1000 ? 1 : 0)
        << c.points;
    EXPECT_EQ(count_of(report, "E+"), 2 * loaded + 1 + 3 * loaded) << c.points;
    // The notice stands between the echo and the wait message, on the screen only.
    EXPECT_EQ(count_of(out.stdout_bytes, kNotice), c.notice ? 1 : 0) << c.points;
    EXPECT_EQ(count_of(out.stdout_bytes, "1000 POINTS"), c.notice ? 2 : 0) << c.points;
    EXPECT_EQ(count_of(report, "1000 POINTS"), 0) << c.points;
    // The mean of y = 2x + 1 over x = 1..loaded: loaded + 2.
    const std::string mean = loaded == 1000 ? ".10020000E+04" : ".10010000E+04";
    EXPECT_EQ(count_of(report, "                   " + mean + "\r\n"), 1) << c.points;
  }
}

}  // namespace
