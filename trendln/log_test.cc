// SPDX-License-Identifier: MIT
#include "trendln/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "textio/fields.h"
#include "trendln/fit_testing.h"

namespace trendln {
namespace {

using LogTest = FitTest;

// Checks over random point sets that the numbers in the log read back as the very doubles of the
// chosen fit. Each round loads points, opens the log, builds and solves a fit and logs it; the
// helpers then cut the coefficient texts out of the record unparsed, so that their digits can be
// counted. The rounds append to one path, so the newest record is the last line.
std::string last_line(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last;
}

// The number texts of one of the record's coefficient lists, as written.
std::vector<std::string> coefficient_texts(const std::string& line, const std::string& name) {
  std::vector<std::string> texts;
  const std::string key = "\"" + name + "\":[";
  size_t at = line.find(key);
  if (at == std::string::npos) return texts;
  at += key.size();
  const size_t end = line.find(']', at);
  while (at < end) {
    const size_t comma = std::min(line.find(',', at), end);
    texts.push_back(line.substr(at, comma - at));
    at = comma + 1;
  }
  return texts;
}

// Significant digits of a decimal number's text: "-1.0599999999999998e-05" -> 17.
int significant_digits(const std::string& text) {
  std::string digits;
  for (const char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const size_t first = digits.find_first_not_of('0');
  // Leading zeros don't count, trailing ones do: "0.00120" gives 3. A text of zeros alone counts
  // as one digit.
  return first == std::string::npos ? 1 : static_cast<int>(digits.size() - first);
}

// A script that reads the logged coefficients of the equation shown
// ("shown_coefficients" where they are not the least-squares
// "coefficients") gets its very doubles, so their prints are the
// equation's, field for field.
TEST_F(LogTest, LoggedCoefficientsReproduceTheEquationPrinted) {
  const std::string path = (dir_ / "run.jsonl").string();
  std::mt19937_64 rng(1223);
  int equations = 0;
  for (int round = 0; round < 150; ++round) {
    const PointList points = random_points(rng);
    restart();
    load(points);
    open_log(path, "0.0.0", "");
    Fit& f = storage().fit;
    f.m = static_cast<int32_t>(rng() % 9);
    build_normal();
    const bool shown = choose_equation();
    log_fit();
    const std::string line = last_line(path);
    const nlohmann::json record = nlohmann::json::parse(line);
    SCOPED_TRACE(line);
    if (!shown) continue;
    ASSERT_TRUE(record.contains("coefficients"));
    ++equations;
    const int32_t n = f.m + 1;
    const std::vector<std::string> texts = coefficient_texts(
        line, record.contains("shown_coefficients") ? "shown_coefficients" : "coefficients");
    ASSERT_EQ(texts.size(), static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      const std::string& text = texts[static_cast<size_t>(k)];
      const double read = std::strtod(text.c_str(), nullptr);
      const double held = f.coef(n - k);
      EXPECT_EQ(textio::expfield(read, 16, 8), textio::expfield(held, 16, 8)) << "x^" << k;
      EXPECT_EQ(read, held) << "x^" << k;
      EXPECT_LE(significant_digits(text), 17) << text;
    }
  }
  EXPECT_GT(equations, 100);
}

}  // namespace
}  // namespace trendln
