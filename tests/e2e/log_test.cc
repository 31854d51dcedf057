// SPDX-License-Identifier: MIT
// The session log of the built program: the records of each way a run ends,
// a session whose console, report file, standard error and status are the
// same with the log as without it, and a log that cannot be had.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr char kPoints[] = "1 2.5\n2 4.5\n3 6.5\n4 8\n";

class LogRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/trendln_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    log_ = (dir_ / "run.jsonl").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The log's records; removes the log.
  std::vector<Json> take_records() {
    std::vector<Json> records;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) records.push_back(Json::parse(line));
    fs::remove(log_);
    return records;
  }

  fs::path dir_;
  std::string log_;
};

// The session with a log is the session without one, to the byte.
void expect_same_session(const e2e::Outputs& plain, const e2e::Outputs& logged,
                         const std::string& stderr_added = "") {
  EXPECT_FALSE(logged.timed_out);
  EXPECT_EQ(logged.stdout_bytes, plain.stdout_bytes);
  EXPECT_EQ(logged.report, plain.report);
  EXPECT_EQ(logged.stderr_bytes, stderr_added + plain.stderr_bytes);
  EXPECT_EQ(logged.status, plain.status);
}

TEST_F(LogRun, EachWayARunEndsIsRecorded) {
  const Json normal = {{"record", "end"}, {"how", "normal"}, {"status", 0}};
  const struct Case {
    const char* what;
    std::optional<std::string> points;
    std::string keys;
    Json points_used;  // in the start record
    std::vector<std::string> outcomes;
    Json end;
  } cases[] = {
      // Order 5 of 4 points has no unique fit, and no plot question.
      {"three fits",
       kPoints,
       "\n\n1\nn\ny\n5\ny\n0\nn\nn\n",
       4,
       {"equation", "no unique fit", "equation"},
       normal},
      {"end of the keyboard at the order prompt",
       kPoints,
       "\n\n",
       4,
       {},
       {{"record", "end"}, {"how", "failure"}, {"code", "F6501"}, {"status", 1}}},
      // Ended before the points were loaded: no count of them.
      {"a bad point",
       "1 2\nx 3\n",
       "\n\n",
       nullptr,
       {},
       {{"record", "end"}, {"how", "failure"}, {"code", "F6103"}, {"status", 1}}},
      {"no point file",
       std::nullopt,
       "\n\n",
       nullptr,
       {},
       {{"record", "end"}, {"how", "stop"}, {"status", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Inputs in;
    in.point_file = c.points;
    in.stdin_bytes = c.keys;
    const e2e::Outputs plain = e2e::run(in);
    in.args = {"--log", log_};
    expect_same_session(plain, e2e::run(in));
    const std::vector<Json> records = take_records();
    ASSERT_EQ(records.size(), c.outcomes.size() + 2);
    const Json& start = records.front();
    EXPECT_EQ(start["record"], "start");
    EXPECT_EQ(start["version"], TRENDLN_VERSION);
    EXPECT_EQ(start["points"], c.points_used);
    EXPECT_EQ(start["point_file"]["name"], "TRENDLN.INP");
    EXPECT_EQ(start["point_file"]["size"], c.points ? Json(c.points->size()) : Json(nullptr));
    EXPECT_EQ(start["time"].get<std::string>().size(), 20u) << start["time"];
    for (size_t i = 0; i < c.outcomes.size(); ++i) {
      EXPECT_EQ(records[i + 1]["record"], "fit");
      EXPECT_EQ(records[i + 1]["pass"], i + 1);
      EXPECT_EQ(records[i + 1]["outcome"], c.outcomes[i]);
    }
    EXPECT_EQ(records.back(), c.end);
  }
}

// The normal equations lose digits on years: the stable fit is shown and
// the normal equations' solution beside it.
TEST_F(LogRun, BothEquationsWhenTheyDiffer) {
  std::string points;
  for (int year = 1980; year <= 2020; year += 2) {
    points += std::to_string(year) + " " + std::to_string(340 + (year - 1980) * 2.1) + "\n";
  }
  e2e::Inputs in;
  in.point_file = points;
  in.stdin_bytes = "\n\n4\nn\nn\n";
  in.args = {"--log=" + log_};
  ASSERT_EQ(e2e::run(in).status, 0);
  const Json fit = take_records().at(1);
  EXPECT_EQ(fit["shown"], "stable");
  EXPECT_EQ(fit["coefficients"].size(), 5u);
  EXPECT_EQ(fit["specified_coefficients"].size(), 5u);
  EXPECT_NE(fit["specified_coefficients"], fit["coefficients"]);
  EXPECT_FALSE(fit.contains("stable_coefficients"));
  EXPECT_EQ(fit["intervals"].size(), 5u);
}

TEST_F(LogRun, TheEnvironmentNamesTheLogAndRunsAppend) {
  e2e::Inputs in;
  in.point_file = kPoints;
  in.stdin_bytes = "\n\n1\nn\nn\n";
  in.env = {{"TRENDLN_LOG", log_}};
  for (int run = 0; run < 2; ++run) ASSERT_EQ(e2e::run(in).status, 0);
  // --log wins over the environment.
  in.args = {"--log", (dir_ / "other.jsonl").string()};
  ASSERT_EQ(e2e::run(in).status, 0);
  std::vector<std::string> kinds;
  for (const Json& r : take_records()) kinds.push_back(r["record"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"start", "fit", "end", "start", "fit", "end"}));
  EXPECT_TRUE(fs::exists(dir_ / "other.jsonl"));
}

TEST_F(LogRun, ALogThatCannotBeHadIsOneLineAndTheSessionGoesOn) {
  const std::string missing = (dir_ / "no" / "run.jsonl").string();
  const struct Case {
    std::string log, line;
  } cases[] = {
      {missing, "trendln: cannot open the log '" + missing +
                    "': No such file or directory; the session goes on without it\n"},
      {dir_.string(), "trendln: cannot open the log '" + dir_.string() +
                          "': Is a directory; the session goes on without it\n"},
      {"/dev/full",
       "trendln: cannot write the log '/dev/full': No space left on device; the session goes on "
       "without it\n"},
      // Appended to, the point file would change the next run's points.
      {"TRENDLN.INP",
       "trendln: the log 'TRENDLN.INP' would be the point file or the report file; the session "
       "goes on without a log\n"},
      {"./TRENDLN.OUT",
       "trendln: the log './TRENDLN.OUT' would be the point file or the report file; the session "
       "goes on without a log\n"},
  };
  e2e::Inputs in;
  in.point_file = kPoints;
  in.old_report = "an old report\r\n";
  in.stdin_bytes = "\n\n1\nn\ny\n2\nn\nn\n";
  const e2e::Outputs plain = e2e::run(in);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    in.args = {"--log", c.log};
    expect_same_session(plain, e2e::run(in), c.line);
  }
}

}  // namespace
