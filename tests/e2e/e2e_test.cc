// SPDX-License-Identifier: MIT
// The end-to-end cases: one file per case in cases/, each holding the inputs
// of a run and what must come out of it, byte for byte.
//
// A case file is a few lines of description, then sections:
//   --- TRENDLN.INP [flags]   the point file (none when the section is absent)
//   --- TRENDLN.OUT.before    a report file that exists before the run
//   --- stdin [flags]         the scripted keyboard
//   --- env                   KEY=VALUE lines added to the environment
//   --- stdout                the console bytes           (default: empty)
//   --- TRENDLN.OUT           the report file after the run (checked if given)
//   --- stderr                the failure report           (default: empty)
//   --- status                the exit status              (default: 0)
// Expected texts are written with LF line ends and compared with the output
// after its CR LF pairs became LF; a CR or LF outside a CR LF pair fails the
// case. In stderr, "(*) : " stands for any statement position. A line "@name"
// in an expected text stands for snippets/name.txt.
// Flags (e2e.h): noeol drops the last line end; crlf writes line ends as CR LF;
// esc decodes \xNN and \\ (for Ctrl-Z, NUL and other bytes).
#include "tests/e2e/e2e.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

using e2e::Case;
using e2e::Section;

std::string slurp(const fs::path& p) { return e2e::read_file(p.string()).value_or(""); }

std::string expand_snippets(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line[0] == '@') {
      out += slurp(fs::path(E2E_CASES) / ".." / "snippets" / (line.substr(1) + ".txt"));
    } else {
      out += line + "\n";
    }
  }
  return out;
}

// Compares an output with its expectation as the header comment describes.
void expect_text(const std::string& what, const std::string& actual, const Section* want,
                 bool loosen = false) {
  std::string expected = want ? expand_snippets(want->text) : "";
  if (want && want->has("raw")) {
    EXPECT_EQ(actual, want->text) << what;
    return;
  }
  std::string lf;
  EXPECT_TRUE(e2e::crlf_to_lf(actual, &lf)) << what << " has a line end that is not CR LF";
  if (loosen) lf = e2e::loosen_positions(lf);
  EXPECT_EQ(lf, expected) << what;
}

class CaseTest : public testing::TestWithParam<std::string> {};

TEST_P(CaseTest, Run) {
  Case c = e2e::parse_case((fs::path(E2E_CASES) / (GetParam() + ".case")).string());
  auto section = [&](const char* n) -> const Section* {
    auto it = c.find(n);
    return it == c.end() ? nullptr : &it->second;
  };
  e2e::Inputs in;
  if (auto* s = section("TRENDLN.INP")) in.point_file = s->text;
  if (auto* s = section("TRENDLN.OUT.before")) in.old_report = s->text;
  if (auto* s = section("stdin")) in.stdin_bytes = s->text;
  if (auto* s = section("env")) {
    std::istringstream e(s->text);
    std::string kv;
    while (std::getline(e, kv)) {
      size_t eq = kv.find('=');
      if (eq != std::string::npos) in.env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
  }
  e2e::Outputs out = e2e::run(in);
  ASSERT_FALSE(out.timed_out) << "the program did not end";
  expect_text("stdout", out.stdout_bytes, section("stdout"));
  expect_text("stderr", out.stderr_bytes, section("stderr"), true);
  if (auto* s = section("TRENDLN.OUT")) {
    ASSERT_TRUE(out.report.has_value()) << "no report file";
    expect_text("TRENDLN.OUT", *out.report, s);
  }
  int want_status = 0;
  if (auto* s = section("status")) want_status = std::stoi(s->text);
  EXPECT_EQ(out.status, want_status);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, testing::ValuesIn(e2e::case_names(E2E_CASES)),
                         [](const auto& info) { return e2e::test_name_of(info.param); });

}  // namespace
