// SPDX-License-Identifier: MIT
// Tests of the number fields and of layout composition.
#include "textio/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace textio {
namespace {

using Records = std::vector<std::string>;

// Checks the text of number fields and composed records, by tables of literal expectations and by
// bulk comparison over generated values. The bulk comparison has two links: append_expfield() is
// held against a printf-based reference, then put_expfield() against put_expfield_general(), which
// needs no printf and so can cover millions of values. The generators have constant seeds, so a
// failing value comes up again in the next run. Table loops use EXPECT and report each bad row,
// while the bulk loops use ASSERT and stop at the first mismatch.
TEST(FieldsTest, HeaderExamples) {
  EXPECT_EQ(expfield(1.5, 16, 8), "   .15000000E+01");
  EXPECT_EQ(expfield(-0.25, 13, 7), "-.2500000E+00");
  // The 16 digits are 1234567800000000; at 7 digits the unit is 10^9, so 1234567.8 rounds to
  // 1234568.
  EXPECT_EQ(expfield(12345.678, 13, 7), " .1234568E+05");
  EXPECT_EQ(expfield(9.999999999, 16, 8), "   .10000000E+02");
  EXPECT_EQ(expfield(0.123456785, 16, 8), "   .12345679E+00");
  EXPECT_EQ(expfield(1e120, 16, 8), "   .10000000+121");
  EXPECT_EQ(expfield(-2.5e-150, 13, 7), "-.2500000-149");
  EXPECT_EQ(expfield(-1.5, 12, 7), "************");
  EXPECT_EQ(intfield(2, 3), "  2");
  EXPECT_EQ(intfield(-7, 3), " -7");
  EXPECT_EQ(intfield(1000, 3), "***");
  EXPECT_EQ(compose({Skip{9}, Lit{"X"}, Skip{20}, Lit{"Y"}}, {}),
            Records{"         X                    Y"});
  // The parentheses around Records are needed: the preprocessor does not treat braces as grouping,
  // so the comma between the two strings would split the macro's arguments.
  EXPECT_EQ(compose({Skip{1}, Lit{"-"}, Break{}}, {}), (Records{" -", ""}));
  EXPECT_EQ(compose({Skip{2}, Int{3}, Lit{"+"}, Skip{4}}, {7}), Records{"    7+"});
  EXPECT_EQ(compose({Skip{1}, Exp{13, 7}}, {int32_t{2}}), Records{" *************"});
}

struct ExpCase {
  const char* name;
  double v;
  const char* wide;    // 16 characters, 8 digits
  const char* narrow;  // 13 characters, 7 digits
};

// Both shapes try the direct path first. Rows outside its binades, such as 1e120, the subnormal,
// zero and NaN, fall through to the general conversion, so this one table exercises both routes.
TEST(FieldsTest, ExpFieldBothWidths) {
  // To trace a carry: 0.99999995 expands to 9999999500000000. For 7 digits, adding 5 x 10^8 and
  // dividing by 10^9 gives 10^7, one digit too many, so it is written as 1000000 with the exponent
  // raised from 0 to 1. For 8 digits the result is 99999995 and nothing carries.
  const ExpCase cases[] = {
      // The program's table of values.
      {"1.5", 1.5, "   .15000000E+01", " .1500000E+01"},
      {"-0.25", -0.25, "  -.25000000E+00", "-.2500000E+00"},
      {"zero", 0.0, "   .00000000E+00", " .0000000E+00"},
      {"100", 100.0, "   .10000000E+03", " .1000000E+03"},
      {"12345.678", 12345.678, "   .12345678E+05", " .1234568E+05"},
      {"0.123456789", 0.123456789, "   .12345679E+00", " .1234568E+00"},
      {"9.999999999", 9.999999999, "   .10000000E+02", " .1000000E+02"},
      {"0.00001", 0.00001, "   .10000000E-04", " .1000000E-04"},
      {"1e120", 1e120, "   .10000000+121", " .1000000+121"},
      {"-2.5e-150", -2.5e-150, "  -.25000000-149", "-.2500000-149"},
      // Zero with its sign bit set is written without a sign.
      {"-0", -0.0, "   .00000000E+00", " .0000000E+00"},
      // Double rounding: the 16 digits are rounded, not the exact value.
      // 0.123456785 is 0.1234567849999..., whose 16 digits end in ...850.
      {"tie after 16 digits", 0.123456785, "   .12345679E+00", " .1234568E+00"},
      // 0.99999995 is 0.9999999499999..., 16 digits 9999999500000000: carry.
      {"carry after 16 digits", 0.99999995, "   .99999995E+00", " .1000000E+01"},
      // 1.00000005 is 1.0000000499999..., 16 digits 1000000050000000.
      {"up after 16 digits", 1.00000005, "   .10000001E+01", " .1000000E+01"},
      // 9.9999995 has the 16 digits 9999999499999999: no carry.
      {"down at 16 digits", 9.9999995, "   .99999995E+01", " .9999999E+01"},
      {"carry", 0.99999999995, "   .10000000E+01", " .1000000E+01"},
      {"carry inside", 0.1299999995, "   .13000000E+00", " .1300000E+00"},
      {"negative carry", -9.999999999, "  -.10000000E+02", "-.1000000E+02"},
      // A carry moves the exponent across the two- and three-digit limit.
      {"carry to e=100", 9.9999999995e98, "   .10000000+100", " .1000000+100"},
      {"carry to e=-99", 9.99999999995e-101, "   .10000000E-99", " .1000000E-99"},
      // The edges of the two-digit exponent.
      {"e=99", 1e98, "   .10000000E+99", " .1000000E+99"},
      {"e=100", 1e99, "   .10000000+100", " .1000000+100"},
      {"e=-99", 1e-100, "   .10000000E-99", " .1000000E-99"},
      {"e=-100", 1e-101, "   .10000000-100", " .1000000-100"},
      {"e=1", 1.0, "   .10000000E+01", " .1000000E+01"},
      {"e=0", 0.5, "   .50000000E+00", " .5000000E+00"},
      {"e=-1", 0.05, "   .50000000E-01", " .5000000E-01"},
      // The ends of the double range.
      {"smallest subnormal", 4.9e-324, "   .49406565-323", " .4940656-323"},
      {"smallest normal", DBL_MIN, "   .22250739-307", " .2225074-307"},
      {"largest double", 1.7976931348623157e308, "   .17976931+309", " .1797693+309"},
      {"-largest double", -DBL_MAX, "  -.17976931+309", "-.1797693+309"},
      // Negative values fill the narrow field exactly.
      {"negative full", -1.5, "  -.15000000E+01", "-.1500000E+01"},
      {"negative full, e<0", -0.000123456789, "  -.12345679E-03", "-.1234568E-03"},
      {"negative, three-digit e", -1e200, "  -.10000000+201", "-.1000000+201"},
      // Never written by the program.
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "****************", "*************"},
      {"inf", std::numeric_limits<double>::infinity(), "****************", "*************"},
      {"-inf", -std::numeric_limits<double>::infinity(), "****************", "*************"},
  };
  for (const ExpCase& c : cases) {
    EXPECT_EQ(expfield(c.v, 16, 8), c.wide) << "case " << c.name;
    EXPECT_EQ(expfield(c.v, 13, 7), c.narrow) << "case " << c.name;
  }
}

// Width and digits vary by row here. No row uses 16 with 8 or 13 with 7, so the direct path is
// never taken and the sizes stay run-time values.
struct ShapeCase {
  const char* name;
  double v;
  int w, d;
  const char* want;
};

// A field needs d + 5 characters, and one more for a minus sign: 1.5 with 5 digits fits 10 but not
// 9, and -1.5 does not fit 10. The INT32_MAX row holds the order of that check: d is compared with
// the room left, 16 - 5 = 11, before it enters any sum that could overflow.
TEST(FieldsTest, ExpFieldOtherShapes) {
  const ShapeCase cases[] = {
      {"exact fit", 1.5, 10, 5, ".15000E+01"},
      {"one too narrow", 1.5, 9, 5, "*********"},
      {"negative one too narrow", -1.5, 10, 5, "**********"},
      {"more digits than 16", 0.1, 24, 18, " .100000000000000000E+00"},
      {"16 digits", 2.0 / 3.0, 21, 16, ".6666666666666666E+00"},
      // 2^-23 is 1.1920928955078125e-7 exactly: a tie at the 16th digit,
      // which the conversion rounds to even.
      {"tie at 16 digits", 0x1p-23, 21, 16, ".1192092895507812E-06"},
      {"16 digits, 1e16", 1e16, 21, 16, ".1000000000000000E+17"},
      {"16 digits, below 1e16", 9999999999999998.0, 21, 16, ".9999999999999998E+16"},
      {"16 digits, 2^53 + 2", 9007199254740994.0, 21, 16, ".9007199254740994E+16"},
      {"one digit, carry", 0.96, 7, 1, " .1E+01"},
      {"no digits", 1.5, 16, 0, "****************"},
      {"far too many digits", 1.5, 16, INT32_MAX, "****************"},
      {"no width", 1.5, 0, 8, ""},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(expfield(c.v, c.w, c.d), c.want) << "case " << c.name;
  }
}

// The negative field uses all 13 characters, so it follows the first with no blank between; a
// write starting one place early or late would show.
TEST(FieldsTest, AppendExpFieldKeepsWhatIsThere) {
  std::string out = "ab";
  append_expfield(out, 1.5, 13, 7);
  append_expfield(out, -0.25, 13, 7);
  EXPECT_EQ(out, "ab .1500000E+01-.2500000E+00");
}

// A field written into the caller's buffer: exactly w characters, nothing
// beyond them touched.
TEST(FieldsTest, PutExpFieldWritesItsWidth) {
  // The widest field is 16 and the buffer 18, so at least two '#' remain to reveal an overrun. The
  // width of 7 matters too: blanks are laid down eight at a time only from width 8 on, which would
  // overrun a narrower field.
  const struct {
    double v;
    int w, d;
    const char* want;  // the buffer after the write, '#' untouched
  } cases[] = {
      {1.5, 16, 8, "   .15000000E+01##"},   {-0.25, 13, 7, "-.2500000E+00#####"},
      {1e120, 16, 8, "   .10000000+121##"}, {-1.5, 12, 7, "************######"},
      {1.5, 7, 1, " .2E+01###########"},    {1.5, 0, 8, "##################"},
  };
  for (const auto& c : cases) {
    std::string buf(18, '#');
    const char* end = put_expfield(buf.data(), c.v, c.w, c.d);
    EXPECT_EQ(buf, c.want) << c.v << " in " << c.w;
    // For w <= 0 the returned pointer must be the start of the buffer, hence the max.
    EXPECT_EQ(end, buf.data() + std::max(c.w, 0)) << c.v << " in " << c.w;
  }
}

// The expected field by a separate route: printf's 16 digits, rounded half up
// by decimal string arithmetic.
std::string reference_expfield(double v, int w, int d) {
  // These zeros are the final digits when v is 0 or -0, since the block below is then skipped and
  // e stays 0.
  std::string digits(static_cast<std::size_t>(d), '0');
  int e = 0;
  if (v != 0) {
    char buf[64];
    // One digit before the point and 15 after make the 16 digits of the expansion. The match
    // relies on snprintf rounding the exact binary value correctly, ties to even.
    std::snprintf(buf, sizeof buf, "%.15e", std::fabs(v));
    std::string all(1, buf[0]);
    all.append(buf + 2, 15);
    // printf puts the point after the first digit and the field puts it before, so the exponent is
    // one higher: 1.5e+00 becomes .15E+01.
    e = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    digits = all.substr(0, static_cast<std::size_t>(d));
    // Half up needs only the first dropped digit, whatever follows it. With d = 16 nothing is
    // dropped, so there is no second rounding.
    if (d < 16 && all[d] >= '5') {
      int i = d - 1;
      // The carry runs left through the nines: 1299999 followed by 9 becomes 1300000. If all the
      // digits are nines, i ends at -1.
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // The digits are all zeros by now, so a leading 1 makes them 10...0, and the exponent
        // takes up the extra place.
        digits[0] = '1';
        ++e;
      }
    }
  }
  char exponent[16];
  // This must follow the rounding, because a carry can lift e from 99 to 100 and so change the
  // form of the exponent.
  if (std::abs(e) < 100) {
    std::snprintf(exponent, sizeof exponent, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  } else {
    std::snprintf(exponent, sizeof exponent, "%c%03d", e < 0 ? '-' : '+', std::abs(e));
  }
  std::string text = v < 0 ? "-." : ".";
  text.append(digits).append(exponent);
  // The text must fit: if it were longer than w, the unsigned difference would wrap to a huge
  // count. Callers therefore pass shapes with room for a sign and finite values only.
  text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
  return text;
}

TEST(FieldsTest, ExpFieldMatchesSeparateRounding) {
  constexpr int kValues = 200000;
  std::mt19937_64 gen(20240611);
  std::uniform_int_distribution<int> pick(0, 3);
  // Mostly the magnitudes of data, sometimes the whole range.
  std::uniform_int_distribution<int> data_exponent(-15, 45);
  // These bounds keep the decimals built below finite and nonzero: the smallest is about 10^-321,
  // still a subnormal, and the largest is below 10^305.
  std::uniform_int_distribution<int> any_exponent(-320, 305);
  const auto exponent = [&](std::mt19937_64& g) {
    // Three draws in four take the data range.
    return g() % 4 ? data_exponent(g) : any_exponent(g);
  };
  std::uniform_int_distribution<uint64_t> mantissa(1000000, 9999999);
  std::string fast;
  for (int i = 0; i < kValues; ++i) {
    double v = 0;
    switch (pick(gen)) {
      case 0: {  // any finite bit pattern: all magnitudes, subnormals too
        uint64_t bits = gen();
        std::memcpy(&v, &bits, sizeof v);
        // An infinity or NaN has no digits for the reference to round, so the draw is dropped and
        // the loop runs slightly fewer than kValues comparisons.
        if (!std::isfinite(v)) continue;
        break;
      }
      case 1: {  // a 7- or 8-digit decimal followed by 5: ties after rounding
        char text[64];
        const char sign = gen() % 2 ? '-' : '+';
        uint64_t m = mantissa(gen);
        // Seven digits put the final 5 just past the narrow field's last digit, eight put it just
        // past the wide field's.
        if (gen() % 2) m = m * 10 + gen() % 10;
        const int e = exponent(gen);
        std::snprintf(text, sizeof text, "%c0.%llu5e%d", sign, static_cast<unsigned long long>(m),
                      e);
        v = std::strtod(text, nullptr);
        break;
      }
      case 2: {  // runs of nines: carries
        char text[64];
        // From 7 to 16 nines, on both sides of where carries start: 8 nines carry in the 7-digit
        // field but not in the 8-digit one, and 9 carry in both.
        const int nines = static_cast<int>(7 + gen() % 10);
        const int e = exponent(gen);
        std::snprintf(text, sizeof text, "0.%.*se%d", nines, "99999999999999999", e);
        v = std::strtod(text, nullptr);
        break;
      }
      default:  // ordinary data magnitudes
        // Dropping 11 bits leaves 53, which a double holds exactly, so the conversion adds no
        // rounding of its own.
        v = static_cast<double>(gen() >> 11);
        v = std::ldexp(v, static_cast<int>(gen() % 140) - 123);
        if (gen() % 2) v = -v;
        break;
    }
    // The program's two fields, and all 16 digits of the expansion.
    for (const auto& [w, d] : {std::pair{16, 8}, std::pair{13, 7}, std::pair{22, 16}}) {
      fast.clear();
      append_expfield(fast, v, w, d);
      ASSERT_EQ(fast, reference_expfield(v, w, d))
          << "case " << i << " value " << std::hexfloat << v << " width " << w;
    }
  }
}

// The program's two shapes against the general conversion, which the
// test above holds against printf: every binade's ends, the doubles around
// each power of ten (where the decimal exponent steps), those around the
// halves at the 7th and 8th digit, short binary values (whose expansion can
// end in an exact half, ties to even), and millions of others.
TEST(FieldsTest, ProgramShapesMatchTheGeneralConversion) {
  // Collects about 4.8 million values first; the loop at the end then runs each with both signs
  // and in both shapes.
  std::vector<double> values;
  // The binade table spans exponents -64 to 63, so this range crosses both of its ends and also
  // checks the handover to the general path.
  for (int k = -80; k <= 80; ++k) {
    for (const uint64_t m : {uint64_t{0}, uint64_t{1}, uint64_t{2}, (uint64_t{1} << 52) - 2,
                             (uint64_t{1} << 52) - 1}) {
      values.push_back(std::ldexp(1.0 + static_cast<double>(m) * 0x1p-52, k));
    }
  }
  // Adds v and `steps` neighbouring doubles on either side, each step starting from the last.
  // Stepping down heads for 0.0, so v is expected to be positive.
  const auto around = [&](double v, int steps) {
    double up = v, down = v;
    for (int i = 0; i < steps; ++i) {
      values.push_back(up = std::nextafter(up, HUGE_VAL));
      values.push_back(down = std::nextafter(down, 0.0));
    }
    values.push_back(v);
  };
  // Most of these powers have no exact double, and pow() may be slightly off; 64 neighbours each
  // way still take in the point where the exponent steps.
  for (int j = -25; j <= 25; ++j) around(std::pow(10.0, j), 64);
  std::mt19937_64 gen(20270101);
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    const uint64_t lowest = gen() % 2 ? 10000000 : 1000000;  // 8 or 7 digits, then 5
    const auto m = static_cast<unsigned long long>(gen() % (9 * lowest) + lowest);
    std::snprintf(text, sizeof text, "0.%llu5e%d", m, static_cast<int>(gen() % 40) - 18);
    around(std::strtod(text, nullptr), 3);
  }
  for (int i = 0; i < 200000; ++i) {
    // With 1 to 53 bits the shift below stays between 11 and 63; a shift by 64 would be undefined.
    const int bits = 1 + static_cast<int>(gen() % 53);
    const uint64_t odd = (gen() >> (64 - bits)) | 1;
    values.push_back(std::ldexp(static_cast<double>(odd), static_cast<int>(gen() % 200) - 120));
  }
  for (int i = 0; i < 3000000; ++i) {
    // The 52 bits become the fraction of a number in [1, 2), so each binade is sampled evenly.
    const uint64_t m = gen() >> 12;
    const int k = static_cast<int>(gen() % 140) - 70;
    values.push_back(std::ldexp(1.0 + static_cast<double>(m) * 0x1p-52, k));
  }
  for (int i = 0; i < 200000; ++i) {
    double v;
    const uint64_t bits = gen();
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaNs stay in here, unlike in the test above: the comparison is between
    // characters, and both routes must give asterisks.
    values.push_back(v);
  }
  values.push_back(0.0);
  values.push_back(std::numeric_limits<double>::denorm_min());
  values.push_back(std::numeric_limits<double>::infinity());
  // Sixteen characters hold the wider field. In the 13-character shape the last three keep their
  // '#', and comparing all 16 also catches a write past the field by one of the routes.
  char direct[16], general[16];
  for (const double v : values) {
    for (const double signed_v : {v, -v}) {
      for (const auto& [w, d] : {std::pair{16, 8}, std::pair{13, 7}}) {
        std::memset(direct, '#', sizeof direct);
        std::memset(general, '#', sizeof general);
        ASSERT_EQ(put_expfield(direct, signed_v, w, d), direct + w);
        put_expfield_general(general, signed_v, w, d);
        ASSERT_EQ(std::string(direct, 16), std::string(general, 16))
            << std::hexfloat << signed_v << " width " << w;
      }
    }
  }
}

struct IntCase {
  const char* name;
  int32_t v;
  int w;
  const char* want;
};

// The sign counts towards the width: -99 fills 3 characters, while -100 needs 4 and becomes
// asterisks. INT32_MIN needs 11.
TEST(FieldsTest, IntField) {
  const IntCase cases[] = {
      {"2", 2, 3, "  2"},
      {"15", 15, 3, " 15"},
      {"0", 0, 3, "  0"},
      {"-7", -7, 3, " -7"},
      {"-99 fills", -99, 3, "-99"},
      {"999 fills", 999, 3, "999"},
      {"1000 too long", 1000, 3, "***"},
      {"-100 too long", -100, 3, "***"},
      {"INT32_MIN", INT32_MIN, 11, "-2147483648"},
      {"INT32_MIN too long", INT32_MIN, 10, "**********"},
      {"INT32_MAX", INT32_MAX, 12, "  2147483647"},
      {"no width", 5, 0, ""},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(intfield(c.v, c.w), c.want) << "case " << c.name;
  }
}

// Both lists only refer to their arrays. Those live as long as the row because each row is
// initialised in place by braces; a row copied out of its table would be left with dangling lists
// once the table is gone.
struct ComposeCase {
  const char* name;
  Layout layout;
  std::initializer_list<Value> values;
  Records want;
};

// The literal's type picks the kind of value: 7 is an int32_t and 1.0 a double, which is how the
// wrong-kind rows arise. In the row that stops early, "+" is written after the first field and the
// skip of 2 stays pending; the integer field then finds no value, so neither those blanks nor "!"
// appear.
TEST(FieldsTest, Compose) {
  const ComposeCase cases[] = {
      {"heading", {Skip{9}, Lit{"X"}, Skip{20}, Lit{"Y"}}, {}, {"         X                    Y"}},
      {"point",
       {Skip{9}, Exp{13, 7}, Skip{8}, Exp{13, 7}},
       {1.5, -0.25},
       {"          .1500000E+01        -.2500000E+00"}},
      {"term, literal after the last field",
       {Skip{1}, Lit{"                "}, Exp{16, 8}, Lit{" X**"}, Int{3}, Lit{"      +"}},
       {2.5, int32_t{2}},
       {"                    .25000000E+01 X**  2      +"}},
      {"trailing skip adds no blanks", {Skip{1}, Lit{"A"}, Skip{5}}, {}, {" A"}},
      {"trailing skip after a field", {Skip{2}, Int{3}, Skip{4}}, {7}, {"    7"}},
      {"trailing break", {Skip{1}, Lit{"-"}, Break{}}, {}, {" -", ""}},
      {"break drops pending blanks",
       {Skip{3}, Lit{"A"}, Skip{2}, Break{}, Skip{1}, Lit{"B"}},
       {},
       {"   A", " B"}},
      {"skips add up", {Skip{1}, Skip{2}, Lit{"A"}}, {}, {"   A"}},
      {"empty literal leaves blanks pending", {Skip{3}, Lit{""}}, {}, {""}},
      {"empty layout", {}, {}, {""}},
      {"walk stops at a field with no value",
       {Skip{1}, Exp{13, 7}, Lit{"+"}, Skip{2}, Int{3}, Lit{"!"}},
       {1.5},
       {"  .1500000E+01+"}},
      {"no values at all", {Skip{2}, Int{3}, Lit{"!"}}, {}, {""}},
      {"extra values ignored", {Skip{1}, Int{3}}, {1, 2}, {"   1"}},
      {"double in an integer field", {Skip{1}, Int{3}}, {1.0}, {" ***"}},
      {"integer in an exponent field", {Skip{1}, Exp{13, 7}}, {int32_t{1}}, {" *************"}},
  };
  for (const ComposeCase& c : cases) {
    EXPECT_EQ(compose(c.layout, c.values), c.want) << "case " << c.name;
  }
}

// The length adds up as 1 + 16 + 16 + 4 + 3 + 7 = 47, the leading skip counting because a literal
// follows it.
TEST(FieldsTest, TermRecordIs47Characters) {
  const Records recs =
      compose({Skip{1}, Lit{"                "}, Exp{16, 8}, Lit{" X**"}, Int{3}, Lit{"      +"}},
              {-0.000123, int32_t{15}});
  // ASSERT rather than EXPECT, since the lines below index the first record.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].size(), 47u);
  EXPECT_EQ(recs[0], "                   -.12300000E-03 X** 15      +");
}

}  // namespace
}  // namespace textio
