// SPDX-License-Identifier: MIT
#include "dataprep/number.h"

#include <fast_float/fast_float.h>

#include <array>
#include <charconv>
#include <cmath>

namespace dataprep {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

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
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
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

}  // namespace

Parsed parse_number(std::string_view text, Mark mark, double* value) {
  const char m = mark == Mark::kComma ? ',' : '.';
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
  std::array<char, 32> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

}  // namespace dataprep
