// SPDX-License-Identifier: MIT
#include "fuzz/decimal.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace fuzz {
namespace {

constexpr uint32_t kLimb = 1000000000;  // base of a limb: nine decimal digits
constexpr int kLimbDigits = 9;
constexpr int kMantissaBits = 52;
constexpr int kExponentMask = 0x7ff;
constexpr int kExponentBias = 1075;  // 1023 plus the 52 fraction bits
// The largest factors that keep limb x factor + carry within 64 bits.
constexpr int kTwoStep = 29;   // 2^29
constexpr int kFiveStep = 13;  // 5^13 = 1220703125
constexpr uint32_t kFivePow13 = 1220703125;

// A natural number in limbs of nine digits, the lowest first.
using Big = std::vector<uint32_t>;

void multiply(Big& b, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : b) {
    const uint64_t t = uint64_t{limb} * factor + carry;
    limb = static_cast<uint32_t>(t % kLimb);
    carry = t / kLimb;
  }
  while (carry != 0) {
    b.push_back(static_cast<uint32_t>(carry % kLimb));
    carry /= kLimb;
  }
}

void multiply_pow(Big& b, uint32_t base, int k) {
  const int step = base == 2 ? kTwoStep : kFiveStep;
  const uint32_t big_factor = base == 2 ? uint32_t{1} << kTwoStep : kFivePow13;
  for (; k >= step; k -= step) multiply(b, big_factor);
  uint32_t rest = 1;
  while (k-- > 0) rest *= base;
  multiply(b, rest);
}

std::string to_digits(const Big& b) {
  std::string s = std::to_string(b.back());
  for (size_t i = b.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(b[i]);
    s += std::string(static_cast<size_t>(kLimbDigits) - limb.size(), '0') + limb;
  }
  return s;
}

// Adds one unit in the last of the n digits of d; true when it carried out.
bool increment(std::string& d) {
  for (size_t i = d.size(); i-- > 0;) {
    if (d[i] != '9') {
      ++d[i];
      return false;
    }
    d[i] = '0';
  }
  d.insert(d.begin(), '1');
  d.pop_back();
  return true;
}

Decimal round_to(const Decimal& x, int n, bool half_even) {
  Decimal r = x;
  const size_t keep = static_cast<size_t>(n);
  if (x.digits.size() <= keep) {
    r.digits.resize(keep, '0');
    return r;
  }
  r.digits = x.digits.substr(0, keep);
  const char next = x.digits[keep];
  const bool tie = next == '5' && x.digits.find_first_not_of('0', keep + 1) == std::string::npos;
  bool up = next > '5' || (next == '5' && !tie);
  if (tie) up = !half_even || (r.digits.back() - '0') % 2 == 1;
  if (up && increment(r.digits)) ++r.e;
  return r;
}

}  // namespace

Decimal exact(double magnitude) {
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> kMantissaBits) & kExponentMask;
  uint64_t m = bits & ((uint64_t{1} << kMantissaBits) - 1);
  int q = 1 - kExponentBias;  // a subnormal's exponent
  if (biased != 0) {
    m |= uint64_t{1} << kMantissaBits;
    q = biased - kExponentBias;
  }
  // magnitude = m x 2^q = (m x 2^q) or (m x 5^-q) x 10^q.
  Big b{static_cast<uint32_t>(m % kLimb), static_cast<uint32_t>(m / kLimb % kLimb),
        static_cast<uint32_t>(m / kLimb / kLimb)};
  while (b.size() > 1 && b.back() == 0) b.pop_back();
  int shift = 0;
  if (q >= 0) {
    multiply_pow(b, 2, q);
  } else {
    multiply_pow(b, 5, -q);
    shift = q;
  }
  Decimal x;
  x.digits = to_digits(b);
  x.e = static_cast<int>(x.digits.size()) + shift;
  while (x.digits.back() == '0') x.digits.pop_back();
  return x;
}

Decimal round_half_even(const Decimal& x, int n) { return round_to(x, n, true); }
Decimal round_half_up(const Decimal& x, int n) { return round_to(x, n, false); }

}  // namespace fuzz
