// SPDX-License-Identifier: MIT
// The end of the keyboard input at every point of a session: the session cut
// after each of its bytes, and a line ending in Ctrl-Z at each of its reads.
// Each run must end with the end-of-file report and status 1, its report file
// holding exactly what the whole session had written before that read.
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

class EndOfInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { full_ = new FullRun(full_run(points())); }
  static void TearDownTestSuite() { delete full_; }
  static std::string points() { return curve_points(31); }

  // Runs the session given by `stdin_bytes`, which answers the first
  // `answered` reads and then ends.
  static void expect_end_at(size_t answered, const std::string& stdin_bytes,
                            const std::string& what) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", points());
    Launch launch;
    launch.dir = dir.path();
    launch.stdin_bytes = stdin_bytes;
    const Result r = run(launch);
    ASSERT_FALSE(r.timed_out) << what;
    EXPECT_EQ(r.out, full_->console.substr(0, r.out.size())) << what << ": console not a prefix";
    const std::optional<std::string> report = read_file(dir / "TRENDLN.OUT");
    if (answered == session_lines().size()) {
      // Every read answered: the whole run.
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(report, full_->report) << what;
      return;
    }
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(loosen_positions(r.err), end_of_input_report(answered)) << what;
    const std::optional<size_t> before = full_->report_before_read[answered];
    if (!before) {
      EXPECT_FALSE(report.has_value()) << what << ": the report file is opened after the pauses";
    } else {
      ASSERT_TRUE(report.has_value()) << what;
      EXPECT_EQ(*report, full_->report.substr(0, *before)) << what;
    }
  }

  static FullRun* full_;
};

FullRun* EndOfInputTest::full_ = nullptr;

TEST_F(EndOfInputTest, SessionCutAfterEveryByte) {
  const std::string s = session();
  for (size_t cut = 0; cut < s.size(); ++cut) {
    // The reads that the cut session still answers: its whole lines, and the
    // piece of a line at the cut, which is read as a last line unless empty.
    size_t answered = 0;
    for (size_t i = 0; i < cut; ++i) answered += s[i] == '\n' ? 1 : 0;
    if (cut > 0 && s[cut - 1] != '\n') ++answered;
    expect_end_at(answered, s.substr(0, cut), "cut after " + std::to_string(cut) + " bytes");
  }
}

TEST_F(EndOfInputTest, CtrlZLineAtEveryRead) {
  // The end as typed: Ctrl-Z alone, and after other text with CR LF.
  const std::string endings[] = {"\x1a\n", "y\x1a\r\n"};
  const std::vector<std::string>& lines = session_lines();
  for (size_t read = 0; read < lines.size(); ++read) {
    std::string before;
    for (size_t i = 0; i < read; ++i) before += lines[i] + "\n";
    for (const std::string& end : endings) {
      expect_end_at(read, before + end, "Ctrl-Z at read " + std::to_string(read));
    }
  }
}

}  // namespace
}  // namespace faults
