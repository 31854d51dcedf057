// SPDX-License-Identifier: MIT
#include "dataprep/number.h"

#include <fast_float/fast_float.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace dataprep {
namespace {

// Turns text into doubles and back. parse_number trims the blanks, lets well_formed judge the
// whole text, and only then hands it to fast_float. format_number goes the other way with
// std::to_chars; neither depends on the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result points into the caller's text; a text of blanks gives an empty view.
std::string_view trim(std::string_view t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  return t;
}

// The form itself, checked before converting: the converter also takes
// "inf", "nan" and other forms that no table of points should hold.
bool well_formed(std::string_view t, char mark) {
  size_t i = 0;
  auto digits = [&] {
    size_t n = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++n;
    return n;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < t.size() && t[i] == mark) {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the mark will do: ".5" and "5." have one each, "." and "-" have none.
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over refuses the text: "1.2.3" stops at the second mark, with i at 3 of 5.
  return i == t.size();
}

// A digit from 1 to 9 before the exponent.
bool has_nonzero_digit(std::string_view t) {
  for (char c : t) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Any 15 significant digits are the shortest that read back as their
// double: no two such decimals read as the same double.
constexpr int kSureDigits = 15;
// The powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case in one look: a plain decimal of at most 15 significant
// digits and 22 after the mark, whose digits are an exact integer and whose
// value is that integer divided by an exact power of ten, rounded once.
// False for any other text (which parse_number then reads the long way).
// *written: how much of the text format_number gives for the value (0:
// none of it).
bool plain_decimal(std::string_view t, char mark, double* value, size_t* written) {
  const char* p = t.data();
  const char* const end = p + t.size();
  const bool minus = p < end && *p == '-';
  const bool plus = p < end && *p == '+';
  if (minus || plus) ++p;
  // The digits as one integer, and how many of them follow its first
  // nonzero one: past 15 it is the long way (before the integer can wrap).
  uint64_t digits = 0;
  int significant = 0;
  auto take_digits = [&] {
    const char* from = p;
    for (; p < end; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d > 9) break;
      digits = digits * 10 + d;
      significant += digits != 0 ? 1 : 0;
    }
    return static_cast<size_t>(p - from);
  };
  const char* const int_start = p;
  const size_t int_digits = take_digits();
  const bool has_mark = p < end && *p == mark;
  size_t frac_digits = 0;
  if (has_mark) {
    ++p;
    frac_digits = take_digits();
  }
  if (p != end || int_digits + frac_digits == 0 || significant > kSureDigits ||
      frac_digits >= std::size(kExactPowers)) {
    return false;
  }
  double v = static_cast<double>(digits);
  if (frac_digits > 0) v /= kExactPowers[frac_digits];
  *value = minus ? -v : v;
  // The plain form, as format_number writes it: a point as the mark, no
  // plus, no leading zero, and (the plain form of a larger number shows the
  // double's exact integer) at most 15 digits before the point; of the
  // text, the zeros that end the digits after the point are left out, and
  // the point with them when they are all.
  *written = 0;
  if (plus || (has_mark && mark != '.') || int_digits == 0 || int_digits > kSureDigits ||
      (int_digits > 1 && *int_start == '0')) {
    return true;
  }
  size_t length = t.size();
  if (has_mark) {
    while (t[length - 1] == '0') --length;
    if (t[length - 1] == '.') --length;
  }
  if (digits == 0) {
    if (!minus) *written = 1;  // "0"; -0 is written "-0"
    return true;
  }
  // The exponent form: the digits from the first nonzero one to the last,
  // a point after the first, e, its sign and at least two digits of the
  // power of the first; the plain form wins a tie.
  size_t shown = static_cast<size_t>(significant);
  for (uint64_t m = digits; m % 10 == 0; m /= 10) --shown;
  const int first_power = significant - 1 - static_cast<int>(frac_digits);
  const int power = first_power < 0 ? -first_power : first_power;
  const size_t exponent_form =
      (minus ? 1 : 0) + shown + (shown > 1 ? 1 : 0) + 2 + (power >= 100 ? 3 : 2);
  if (length <= exponent_form) *written = length;
  return true;
}

}  // namespace

size_t written_shortest(std::string_view text) {
  double v = 0;
  size_t written = 0;
  return plain_decimal(text, '.', &v, &written) ? written : 0;
}

Parsed parse_number(std::string_view text, Mark mark, double* value) {
  size_t written = 0;
  return parse_number(text, mark, value, &written);
}

Parsed parse_number(std::string_view text, Mark mark, double* value, size_t* written) {
  const char m = mark == Mark::kComma ? ',' : '.';
  *written = 0;
  if (plain_decimal(text, m, value, written)) return Parsed::kOk;
  std::string_view t = trim(text);
  if (!well_formed(t, m)) return Parsed::kNotNumber;
  if (t.front() == '+') t.remove_prefix(1);  // which the converter does not take
  double v = 0;
  const fast_float::parse_options options(fast_float::chars_format::general, m);
  const auto r = fast_float::from_chars_advanced(t.data(), t.data() + t.size(), v, options);
  if (r.ptr != t.data() + t.size()) return Parsed::kNotNumber;
  if (r.ec == std::errc::result_out_of_range || std::isinf(v)) return Parsed::kOutOfRange;
  if (r.ec != std::errc()) return Parsed::kNotNumber;
  // A number that is not 0 but so small that it becomes 0 is refused like one
  // too large: written as 0 it would silently be another value. (A subnormal
  // is kept: trendln reads it back the same.)
  if (v == 0 && has_nonzero_digit(t)) return Parsed::kOutOfRange;
  *value = v;
  return Parsed::kOk;
}

bool is_missing(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.size() > 4) return false;
  std::string lower;
  for (char c : t) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower.empty() || lower == "na" || lower == "n/a" || lower == "#n/a" || lower == "nan" ||
         lower == "null";
}

std::string format_number(double v) {
  // The longest result, such as -1.7976931348623157e+308, has 24 characters, so 32 are enough.
  // to_chars writes no closing zero; r.ptr marks the end.
  std::array<char, 32> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

}  // namespace dataprep
