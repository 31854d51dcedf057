// SPDX-License-Identifier: MIT
// The notices on the standard error: each one line in its condition, and the
// console and report bytes the same as those of the run without it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/e2e/e2e.h"

namespace {

constexpr char kPoints[] = "0 1\n1 3\n2 5\n";

void expect_same_session(const e2e::Outputs& with, const e2e::Outputs& without,
                         const std::string& what) {
  EXPECT_FALSE(with.timed_out) << what;
  EXPECT_EQ(with.status, without.status) << what;
  EXPECT_EQ(with.stdout_bytes, without.stdout_bytes) << what;
  EXPECT_EQ(with.report, without.report) << what;
}

TEST(Notices, APlotThatCannotBeShownSaysWhy) {
  const std::string head = "trendln: the plot cannot be shown: ";
  const std::string no_terminal = "the standard input and output are not a terminal\n";
  struct Case {
    const char* display;  // TRENDLN_DISPLAY; "" leaves the choice to the run
    std::string notice;
  } cases[] = {
      {"window",
       head + "no display for TRENDLN_DISPLAY=window (DISPLAY and WAYLAND_DISPLAY are unset); " +
           no_terminal},
      {"bogus", head + "TRENDLN_DISPLAY=bogus is none of window, terminal, none; " + no_terminal},
      {"", head + no_terminal},
  };
  e2e::Inputs in;
  in.point_file = kPoints;
  // Two fits with a plot, one without: a notice for each plot asked for.
  in.stdin_bytes = "\n\n1\ny\n\ny\n0\ny\n\nY\n2\nn\nn\n";
  const e2e::Outputs shown_nowhere = e2e::run(in);
  EXPECT_EQ(shown_nowhere.stderr_bytes, "") << "TRENDLN_DISPLAY=none asks for no plot to be shown";
  for (const Case& c : cases) {
    in.env = {{"TRENDLN_DISPLAY", c.display}};
    const e2e::Outputs out = e2e::run(in);
    expect_same_session(out, shown_nowhere, c.display);
    EXPECT_EQ(out.stderr_bytes, c.notice + c.notice) << c.display;
  }
}

TEST(Notices, AMissingPointFileBesideOneOfAnotherCaseIsNamed) {
  e2e::Inputs in;
  in.stdin_bytes = "\n\n";
  const e2e::Outputs missing = e2e::run(in);
  ASSERT_EQ(missing.stderr_bytes, "");
  struct Case {
    std::map<std::string, std::string> files;
    std::string notice;
  } cases[] = {
      {{{"trendln.inp", kPoints}},
       "trendln: no TRENDLN.INP here, but trendln.inp: the name must be TRENDLN.INP, in capitals "
       "(mv trendln.inp TRENDLN.INP)\n"},
      // The first in byte order of several.
      {{{"trendln.Inp", kPoints}, {"Trendln.inp", kPoints}},
       "trendln: no TRENDLN.INP here, but Trendln.inp: the name must be TRENDLN.INP, in capitals "
       "(mv Trendln.inp TRENDLN.INP)\n"},
      {{{"TRENDLN.INP.txt", kPoints}, {"TRENDLN.IN", kPoints}}, ""},
  };
  for (const Case& c : cases) {
    in.files = c.files;
    const e2e::Outputs out = e2e::run(in);
    expect_same_session(out, missing, c.files.begin()->first);
    EXPECT_EQ(out.stderr_bytes, c.notice);
  }
}

}  // namespace
