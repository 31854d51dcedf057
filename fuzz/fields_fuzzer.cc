// SPDX-License-Identifier: MIT
// Fuzz target: the exponent and integer fields over any double and any
// 32-bit integer.
//
// Input: a selector byte, a width and a digit count byte (used when the
// selector asks for other widths than the program's), the 8 bytes of a
// double, the 4 bytes of an integer, the integer field's width byte.
// Checked for every value:
// - the field has exactly its width;
// - a finite value with room shows its digits and exponent right-justified
//   in blanks, and reads back (the letter E put back where a three-digit
//   exponent leaves it out) to the 16-digit expansion of the value rounded
//   half up to d digits, worked out exactly from the double's bits
//   (decimal.h);
// - no room, a NaN or an infinity give w asterisks;
// - the integer field is the value's digits, right-justified, or w asterisks.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/check.h"
#include "fuzz/decimal.h"
#include "textio/fields.h"

namespace {

// The program's fields: 13 characters with 7 digits, 16 with 8, and 3 for
// the integer.
constexpr int kNarrowW = 13, kNarrowD = 7, kWideW = 16, kWideD = 8, kIntW = 3;
// Other widths tried: up to 40 characters and 30 digits, and a few below 1.
constexpr int kOtherWidths = 44, kOtherDigits = 33, kBelowOne = 3;
constexpr int kSixteen = textio::kExpansionDigits;

std::string describe(double v, int w, int d, const std::string& got) {
  char hex[40];
  std::snprintf(hex, sizeof hex, "%a", v);
  return std::string("expfield(") + hex + ", " + std::to_string(w) + ", " + std::to_string(d) +
         ") = [" + got + "]";
}

bool all_are(const std::string& s, char c) { return s.find_first_not_of(c) == std::string::npos; }

void check_expfield(double v, int w, int d) {
  const std::string got = textio::expfield(v, w, d);
  if (w <= 0) {
    if (!got.empty()) fuzz::fault(describe(v, w, d, got) + ": a width below 1 gives nothing");
    return;
  }
  if (static_cast<int>(got.size()) != w) fuzz::fault(describe(v, w, d, got) + ": width");

  const bool negative = v < 0;
  // The point and four characters of exponent, after the sign and digits.
  const int len = (negative ? 1 : 0) + d + 5;
  if (!std::isfinite(v) || d < 1 || len > w) {
    if (!all_are(got, '*')) fuzz::fault(describe(v, w, d, got) + ": asterisks expected");
    return;
  }

  // The expected digits and exponent, by the slow route.
  fuzz::Decimal want;
  if (v == 0) {
    want.digits = std::string(static_cast<size_t>(d), '0');
  } else {
    want = fuzz::round_half_up(fuzz::round_half_even(fuzz::exact(std::fabs(v)), kSixteen), d);
  }

  // Parse what came: blanks, sign, point, digits, exponent.
  const size_t lead = static_cast<size_t>(w - len);
  if (!all_are(got.substr(0, lead), ' ')) fuzz::fault(describe(v, w, d, got) + ": leading blanks");
  const std::string text = got.substr(lead);
  size_t i = 0;
  if (negative && text[i++] != '-') fuzz::fault(describe(v, w, d, got) + ": minus sign");
  if (text[i++] != '.') fuzz::fault(describe(v, w, d, got) + ": point");
  const std::string digits = text.substr(i, static_cast<size_t>(d));
  i += static_cast<size_t>(d);
  const std::string mantissa = text.substr(0, i);
  std::string exponent = text.substr(i);
  const bool three = std::abs(want.e) >= 100;
  if (three) {
    // Put the letter back for reading.
    if (exponent[0] == 'E') fuzz::fault(describe(v, w, d, got) + ": letter with three digits");
    exponent = "E" + exponent;
  }
  const char sign = want.e < 0 ? '-' : '+';
  std::string e_digits = std::to_string(std::abs(want.e));
  e_digits.insert(0, (three ? 3 : 2) - e_digits.size(), '0');
  const std::string want_exponent = std::string("E") + sign + e_digits;
  if (digits != want.digits || exponent != want_exponent) {
    fuzz::fault(describe(v, w, d, got) + ": digits ." + want.digits + want_exponent + " expected");
  }
  // It reads back as the number it shows.
  const std::string shown = std::string(negative ? "-" : "") + "0." + want.digits + want_exponent;
  const double back = std::strtod((mantissa + exponent).c_str(), nullptr);
  const double want_back = std::strtod(shown.c_str(), nullptr);
  if (std::bit_cast<uint64_t>(back) != std::bit_cast<uint64_t>(want_back)) {
    fuzz::fault(describe(v, w, d, got) + ": reads back differently from " + shown);
  }
}

void check_intfield(int32_t v, int w) {
  const std::string got = textio::intfield(v, w);
  const std::string what =
      "intfield(" + std::to_string(v) + ", " + std::to_string(w) + ") = [" + got + "]";
  if (w <= 0) {
    if (!got.empty()) fuzz::fault(what + ": a width below 1 gives nothing");
    return;
  }
  if (static_cast<int>(got.size()) != w) fuzz::fault(what + ": width");
  const std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) > w) {
    if (!all_are(got, '*')) fuzz::fault(what + ": asterisks expected");
    return;
  }
  const size_t lead = got.size() - digits.size();
  if (!all_are(got.substr(0, lead), ' ') || got.substr(lead) != digits) {
    fuzz::fault(what + ": [" + digits + "] right-justified expected");
  }
  if (std::strtol(got.c_str(), nullptr, 10) != v) fuzz::fault(what + ": reads back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t selector = in.byte();
  const int other_w = in.byte() % kOtherWidths - kBelowOne;
  const int other_d = in.byte() % kOtherDigits - kBelowOne;
  const uint64_t bits = in.word(8);
  const auto v = std::bit_cast<double>(bits);
  const auto i = static_cast<int32_t>(static_cast<uint32_t>(in.word(4)));
  const uint8_t int_w = in.byte();

  switch (selector % 3) {
    case 0:
      check_expfield(v, kNarrowW, kNarrowD);
      break;
    case 1:
      check_expfield(v, kWideW, kWideD);
      break;
    default:
      check_expfield(v, other_w, other_d);
      break;
  }
  check_intfield(i, int_w % 2 == 0 ? kIntW : int_w % kOtherWidths - kBelowOne);
  return 0;
}
