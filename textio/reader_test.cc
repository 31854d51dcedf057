// SPDX-License-Identifier: MIT
// Tests of one-character answers and list-directed number input, read from an
// in-memory line source.
#include "textio/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "textio/failure_testing.h"
#include "textio/guard.h"

namespace textio {
namespace {

// Lines from memory; the end of the input after the last.
class Lines : public WholeLineSource {
 public:
  explicit Lines(std::vector<std::string> lines, std::string name = "CON")
      : lines_(std::move(lines)), name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  void begin_read(Where) override { ++begun; }
  bool read_line(std::string& line, Where) override {
    if (taken == lines_.size()) return false;
    line = lines_[taken++];
    return true;
  }
  size_t taken = 0;
  int begun = 0;

 private:
  std::vector<std::string> lines_;
  std::string name_;
};

constexpr int32_t kOldOrder = 42;
constexpr double kOldX = -7, kOldY = -8;

// The order prompt: one integer from the keyboard, no end-of-file branch.
struct OrderCase {
  std::vector<std::string> lines;
  int code;       // 0 when the read succeeds
  int32_t order;  // the order afterwards
  size_t taken;   // lines taken from the source
};

std::ostream& operator<<(std::ostream& os, const OrderCase& c) {
  os << "lines:";
  for (const auto& l : c.lines) os << " [" << (l.size() > 40 ? l.substr(0, 40) + "..." : l) << "]";
  return os;
}

TEST(ReadListTest, Order) {
  const std::string k300(300, '1');
  const OrderCase cases[] = {
      {{"5"}, 0, 5, 1},
      {{"  +5  "}, 0, 5, 1},
      {{"-12"}, 0, -12, 1},
      {{"5 7", "9"}, 0, 5, 1},
      {{"5,7"}, 0, 5, 1},
      {{"", "  ", "\t", "3"}, 0, 3, 4},
      {{","}, 0, kOldOrder, 1},
      {{"/"}, 0, kOldOrder, 1},
      {{"  ,5"}, 0, kOldOrder, 1},
      {{"", ",5"}, 0, kOldOrder, 2},
      {{"1*7"}, 0, 7, 1},
      {{"3*"}, 0, kOldOrder, 1},
      // based integers
      {{"16#1F"}, 0, 31, 1},
      {{"#1F"}, 0, 31, 1},
      {{"#1f"}, 0, 31, 1},
      {{"2#101"}, 0, 5, 1},
      {{"36#z"}, 0, 35, 1},
      {{"016#10"}, 0, 16, 1},
      {{"16#7FFFFFFF"}, 0, 2147483647, 1},
      {{"16#80000000"}, kIntegerInput, kOldOrder, 1},
      {{"1#0"}, kInvalidInteger, kOldOrder, 1},
      {{"37#1"}, kInvalidInteger, kOldOrder, 1},
      {{"2#2"}, kInvalidInteger, kOldOrder, 1},
      {{"16#"}, kInvalidInteger, kOldOrder, 1},
      {{"#"}, kInvalidInteger, kOldOrder, 1},
      {{"+16#1"}, kInvalidInteger, kOldOrder, 1},
      {{"1#6#1"}, kInvalidInteger, kOldOrder, 1},
      // the 32-bit range, on both sides
      {{"2147483647"}, 0, 2147483647, 1},
      {{"-2147483647"}, 0, -2147483647, 1},
      {{"000000000000000000002147483647"}, 0, 2147483647, 1},
      {{"2147483648"}, kIntegerInput, kOldOrder, 1},
      {{"-2147483648"}, kIntegerInput, kOldOrder, 1},
      {{"99999999999999999999999"}, kIntegerInput, kOldOrder, 1},
      // not integers
      {{"5.0"}, kInvalidInteger, kOldOrder, 1},
      {{"2.5"}, kInvalidInteger, kOldOrder, 1},
      {{"2E1"}, kInvalidInteger, kOldOrder, 1},
      {{"x"}, kInvalidInteger, kOldOrder, 1},
      {{"5a"}, kInvalidInteger, kOldOrder, 1},
      {{"+"}, kInvalidInteger, kOldOrder, 1},
      {{"--5"}, kInvalidInteger, kOldOrder, 1},
      {{"'5'"}, kListNumber, kOldOrder, 1},
      {{"(5,0)"}, kListNumber, kOldOrder, 1},
      // the token buffer: 256 characters fit, 257 do not
      {{std::string(255, '0') + "7"}, 0, 7, 1},
      {{std::string(256, '0') + "7"}, kInvalidInteger, kOldOrder, 1},
      {{k300}, kInvalidInteger, kOldOrder, 1},
      // a long line
      {{std::string(100000, ' ') + "9"}, 0, 9, 1},
      // repeat fields
      {{"0*1"}, kRepeatCount, kOldOrder, 1},
      {{"-1*1"}, kRepeatCount, kOldOrder, 1},
      {{"2*3*1"}, kMultipleRepeat, kOldOrder, 1},
      {{"x*1"}, kInvalidInteger, kOldOrder, 1},
      {{"*1"}, kInvalidInteger, kOldOrder, 1},
      {{"1.5*1"}, kInvalidInteger, kOldOrder, 1},
      {{"2*'a'"}, kListNumber, kOldOrder, 1},
      // the end of the input is a failure without the end-of-file branch
      {{}, kEndOfFile, kOldOrder, 0},
      {{"", " "}, kEndOfFile, kOldOrder, 2},
  };
  for (const OrderCase& c : cases) {
    Lines src(c.lines);
    int32_t order = kOldOrder;
    int code = code_of([&] { EXPECT_EQ(read_list(src, {&order}), ReadEnd::kDone) << c; });
    EXPECT_EQ(code, c.code) << c;
    EXPECT_EQ(order, c.order) << c;
    EXPECT_EQ(src.taken, c.taken) << c;
    EXPECT_EQ(src.begun, 1) << c;
  }
}

// A point: two reals from the point file, with the end-of-file branch.
struct PointCase {
  std::vector<std::string> lines;
  int code;
  ReadEnd end;
  double x, y;
  size_t taken;
};

std::ostream& operator<<(std::ostream& os, const PointCase& c) {
  os << "lines:";
  for (const auto& l : c.lines) os << " [" << (l.size() > 40 ? l.substr(0, 40) + "..." : l) << "]";
  return os;
}

TEST(ReadListTest, Point) {
  constexpr ReadEnd kDone = ReadEnd::kDone, kEnd = ReadEnd::kEnd;
  const std::string r100 = "1." + std::string(98, '0');  // 100 characters
  const std::string blanks(100000, ' ');
  const PointCase cases[] = {
      {{"1.5 2.5"}, 0, kDone, 1.5, 2.5, 1},
      {{"1.5,2.5"}, 0, kDone, 1.5, 2.5, 1},
      {{"1 , 2"}, 0, kDone, 1, 2, 1},
      {{"1,2"}, 0, kDone, 1, 2, 1},
      {{"1 2"}, 0, kDone, 1, 2, 1},
      {{"\t1\t2\t"}, 0, kDone, 1, 2, 1},
      {{"1.5", "2.5"}, 0, kDone, 1.5, 2.5, 2},
      {{"1.5", "", "   ", "2.5"}, 0, kDone, 1.5, 2.5, 4},
      {{"1.5 2.5 3.5", "4 5"}, 0, kDone, 1.5, 2.5, 1},
      {{"1,5 2,5"}, 0, kDone, 1, 5, 1},
      {{"1.5" + blanks + "2.5"}, 0, kDone, 1.5, 2.5, 1},
      // commas across lines: the comma after a value that ended its line
      // separates; a comma after a comma is a null
      {{"1.5", ",2.5"}, 0, kDone, 1.5, 2.5, 2},
      {{"1.5", "  ,  2.5"}, 0, kDone, 1.5, 2.5, 2},
      {{"1.5,", ",2.5"}, 0, kDone, 1.5, kOldY, 2},
      {{"1.5 ,", "2.5"}, 0, kDone, 1.5, 2.5, 2},
      // nulls and the slash
      {{",2.5"}, 0, kDone, kOldX, 2.5, 1},
      {{",,"}, 0, kDone, kOldX, kOldY, 1},
      {{", ,"}, 0, kDone, kOldX, kOldY, 1},
      {{"1.5,,2"}, 0, kDone, 1.5, kOldY, 1},
      {{"1.5, ,2"}, 0, kDone, 1.5, kOldY, 1},
      {{"1.5 /"}, 0, kDone, 1.5, kOldY, 1},
      {{"1.5/2.5"}, 0, kDone, 1.5, kOldY, 1},
      {{"/ 1 2"}, 0, kDone, kOldX, kOldY, 1},
      {{"1.5", "/"}, 0, kDone, 1.5, kOldY, 2},
      // repeats
      {{"2*4"}, 0, kDone, 4, 4, 1},
      {{"3*1.5"}, 0, kDone, 1.5, 1.5, 1},
      {{"1*3 4"}, 0, kDone, 3, 4, 1},
      {{"2*"}, 0, kDone, kOldX, kOldY, 1},
      {{"1* 4"}, 0, kDone, kOldX, 4, 1},
      {{"1*,4"}, 0, kDone, kOldX, 4, 1},
      {{"16#2*4"}, 0, kDone, 4, 4, 1},
      {{"0*4"}, kRepeatCount, kDone, kOldX, kOldY, 1},
      {{"1*2*4"}, kMultipleRepeat, kDone, kOldX, kOldY, 1},
      {{"a*4"}, kInvalidInteger, kDone, kOldX, kOldY, 1},
      {{"99999999999*4"}, kIntegerInput, kDone, kOldX, kOldY, 1},
      {{"2*(1,2)"}, kListNumber, kDone, kOldX, kOldY, 1},
      // real syntax
      {{"1D2 -3.5E-1"}, 0, kDone, 100, -0.35, 1},
      {{".5 5."}, 0, kDone, 0.5, 5, 1},
      {{"+.5 -5"}, 0, kDone, 0.5, -5, 1},
      {{"1.5+3 1.5-3"}, 0, kDone, 1500, 0.0015, 1},
      {{"2.75e2 1d-2"}, 0, kDone, 275, 0.01, 1},
      {{"1E+2 1e2"}, 0, kDone, 100, 100, 1},
      {{r100 + " 0"}, 0, kDone, 1, 0, 1},
      {{"1e-320 1e-400"}, 0, kDone, 1e-320, 0, 1},
      {{"abc"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"1.5 abc"}, kInvalidReal, kDone, 1.5, kOldY, 1},
      {{"."}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"-"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"1E"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"1.5e+"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"E5"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"1.2.3"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"1e5+3"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"--1"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"1 2x"}, kInvalidReal, kDone, 1, kOldY, 1},
      {{"inf"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"nan"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"0x10"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"16#1F"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{"'1.5'"}, kListNumber, kDone, kOldX, kOldY, 1},
      {{"(1.5,2)"}, kListNumber, kDone, kOldX, kOldY, 1},
      {{"1e309"}, kRealOverflow, kDone, kOldX, kOldY, 1},
      {{"-1D400"}, kRealOverflow, kDone, kOldX, kOldY, 1},
      {{"1.5+99999999999999"}, kRealOverflow, kDone, kOldX, kOldY, 1},
      // long tokens: a real converts from at most 100 characters
      {{r100 + "0"}, kInvalidReal, kDone, kOldX, kOldY, 1},
      {{std::string(300, '1')}, kInvalidReal, kDone, kOldX, kOldY, 1},
      // the end of the file takes the end-of-file branch at once
      {{}, 0, kEnd, kOldX, kOldY, 0},
      {{"", ""}, 0, kEnd, kOldX, kOldY, 2},
      {{"1.5"}, 0, kEnd, 1.5, kOldY, 1},
      {{"1.5,"}, 0, kEnd, 1.5, kOldY, 1},
  };
  for (const PointCase& c : cases) {
    Lines src(c.lines, "TRENDLN.INP");
    double x = kOldX, y = kOldY;
    int code = code_of([&] { EXPECT_EQ(read_list(src, {&x, &y}, EofBranch::kYes), c.end) << c; });
    EXPECT_EQ(code, c.code) << c;
    EXPECT_DOUBLE_EQ(x, c.x) << c;
    EXPECT_DOUBLE_EQ(y, c.y) << c;
    EXPECT_EQ(src.taken, c.taken) << c;
  }
}

// Each statement starts at a new line: what is left of the last one is gone.
TEST(ReadListTest, NextReadStartsAtNewLine) {
  Lines src({"1 2 3", ",4", "5 6"}, "TRENDLN.INP");
  double x = 0, y = 0;
  ASSERT_EQ(read_list(src, {&x, &y}, EofBranch::kYes), ReadEnd::kDone);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  // The comma first in the statement is a null, even though a value ended
  // the line before it.
  ASSERT_EQ(read_list(src, {&x, &y}, EofBranch::kYes), ReadEnd::kDone);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 4);
  ASSERT_EQ(read_list(src, {&x, &y}, EofBranch::kYes), ReadEnd::kDone);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(read_list(src, {&x, &y}, EofBranch::kYes), ReadEnd::kEnd);
  EXPECT_EQ(src.begun, 4);
}

// A repeat lives within one statement.
TEST(ReadListTest, RepeatEndsWithStatement) {
  Lines src({"3*1", "2"});
  int32_t a = 0;
  read_list(src, {&a});
  EXPECT_EQ(a, 1);
  read_list(src, {&a});
  EXPECT_EQ(a, 2);
}

TEST(ReadListTest, MixedItems) {
  Lines src({"2*7 1.5"});
  int32_t i = 0, j = 0;
  double r = 0;
  read_list(src, {&i, &j, &r});
  EXPECT_EQ(i, 7);
  EXPECT_EQ(j, 7);
  EXPECT_EQ(r, 1.5);
}

// The report names the caller's statement and the source.
TEST(ReadListTest, ReportNamesCallerAndSource) {
  Lines src({"5.0"});
  int32_t order = 0;
  const Where here = Where::current();
  try {
    read_list(src, {&order}, EofBranch::kNo, here);
    FAIL() << "5.0 read as an integer";
  } catch (const Failure& e) {
    EXPECT_EQ(e.report(), "\r\ntextio(" + std::to_string(here.line()) +
                              ") : run-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n");
    EXPECT_EQ(e.status(), 1);
  }
  Lines empty({}, "TRENDLN.INP");
  try {
    read_list(empty, {&order}, EofBranch::kNo, here);
    FAIL() << "no end of file";
  } catch (const Failure& e) {
    EXPECT_NE(e.report().find("F6501: READ(TRENDLN.INP)\r\n- end of file encountered"),
              std::string::npos)
        << e.report();
  }
}

// Reals against the C library's strtod, which reads the same number written
// with an E: the same double, bit for bit, or the overflow where strtod gives
// an infinity, over hundreds of thousands of tokens of every form (signs,
// long mantissas, leading and trailing zeros, the exponent letters and the
// bare signed exponent) near the rounding boundaries and the ends of the
// double range, subnormals included.
TEST(ReadListTest, RealsAreTheNearestDoubles) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kTokens = 20000;
#else
  constexpr int kTokens = 300000;
#endif
  std::mt19937_64 rng(7);
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  const std::vector<std::string> fixed = {"2.4703282292062327e-324",
                                          "2.4703282292062328e-324",
                                          "4.9406564584124654e-324",
                                          "2.2250738585072011e-308",
                                          "2.2250738585072014e-308",
                                          "1.7976931348623157e308",
                                          "1.7976931348623158e308",
                                          "1.7976931348623159e308",
                                          "9007199254740993",
                                          "9007199254740992.5",
                                          "0.1",
                                          "0.000000000000000000000001",
                                          "8.98846567431158e307",
                                          "1e23",
                                          "8589973979e-3"};
  for (int i = 0; i < kTokens; ++i) {
    std::string token, c;  // as read, and as strtod takes it
    if (i < static_cast<int>(fixed.size())) {
      token = c = fixed[static_cast<size_t>(i)];
    } else {
      const std::string sign = rng() % 3 == 0 ? "-" : rng() % 4 == 0 ? "+" : "";
      std::string whole = digits(static_cast<int>(rng() % 20));
      std::string fraction = digits(static_cast<int>(rng() % 25));
      if (rng() % 4 == 0) whole.insert(0, "0");
      if (rng() % 4 == 0) fraction += "000";
      if (whole.empty() && fraction.empty()) whole = "1";
      const bool point = !fraction.empty() || rng() % 2 == 0;
      token = sign;
      token += whole;
      if (point) token += '.';
      token += fraction;
      c = token;
      if (rng() % 5 != 0) {
        const char* letters[] = {"E", "e", "D", "d", ""};
        const char* letter = letters[rng() % 5];
        std::string exp_sign = rng() % 2 == 0 ? "-" : rng() % 2 == 0 ? "+" : "";
        if (*letter == '\0' && exp_sign.empty()) exp_sign = "+";
        // Near the ends of the range, or anywhere in it.
        const int size = static_cast<int>(whole.size());
        const int e = rng() % 2 == 0
                          ? static_cast<int>(rng() % 30) + 300 + (exp_sign == "-" ? size : -size)
                          : static_cast<int>(rng() % 340);
        const std::string exponent = exp_sign + std::to_string(e);
        token += letter;
        token += exponent;
        c += 'E';
        c += exponent;
      }
      if (token.size() > static_cast<size_t>(kRealTokenMax)) continue;
    }
    const double want = std::strtod(c.c_str(), nullptr);
    Lines src({token});
    double got = 0;
    fpclear();
    const int code = code_of([&] { read_list(src, {&got}); });
    if (std::isinf(want)) {
      ASSERT_EQ(code, kRealOverflow) << token;
    } else {
      ASSERT_EQ(code, 0) << token;
      ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << token;
    }
  }
  fpclear();
}

// Reading sets no floating-point flag that a later check could take for a
// failure of the program, and keeps those that were set before.
TEST(ReadListTest, FloatingPointFlags) {
  const char* lines[] = {"0.1 1e-320", "1e-400 1.7976931348623157e308", "1e309"};
  for (const char* line : lines) {
    fpclear();
    Lines src({line});
    double x = 0, y = 0;
    code_of([&] { read_list(src, {&x, &y}); });
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << line;
  }
  // A failure of the program's own arithmetic before the read is reported by
  // the read, not wiped out by the conversions.
  std::feraiseexcept(FE_DIVBYZERO);
  Lines src({"1e-400 0.1"});
  double x = 0, y = 0;
  EXPECT_EQ(code_of([&] { read_list(src, {&x, &y}); }), 6103);
  fpclear();
}

struct CharCase {
  std::vector<std::string> lines;
  char answer;
};

// What an observer is told: tokens (T) and null commas (N) at their columns,
// slashes (S), filled items (I) and nulls (i); the line taken so far is the
// number before each.
class Record : public ReadObserver {
 public:
  explicit Record(const Lines& src) : src_(src) {}
  void token(size_t column, std::string_view text) override {
    log += at() + "T" + std::to_string(column) + "[" + std::string(text) + "] ";
  }
  void null_comma(size_t column) override { log += at() + "N" + std::to_string(column) + " "; }
  void slash(size_t column) override { log += at() + "S" + std::to_string(column) + " "; }
  void item(bool null) override { log += null ? "i " : "I "; }
  std::string log;

 private:
  std::string at() const { return std::to_string(src_.taken); }
  const Lines& src_;
};

TEST(ReadListTest, ObserverIsToldWhatTheReadTakes) {
  const struct {
    std::vector<std::string> lines;
    const char* log;
  } cases[] = {
      {{"1.5 2.5 3.5"}, "1T0[1.5] I 1T4[2.5] I "},
      {{"  1975,", "", "1976"}, "1T2[1975] I 3T0[1976] I "},
      {{"1,,2"}, "1T0[1] I 1N2 i "},
      {{"2*4"}, "1T0[2*4] I I "},
      {{"1 /"}, "1T0[1] I 1S2 "},
      {{"3*"}, "1T0[3*] i i "},
      {{"1 abc"}, "1T0[1] I 1T2[abc] I "},
      {{"1"}, "1T0[1] I "},
  };
  for (const auto& c : cases) {
    Lines src(c.lines, "TRENDLN.INP");
    Record r(src);
    double x = kOldX, y = kOldY;
    code_of([&] { read_list(src, {&x, &y}, EofBranch::kYes, &r); });
    EXPECT_EQ(r.log, c.log) << c.lines.front();
  }
}

TEST(ReadCharTest, FirstCharacterAsTyped) {
  const CharCase cases[] = {
      {{"yes", "no"}, 'y'}, {{" N"}, ' '},  {{""}, ' '},   {{"n"}, 'n'},
      {{"Y"}, 'Y'},         {{"\t"}, '\t'}, {{",5"}, ','},
  };
  for (const CharCase& c : cases) {
    Lines src(c.lines);
    EXPECT_EQ(read_char(src), c.answer) << "[" << c.lines[0] << "]";
    EXPECT_EQ(src.taken, 1u) << "[" << c.lines[0] << "]";
    EXPECT_EQ(src.begun, 1) << "[" << c.lines[0] << "]";
  }
}

TEST(ReadCharTest, EndOfInputFails) {
  Lines src({});
  EXPECT_EQ(code_of([&] { read_char(src); }), kEndOfFile);
}

}  // namespace
}  // namespace textio
