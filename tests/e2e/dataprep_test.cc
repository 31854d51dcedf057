// SPDX-License-Identifier: MIT
// The end-to-end cases of dataprep: one file per case in dataprep/, each
// holding the command line, the files of a folder and what must come out of
// the run there, byte for byte.
//
// A case file (e2e.h says how sections and flags are written) holds:
//   --- args          the arguments, one a line
//   --- in:NAME       a file in the folder before the run
//   --- stdin         the standard input (default: empty)
//   --- stdout        the standard output      (default: empty)
//   --- stderr        the standard error       (default: empty)
//   --- status        the exit status          (default: 0)
//   --- out:NAME      a file after the run, byte for byte
//   --- folder        the names of all files after the run, one a line, sorted
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e.h"

namespace {
namespace fs = std::filesystem;

class DataprepCase : public testing::TestWithParam<std::string> {};

TEST_P(DataprepCase, Run) {
  const e2e::Case c = e2e::parse_case((fs::path(DATAPREP_CASES) / (GetParam() + ".case")).string());
  auto text = [&](const std::string& n) {
    auto it = c.find(n);
    return it == c.end() ? std::string() : it->second.text;
  };
  e2e::Inputs in;
  in.program = DATAPREP_BINARY;
  std::istringstream args(text("args"));
  for (std::string a; std::getline(args, a);) in.args.push_back(a);
  for (const auto& [name, s] : c) {
    if (name.rfind("in:", 0) == 0) in.files[name.substr(3)] = s.text;
  }
  in.stdin_bytes = text("stdin");

  const e2e::Outputs out = e2e::run(in);
  ASSERT_FALSE(out.timed_out) << "the program did not end";
  EXPECT_EQ(out.stdout_bytes, text("stdout"));
  EXPECT_EQ(out.stderr_bytes, text("stderr"));
  EXPECT_EQ(out.status, c.count("status") ? std::stoi(text("status")) : 0);
  for (const auto& [name, s] : c) {
    if (name.rfind("out:", 0) != 0) continue;
    auto it = out.files.find(name.substr(4));
    ASSERT_NE(it, out.files.end()) << "no file " << name.substr(4);
    EXPECT_EQ(it->second, s.text) << name.substr(4);
  }
  if (c.count("folder")) {
    std::string names;
    for (const auto& [name, bytes] : out.files) names += name + "\n";
    EXPECT_EQ(names, text("folder"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataprepCase, testing::ValuesIn(e2e::case_names(DATAPREP_CASES)),
                         [](const auto& info) { return e2e::test_name_of(info.param); });

}  // namespace

namespace {

e2e::Outputs dataprep(std::vector<std::string> args, std::map<std::string, std::string> files) {
  e2e::Inputs in;
  in.program = DATAPREP_BINARY;
  in.args = std::move(args);
  in.files = std::move(files);
  return e2e::run(in);
}

// From a spreadsheet's export to a trendln session in one command: the points
// trendln echoes are the table's.
TEST(DataprepSession, SpreadsheetExportToFit) {
  const e2e::Outputs made =
      dataprep({"export.csv"},
               {{"export.csv", "\xEF\xBB\xBF\"t (s)\",\"v (m/s)\"\r\n0,1\r\n1,3\r\n\"2\",5\r\n"}});
  ASSERT_EQ(made.status, 0) << made.stderr_bytes;
  e2e::Inputs in;
  in.point_file = made.files.at("TRENDLN.INP");
  in.stdin_bytes = "\n\n1\nn\nn\n";
  const e2e::Outputs run = e2e::run(in);
  EXPECT_EQ(run.status, 0) << run.stderr_bytes;
  EXPECT_EQ(run.stderr_bytes, "");
  const std::string echo =
      "         .0000000E+00         .1000000E+01\r\n"
      "         .1000000E+01         .3000000E+01\r\n"
      "         .2000000E+01         .5000000E+01\r\n";
  EXPECT_NE(run.stdout_bytes.find(echo), std::string::npos) << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find(".20000000E+01 X**  1"), std::string::npos) << run.stdout_bytes;
}

TEST(DataprepSession, MoreThanTrendlnTakes) {
  std::string table;
  for (int i = 1; i <= 1001; ++i) table += std::to_string(i) + "," + std::to_string(2 * i) + "\n";
  const e2e::Outputs made = dataprep({"big.csv"}, {{"big.csv", table}});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.stderr_bytes,
            "dataprep: 1001 points: trendln uses the first 1000; --thin 1000 or --bins 1000 "
            "brings them down to 1000\n");
  EXPECT_EQ(made.files.at("TRENDLN.INP").substr(0, 9), "1 2\n2 4\n3");
}

// A table of 200,000 rows, x from 0 to 19.9999: brought down to 1000 points
// by either option, which trendln then fits over the whole range of x.
TEST(DataprepSession, ALongTableBroughtDownToWhatTrendlnTakes) {
  std::string table = "# t\tlevel\n";
  for (int i = 0; i < 200000; ++i) {
    table += std::to_string(i / 10000) + "." + std::to_string(10000 + i % 10000).substr(1) + "\t" +
             std::to_string(i % 7) + "\n";
  }
  struct Case {
    const char* option;
    std::string said, first, last;
    std::string last_x;  // as the report echoes it
  } cases[] = {
      {"--thin",
       "thinned 200000 points to 1000 evenly spaced rows, the first and the last among them",
       "0 0\n", "19.9999 2\n", ".1999990E+02"},
      // Groups of 200 rows: x their mean, y the mean of 0..6 repeated (from
      // where the group starts in the cycle).
      {"--bins", "binned 200000 points into 1000 means of 200 consecutive rows", "0.00995 2.97\n",
       "19.98995 2.985\n", ".1998995E+02"},
  };
  for (const Case& c : cases) {
    const e2e::Outputs made = dataprep({c.option, "1000", "long.tsv"}, {{"long.tsv", table}});
    ASSERT_EQ(made.status, 0) << made.stderr_bytes;
    EXPECT_EQ(made.stderr_bytes, "") << c.option;
    EXPECT_EQ(
        made.stdout_bytes,
        c.said + "\nwrote 1000 points to TRENDLN.INP (x: column \"t\", y: column \"level\")\n")
        << c.option;
    const std::string& points = made.files.at("TRENDLN.INP");
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 1000) << c.option;
    EXPECT_EQ(points.substr(0, c.first.size()), c.first) << c.option;
    EXPECT_EQ(points.substr(points.size() - c.last.size()), c.last) << c.option;

    e2e::Inputs in;
    in.point_file = points;
    in.stdin_bytes = "\n\n1\nn\nn\n";
    const e2e::Outputs run = e2e::run(in);
    EXPECT_EQ(run.status, 0) << c.option;
    EXPECT_EQ(run.stderr_bytes, "") << c.option << ": no point is left out";
    ASSERT_TRUE(run.report.has_value());
    // The last x fitted lies at the end of the range, not at 0.1.
    EXPECT_NE(run.report->find(c.last_x), std::string::npos) << c.option;
  }
  const e2e::Outputs both =
      dataprep({"--thin", "10", "--bins", "10", "long.tsv"}, {{"long.tsv", table}});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.files.count("TRENDLN.INP"), 0u);
}

}  // namespace

namespace {

// A table or point file without line ends is refused at the line limit,
// with its line number, never read whole; a long cell is quoted cut.
TEST(DataprepLimits, LineWithoutEndIsRefusedAndALongCellIsQuotedCut) {
  e2e::Inputs in;
  in.program = DATAPREP_BINARY;
  in.args = {"-"};
  in.stdin_bytes = "1 2\n" + std::string(std::size_t{2} << 20, '\0');
  const e2e::Outputs table = e2e::run(in);
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.stderr_bytes,
            "dataprep: stdin:2: a line longer than 1048576 bytes; dataprep reads tables whose "
            "lines are shorter (is this the table meant?)\n");
  EXPECT_EQ(table.files.count("TRENDLN.INP"), 0u);

  const e2e::Outputs cell =
      dataprep({"t.csv"}, {{"t.csv", "x,y\n1,2\n3," + std::string(100000, '7') + "x\n"}});
  EXPECT_EQ(cell.status, 1);
  EXPECT_LT(cell.stderr_bytes.size(), 300u) << cell.stderr_bytes.substr(0, 300);
  EXPECT_NE(cell.stderr_bytes.find(std::string(40, '7') + "...\" (100001 bytes)"),
            std::string::npos)
      << cell.stderr_bytes.substr(0, 300);
}

std::string repeated(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// dataprep converting `table` from its standard input onto its standard output.
e2e::Outputs piped_through(const std::string& table) {
  e2e::Inputs in;
  in.program = DATAPREP_BINARY;
  in.args = {"-o", "-", "-"};
  in.stdin_bytes = table;
  return e2e::run(in);
}

// The line limit as the table is read in blocks of 1 MiB: a line of exactly
// the limit across a block's end is read, one byte more is refused, a CR
// ends a line for it as an LF does (lines of CR alone over blocks), and a line too long later in
// the table comes before an earlier bad row.
TEST(DataprepLimits, TheLineLimitAcrossBlocks) {
  const size_t most = std::size_t{1} << 20;
  const std::string refused =
      " bytes; dataprep reads tables whose lines are shorter "
      "(is this the table meant?)\n";
  struct Case {
    std::string table;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"1,2\n3," + std::string(most - 3, ' ') + "4\n", 0, "1 2\n3 4\n",
       "wrote 2 points to - (x: column 1, y: column 2)\n"},
      {"1,2\n3," + std::string(most - 2, ' ') + "4\n", 1, "",
       "dataprep: stdin:2: a line longer than 1048576" + refused},
      {"1,2\n3," + std::string(most - 3, ' ') + "\r" + std::string(most - 3, ' ') + "4\n", 1, "",
       "stdin:2: column 2 is empty, a missing value (--skip-bad leaves out the rows that have "
       "one)\n"},
      {"1,2\nx,y\n" + std::string(2 * most, 'a'), 1, "",
       "dataprep: stdin:3: a line longer than 1048576" + refused},
      {repeated("1,2\r", 300000), 0, repeated("1 2\n", 300000),
       "dataprep: 300000 points: trendln uses the first 1000; --thin 1000 or --bins 1000 brings "
       "them down to 1000\nwrote 300000 points to - (x: column 1, y: column 2)\n"},
  };
  for (const Case& c : cases) {
    const e2e::Outputs got = piped_through(c.table);
    EXPECT_EQ(got.status, c.status) << c.err;
    EXPECT_EQ(got.stdout_bytes, c.out) << c.err;
    EXPECT_EQ(got.stderr_bytes, c.err);
  }
}

// A row whose quoted cell goes on over lines may be as long as a line and no
// longer, whether it comes after the first lines or among them (there with
// lines of blanks in it, which are not held past the limit); lines of blanks
// before the first rows keep their count.
TEST(DataprepLimits, TheRowLimitAndLinesOfBlanksAtTheStart) {
  const size_t most = std::size_t{1} << 20;
  // A quoted cell over lines of `line` from `start` to its closing quote,
  // `bytes` in all with the line ends but the last.
  auto quoted_row = [](const std::string& start, const std::string& line, size_t bytes) {
    std::string row = start;
    while (row.size() + line.size() + 1 <= bytes) row += line;
    row += std::string(bytes - row.size() - 1, 'z') + "\"\n";
    return row;
  };
  const std::string rows = repeated("1,2,a\n", 25);
  const std::string blanks = repeated("\n \r\n\t\n", 1000000);
  struct Case {
    std::string table;
    int status;
    std::string err;  // a part of the standard error
  };
  const Case cases[] = {
      {"x,y,n\n" + rows + quoted_row("3,4,\"", "z", most), 0,
       "wrote 26 points to - (x: column \"x\", y: column \"y\")\n"},
      {"x,y,n\n" + rows + quoted_row("3,4,\"", "abcdefgh\r\n", most), 0,
       "wrote 26 points to - (x: column \"x\", y: column \"y\")\n"},
      {"x,y,n\n" + rows + quoted_row("3,4,\"", "abcdefgh\n", most + 1) + rows, 1,
       "stdin:27: a row longer than 1048576 bytes, its quoted cell going on over lines; "
       "dataprep reads tables whose rows are shorter (is a quote left open?)\n"},
      {"x,y\n" + quoted_row("1,\"", "\n", most) + "2,3\n", 1, "stdin:2: column \"y\": \"\\x0a"},
      {"x,y\n" + quoted_row("1,\"", "\n", most + 1) + "2,3\n", 1,
       "stdin:2: a row longer than 1048576"},
      {"x,y\n" + blanks + "1,2\n3,z\n", 1, "stdin:3000003: column \"y\": \"z\" is not a number"},
  };
  for (const Case& c : cases) {
    const e2e::Outputs got = piped_through(c.table);
    EXPECT_EQ(got.status, c.status) << c.err;
    EXPECT_NE(got.stderr_bytes.find(c.err), std::string::npos) << got.stderr_bytes.substr(0, 300);
  }
}

// The point file is written as the table is read: a signal that ends the
// program while the table still comes (here on a pipe that stays open)
// removes the temporary file, and the program ends by that signal.
TEST(DataprepSignals, EndWhileReadingLeavesNoTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::string tmpl = (fs::temp_directory_path() / "dataprep-signal-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::close(in[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(dir.c_str()) != 0) _exit(126);
      char* const argv[] = {const_cast<char*>(DATAPREP_BINARY), const_cast<char*>("-"), nullptr};
      char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
      ::execve(DATAPREP_BINARY, argv, envp);
      _exit(127);
    }
    ::close(in[0]);
    std::string rows;
    for (int i = 0; i < 5000; ++i) rows += std::to_string(i) + ",2\n";
    ASSERT_EQ(::write(in[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    // Until the temporary file is there.
    auto temporary = [&] {
      for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(".dataprep-", 0) == 0) return true;
      }
      return false;
    };
    for (int i = 0; i < 500 && !temporary(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temporary()) << sig;
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(in[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
    EXPECT_TRUE(fs::is_empty(dir)) << sig;
    fs::remove_all(dir);
  }
}

}  // namespace
