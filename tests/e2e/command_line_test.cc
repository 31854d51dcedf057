// SPDX-License-Identifier: MIT
// The command line of the built program: --help and --version answer and end
// the run; any other argument is named (with a hint when it names a file) and
// ends it with status 2. None of them shows a page, reads the keyboard or
// touches the report file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e.h"

namespace {

// Bytes put in the report file before each run; expect_no_session compares the file with them
// afterwards, so even a changed line ending shows.
constexpr char kOldReport[] = "an old report\r\n";
constexpr char kUsage[] =
    "usage: trendln [--help | --version | --log FILE]   (the points are read from TRENDLN.INP in "
    "the current folder)\n";

e2e::Outputs run_with(const std::vector<std::string>& args) {
  e2e::Inputs in;
  in.point_file = "1 2\n2 4\n";
  in.files = {{"my data.csv", "x,y\n1,2\n"}, {"data.csv", "x,y\n1,2\n"}};
  in.old_report = kOldReport;
  in.stdin_bytes = "\n\n1\nN\nN\n";
  in.args = args;
  return e2e::run(in);
}

// EXPECT rather than ASSERT lets one run report several broken promises; `what` tells which
// command line it was.
void expect_no_session(const e2e::Outputs& out, const std::string& what) {
  EXPECT_FALSE(out.timed_out) << what;
  EXPECT_EQ(out.report, kOldReport) << what << ": the report file changed";
  EXPECT_EQ(out.stdout_bytes.find("HIT <CR>"), std::string::npos) << what << ": a page was shown";
}

TEST(CommandLineRun, Help) {
  const e2e::Outputs out = run_with({"--help"});
  expect_no_session(out, "--help");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.stderr_bytes, "");
  // rfind from position 0 can match only at the start, so this means "begins with the usage line";
  // more text may follow.
  EXPECT_EQ(out.stdout_bytes.rfind(kUsage, 0), 0u) << out.stdout_bytes;
  for (const char* needed : {"TRENDLN.INP", "TRENDLN.OUT", "TRENDLN.PNG", "TRENDLN_DISPLAY",
                             "--log FILE", "TRENDLN_LOG", "Exit status", "  2 ", "dataprep"}) {
    EXPECT_NE(out.stdout_bytes.find(needed), std::string::npos) << needed;
  }
}

TEST(CommandLineRun, Version) {
  const e2e::Outputs out = run_with({"--version"});
  expect_no_session(out, "--version");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.stderr_bytes, "");
  // The git part is optional, but regex_match must consume the whole output: " (git 1a2b3c)"
  // passes, a second line fails.
  const std::regex line(std::string("trendln ") + TRENDLN_VERSION + R"(( \(git [^ ()]+\))?\n)");
  EXPECT_TRUE(std::regex_match(out.stdout_bytes, line)) << out.stdout_bytes;
}

TEST(CommandLineRun, BadArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
    std::string hint;  // the line between the message and the usage
  } cases[] = {
      {{"mydata.csv"}, "mydata.csv", ""},
      {{"--help", "--verbose"}, "--verbose", ""},
      // A file named: how to make the point file from it.
      {{"data.csv"},
       "data.csv",
       "trendln: data.csv is a file: dataprep data.csv makes TRENDLN.INP from it\n"},
      {{"my data.csv", "--help"},
       "my data.csv",
       "trendln: my data.csv is a file: dataprep 'my data.csv' makes TRENDLN.INP from it\n"},
      {{"TRENDLN.INP", "--version"},
       "TRENDLN.INP",
       "trendln: trendln takes no file; it reads TRENDLN.INP in the current folder\n"},
      {{"."}, ".", ""},
  };
  for (const Case& c : cases) {
    const e2e::Outputs out = run_with(c.args);
    expect_no_session(out, c.named);
    EXPECT_EQ(out.status, 2) << c.named;
    EXPECT_EQ(out.stdout_bytes, "") << c.named;
    EXPECT_EQ(out.stderr_bytes, "trendln: unknown argument '" + c.named + "'\n" + c.hint + kUsage)
        << c.named;
  }
}

}  // namespace
