// SPDX-License-Identifier: MIT
#include "dataprep/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace dataprep {
namespace {

// Checks number parsing, the missing-value words and the shortest written form, first against
// tables of fixed cases and then with random input. The random tests play the functions against
// each other: format_number's text goes back through parse_number, and the prefix that
// written_shortest reports is compared with format_number's text. Their generators have constant
// seeds, so a failing input comes up again on the next run.
struct ParseCase {
  const char* text;
  Mark mark;
  Parsed result;
  double value;  // when kOk
};

// Prints a case in a failed expectation; the brackets make blanks visible, as in the text of three
// spaces.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  return os << "[" << c.text << "] mark " << (c.mark == Mark::kComma ? "comma" : "point");
}

// The texts take both ways through parse_number: "315.97" is settled by plain_decimal, while the
// blanks and exponent of " -2.5e-3 " send it on to trim, well_formed and the converter.
TEST(ParseNumberTest, Forms) {
  constexpr auto P = Mark::kPoint, C = Mark::kComma;
  constexpr auto ok = Parsed::kOk, no = Parsed::kNotNumber, range = Parsed::kOutOfRange;
  const ParseCase cases[] = {
      {"315.97", P, ok, 315.97},
      {" -2.5e-3 ", P, ok, -0.0025},
      {"+7", P, ok, 7},
      {".5", P, ok, 0.5},
      {"5.", P, ok, 5},
      {"1E3", P, ok, 1000},
      {"0.1", P, ok, 0.1},
      {"315,97", C, ok, 315.97},
      {"-1,5e2", C, ok, -150},
      {"1e-999", P, range, 0},
      {"-1e-400", P, range, 0},
      {"0.000e-999", P, ok, 0},
      {"4.9e-324", P, ok, 4.9e-324},
      {"315.97", C, no, 0},
      {"315,97", P, no, 0},
      {"1,234.5", P, no, 0},
      {"33l.2", P, no, 0},
      {"", P, no, 0},
      {"   ", P, no, 0},
      {".", P, no, 0},
      {"-", P, no, 0},
      {"+-5", P, no, 0},
      {"1e", P, no, 0},
      {"1e+", P, no, 0},
      {"1.2.3", P, no, 0},
      {"inf", P, no, 0},
      {"nan", P, no, 0},
      {"0x1p3", P, no, 0},
      {"1d3", P, no, 0},
      {"1 2", P, no, 0},
      {"1e999", P, range, 0},
      {"-1e999", P, range, 0},
  };
  for (const ParseCase& c : cases) {
    // No kOk case expects -1, so a success that left the value unset would show.
    double v = -1;
    EXPECT_EQ(parse_number(c.text, c.mark, &v), c.result) << c;
    if (c.result == Parsed::kOk) {
      EXPECT_EQ(v, c.value) << c;
    }
  }
}

TEST(IsMissingTest, TheWordsOfMissingValues) {
  for (const char* t :
       {"", "  ", "NA", "na", "N/A", "#N/A", "NaN", "nan", "NAN", "null", "NULL", " NA\t"}) {
    EXPECT_TRUE(is_missing(t)) << t;
  }
  for (const char* t : {"0", "-", "none", "nana", "N A", "nil", "NA1", "inf"}) {
    EXPECT_FALSE(is_missing(t)) << t;
  }
}

TEST(FormatNumberTest, ShortestForm) {
  const std::pair<double, const char*> cases[] = {
      {315.97, "315.97"},
      {1960, "1960"},
      {0.1, "0.1"},
      {-0.0, "-0"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(format_number(v), text) << v;
}

// Every double comes back bit for bit through its text, which the table
// parser takes too.
TEST(FormatNumberTest, RoundTripsEveryDouble) {
  std::mt19937_64 random(20261223);
  for (int i = 0; i < 100000; ++i) {
    const double v = std::bit_cast<double>(random());
    // Random bits also give infinities and NaNs, about 1 in 2048, whose text parse_number refuses.
    if (!std::isfinite(v)) continue;
    double back = 0;
    ASSERT_EQ(parse_number(format_number(v), Mark::kPoint, &back), Parsed::kOk) << v;
    // Bits are compared because == would take -0 for 0.
    ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << format_number(v);
  }
}

// The limits are ties with the exponent form, which the plain form wins: "0.001" is as long as
// "1e-03" (5), but "0.0001" has 6 characters against the 5 of "1e-04", hence 0.
TEST(WrittenShortestTest, Cases) {
  const std::pair<const char*, size_t> cases[] = {
      {"316.9", 5},
      {"1960", 4},
      {"-0.5", 4},
      {"0", 1},
      {"0.001", 5},
      {"10000", 5},
      {"100", 3},
      {"123456789012345", 15},
      {"316.90", 5},
      {"5.", 1},
      {"1000.000", 4},
      {"0.0", 1},
      {"-0", 0},
      {"-0.00", 0},
      {"+1", 0},
      {"01", 0},
      {".5", 0},
      {"1e3", 0},
      {"0.0001", 0},
      {"100000", 0},
      {"-0.0001", 0},
      {" 1", 0},
      {"1,5", 0},
      {"", 0},
      {"1234567890123456", 0},
      {"1234567890.123456", 0},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(written_shortest(text), want) << text;
}

// The part of a text that it takes is format_number's text of its number:
// random decimals of up to 20 digits before and after the point, many
// zeros among them and at the end.
TEST(WrittenShortestTest, IsWhatFormatNumberWrites) {
  std::mt19937_64 random(25);
  auto digit = [&](bool lead) {
    // A leading digit is 1 to 9, since a leading zero would make the result 0; the others are zero
    // about 4 times in 10.
    return static_cast<char>('0' +
                             (lead ? 1 + random() % 9 : (random() % 3 == 0 ? 0 : random() % 10)));
  };
  int taken = 0;
  for (int round = 0; round < 300000; ++round) {
    std::string t = random() % 4 == 0 ? "-" : "";
    const int before = static_cast<int>(random() % 20), after = static_cast<int>(random() % 20);
    // Without this zero, a text such as ".5" would only give 0 and be skipped.
    if (before == 0) t += '0';
    for (int i = 0; i < before; ++i) t += digit(i == 0);
    if (random() % 4 != 0) {
      t += '.';
      for (int i = 0; i < after; ++i) t += digit(false);
    }
    const size_t n = written_shortest(t);
    if (n == 0) continue;
    ++taken;
    double v = 0;
    ASSERT_EQ(parse_number(t, Mark::kPoint, &v), Parsed::kOk) << t;
    // For "316.90", n is 5 and the text compared is "316.9".
    ASSERT_EQ(format_number(v), t.substr(0, n)) << t;
  }
  // Keeps the test from passing with nearly all rounds skipped: over a sixth must reach the
  // comparison.
  EXPECT_GT(taken, 50000);
}

}  // namespace
}  // namespace dataprep
