// SPDX-License-Identifier: MIT
// End-to-end runs of fits that the normal equations alone get wrong: the
// certified NIST polynomial sets and lines at high orders, each equation
// held against the exact least-squares coefficients as printed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The equation's coefficient fields of the first equation in a report file,
// highest power first: columns 18-33 of the records after " Y =".
std::vector<std::string> equation_fields(const std::string& report, int order) {
  std::vector<std::string> fields;
  size_t at = report.find("  Y =\r\n");
  if (at == std::string::npos) return fields;
  at += 7;
  for (int i = 0; i <= order; ++i) {
    const size_t end = report.find("\r\n", at);
    fields.push_back(report.substr(at + 17, 16));
    at = end + 2;
  }
  return fields;
}

// A decimal number's print in the equation's field (16 characters, 8 digits):
// the digits rounded half up, then ".DDDDDDDDE+XX" right-justified.
std::string field_of_decimal(const std::string& text) {
  const bool negative = text[0] == '-';
  std::string digits;
  int point = -1, exponent = 0;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      point = static_cast<int>(digits.size());
    } else if (c == 'E' || c == 'e') {
      exponent = std::stoi(text.substr(i + 1));
      break;
    } else {
      digits += c;
    }
  }
  if (point < 0) point = static_cast<int>(digits.size());
  const size_t first = digits.find_first_not_of('0');
  int e = point - static_cast<int>(first) + exponent;  // value = .digits x 10^e
  std::string d = digits.substr(first) + std::string(9, '0');
  std::string kept = d.substr(0, 8);
  if (d[8] >= '5') {
    int i = 7;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0) {
      kept = "10000000";
      ++e;
    } else {
      ++kept[i];
    }
  }
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  const std::string field = std::string(negative ? "-" : "") + "." + kept + exp;
  return std::string(16 - field.size(), ' ') + field;
}

TEST(SoundFitTest, DecimalFieldsRoundHalfUp) {
  EXPECT_EQ(field_of_decimal("1"), "   .10000000E+01");
  EXPECT_EQ(field_of_decimal("-0.670191154593408E-01"), "  -.67019115E-01");
  EXPECT_EQ(field_of_decimal("0.999999995"), "   .10000000E+01");
  EXPECT_EQ(field_of_decimal("-1467.48961422980"), "  -.14674896E+04");
}

TEST(SoundFitTest, NistSetsPrintTheirCertifiedCoefficients) {
  for (const char* name :
       {"filip", "pontius", "wampler1", "wampler2", "wampler3", "wampler4", "wampler5"}) {
    const std::string base = std::string(NIST_DIR) + "/" + name;
    std::istringstream cert(slurp(base + ".cert"));
    int order = 0;
    cert >> order;
    std::vector<std::string> certified;  // x^0 first
    for (std::string c; cert >> c;) certified.push_back(field_of_decimal(c));
    ASSERT_EQ(certified.size(), static_cast<size_t>(order + 1)) << name;
    e2e::Inputs in;
    in.point_file = slurp(base + ".inp");
    in.stdin_bytes = "\n\n" + std::to_string(order) + "\nn\nn\n";
    const e2e::Outputs out = e2e::run(in);
    EXPECT_EQ(out.status, 0) << name;
    ASSERT_TRUE(out.report.has_value()) << name;
    const std::vector<std::string> shown = equation_fields(*out.report, order);
    ASSERT_EQ(shown.size(), certified.size()) << name;
    for (int k = 0; k <= order; ++k) {
      EXPECT_EQ(shown[static_cast<size_t>(order - k)], certified[static_cast<size_t>(k)])
          << name << ", coefficient of x^" << k;
    }
  }
}

// Points of an exact line at x = 1..1000 at orders whose normal equations
// overflow or lose every digit: the equation is the line, the higher terms 0,
// and every calculated y equals its y.
TEST(SoundFitTest, ALineAtHighOrdersIsTheLine) {
  const struct {
    double slope, intercept;
    int order;
    const char *slope_field, *intercept_field;
  } cases[] = {
      // The determinant of order 11 exceeds the double range.
      {2, 1, 11, "   .20000000E+01", "   .10000000E+01"},
      {0.5, 3, 12, "   .50000000E+00", "   .30000000E+01"},
  };
  for (const auto& c : cases) {
    std::string points;
    for (int i = 1; i <= 1000; ++i) {
      std::ostringstream line;
      line.precision(17);
      line << i << " " << c.slope * i + c.intercept << "\n";
      points += line.str();
    }
    e2e::Inputs in;
    in.point_file = points;
    in.stdin_bytes = "\n\n" + std::to_string(c.order) + "\nn\nn\n";
    const e2e::Outputs out = e2e::run(in);
    EXPECT_EQ(out.status, 0) << c.order;
    EXPECT_EQ(out.stderr_bytes, "") << c.order;
    ASSERT_TRUE(out.report.has_value()) << c.order;
    const std::vector<std::string> shown = equation_fields(*out.report, c.order);
    ASSERT_EQ(shown.size(), static_cast<size_t>(c.order + 1)) << c.order;
    for (int j = 0; j + 2 <= c.order; ++j) EXPECT_EQ(shown[j], "   .00000000E+00") << j;
    EXPECT_EQ(shown[c.order - 1], c.slope_field);
    EXPECT_EQ(shown[c.order], c.intercept_field);
    // Each table row: X, Y, then the calculated y, which must equal Y.
    const std::string& report = *out.report;
    size_t at = report.find("     ----------------\r\n\r\n");
    ASSERT_NE(at, std::string::npos);
    at = report.find("\r\n\r\n", at) + 4;
    for (int i = 1; i <= 1000; ++i) {
      const std::string row = report.substr(at, report.find("\r\n", at) - at);
      ASSERT_EQ(row.size(), 68u) << i;
      EXPECT_EQ(row.substr(31, 16), row.substr(52, 16)) << "point " << i;
      at += row.size() + 2;
    }
  }
}

// Points at the edges of the double range: each gives its least-squares
// fit (worked out in exact rational arithmetic), with the session log on, an
// exit status of 0 and nothing on the standard error; the log's figures that
// cannot be had are null.
TEST(SoundFitTest, EdgeMagnitudesGiveTheirFit) {
  const struct {
    const char* what;
    const char* points;
    int order;
    std::vector<std::string> fields;  // highest power first
    const char* logged = "";          // a text of its fit record
  } cases[] = {
      {"the largest double", "0 1.7976931348623157E308\n", 0, {"   .17976931+309"}},
      {"the most negative double", "0 -1.7976931348623157E308\n", 0, {"  -.17976931+309"}},
      // (7/3 - 3/2) E300 and 3/2 E300: the normal equations' own answer.
      {"1E300 scale", "0 1E300\n1 2E300\n2 4E300\n", 1, {"   .15000000+301", "   .83333333+300"}},
      // y = 1E300 x exactly: its intercept is 0.
      {"1E300 scale, an exact line",
       "1 1E300\n2 2E300\n4 4E300\n",
       1,
       {"   .10000000+301", "   .00000000E+00"}},
      {"the smallest subnormal", "0 4.94E-324\n", 0, {"   .49406565-323"}},
      {"x from 1E-300 to 1E10, order 0", "1E-300 1\n1E10 2\n", 0, {"   .15000000E+01"}},
      // slope 1 / (1E10 - 1E-300), intercept 1 - 1E-300 slope.
      {"x from 1E-300 to 1E10, order 1",
       "1E-300 1\n1E10 2\n",
       1,
       {"   .10000000E-09", "   .10000000E+01"}},
      // Its residual sum of squares, 2E308, has no double.
      {"a sum of squares beyond the range",
       "0 1E154\n0 -1E154\n",
       0,
       {"   .00000000E+00"},
       "\"rss\":null,\"r2\":0,\"adjusted_r2\":0,\"rms_error\":1e+154"},
      // 12 points from x = 2^8 to 2^27 exactly on y = 1 + 3x - x^2/2: a
      // coefficient whose interval holds 0 is 0 only where no print of the
      // table changes, so the constant stays.
      {"x = 2^8 .. 2^27, order 8",
       "256 -31999\n1024 -521215\n2048 -2091007\n8192 -33529855\n32768 -536772607\n131072 "
       "-8589541375\n262144 -34358951935\n1048576 -549752668159\n4194304 -8796080439295\n16777216 "
       "-140737438023679\n33554432 -562949852758015\n134217728 -9007198852087807\n",
       8,
       {"   .00000000E+00", "   .00000000E+00", "   .00000000E+00", "   .00000000E+00",
        "   .00000000E+00", "   .00000000E+00", "  -.50000000E+00", "   .30000000E+01",
        "   .10000000E+01"}},
      // y = 1 on 7 points whose normal equations underflow at order 6; at
      // x near 1E-100 the bounds of the higher coefficients have no double,
      // but their intervals hold 0 and the table is right with 0.
      {"y = 1, tiny x",
       "1E-30 1\n2E-30 1\n3E-30 1\n4E-30 1\n5E-30 1\n6E-30 1\n7E-30 1\n",
       6,
       {"   .00000000E+00", "   .00000000E+00", "   .00000000E+00", "   .00000000E+00",
        "   .00000000E+00", "   .00000000E+00", "   .10000000E+01"}},
      {"y = 1, x near 1E-100",
       "1E-100 1\n2E-100 1\n3E-100 1\n4E-100 1\n5E-100 1\n6E-100 1\n7E-100 1\n",
       6,
       {"   .00000000E+00", "   .00000000E+00", "   .00000000E+00", "   .00000000E+00",
        "   .00000000E+00", "   .00000000E+00", "   .10000000E+01"}},
  };
  for (const auto& c : cases) {
    e2e::Inputs in;
    in.point_file = c.points;
    in.stdin_bytes = "\n\n" + std::to_string(c.order) + "\nn\nn\n";
    in.args = {"--log", "session.jsonl"};
    const e2e::Outputs out = e2e::run(in);
    EXPECT_EQ(out.status, 0) << c.what;
    EXPECT_EQ(out.stderr_bytes, "") << c.what;
    ASSERT_TRUE(out.report.has_value()) << c.what;
    EXPECT_EQ(equation_fields(*out.report, c.order), c.fields) << c.what;
    ASSERT_TRUE(out.files.count("session.jsonl")) << c.what;
    const std::string& log = out.files.at("session.jsonl");
    EXPECT_NE(log.find("{\"record\":\"end\",\"how\":\"normal\",\"status\":0}"), std::string::npos)
        << c.what;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
  }
}

// The example water data (x from 0 to 100) at every order: its equations,
// even where they nearly interpolate, stand for their tables, so no notice.
TEST(SoundFitTest, TheExampleGetsNoNoticeAtAnyOrder) {
  const std::string points = slurp(std::string(EXAMPLES_DIR) + "/TRENDLN.INP");
  for (int order = 0; order <= 15; ++order) {
    e2e::Inputs in;
    in.point_file = points;
    in.stdin_bytes = "\n\n" + std::to_string(order) + "\nn\nn\n";
    const e2e::Outputs out = e2e::run(in);
    EXPECT_EQ(out.status, 0) << order;
    ASSERT_TRUE(out.report.has_value()) << order;
    EXPECT_NE(out.report->find(" Y =\r\n"), std::string::npos) << order;
    EXPECT_EQ(out.report->find("8-DIGIT EQUATION"), std::string::npos) << order;
  }
}

}  // namespace
