// SPDX-License-Identifier: MIT
// Number fields and layouts. Fields are rendered straight into the record,
// with no stream or printf in the way, and the 16-digit expansion of an
// exponent field is computed in integers where 128 bits suffice: tables of
// many rows are written field by field.
#include "textio/fields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textio {
namespace {

// Room for "-d.ddddddddddddddde-324" from std::to_chars.
constexpr std::size_t kScientificBuffer = 32;
// Room for "-2147483648".
constexpr std::size_t kIntBuffer = 16;
// Characters of an exponent field around its digits: the point and the
// exponent part (E, sign, two digits; or sign and three digits).
constexpr int kPointAndExponent = 5;
// From this magnitude on an exponent has three digits and no letter.
constexpr int kThreeDigitExponent = 100;

// The 16-digit expansion is an integer n, 10^15 <= n < 10^16, with the
// magnitude n x 10^(e - 16) (that is 0.D1...D16 x 10^e), correctly rounded,
// ties to even, as std::to_chars rounds.
struct Expansion {
  uint64_t n;
  int e;
};

// Powers of ten and of five by table: a loop of multiplications cost more than
// the rest of a field's conversion.
template <uint64_t B, std::size_t N>
constexpr std::array<uint64_t, N> powers_of() {
  std::array<uint64_t, N> t{};
  uint64_t p = 1;
  for (std::size_t k = 0; k < N; ++k, p *= B) t[k] = p;
  return t;
}
constexpr std::array<uint64_t, 20> kPow10 = powers_of<10, 20>();  // 10^19 < 2^64
constexpr uint64_t pow10(int k) { return kPow10[static_cast<std::size_t>(k)]; }
constexpr uint64_t kLowest16 = pow10(kExpansionDigits - 1);
constexpr uint64_t kBeyond16 = pow10(kExpansionDigits);

// The general conversion, exact for every finite value but slower.
Expansion expand_by_to_chars(double mag) {
  char sci[kScientificBuffer];
  // "D.DDDDDDDDDDDDDDDe+XX"
  const auto res = std::to_chars(sci, sci + sizeof sci, mag, std::chars_format::scientific,
                                 kExpansionDigits - 1);
  Expansion x{static_cast<uint64_t>(sci[0] - '0'), 0};
  const char* p = sci + 2;
  for (int i = 1; i < kExpansionDigits; ++i) x.n = x.n * 10 + static_cast<uint64_t>(*p++ - '0');
  ++p;  // the 'e'
  const bool negative = *p++ == '-';
  int magnitude = 0;
  for (; p < res.ptr; ++p) magnitude = magnitude * 10 + (*p - '0');
  x.e = (negative ? -magnitude : magnitude) + 1;
  return x;
}

// The fast conversion: the exact product or quotient in 128-bit integers for
// magnitudes from about 10^-12 to 10^43, which covers the program's data;
// false where 128 bits do not suffice.
__extension__ using Wide = unsigned __int128;
constexpr int kMaxPow5 = 27;  // 5^27 < 2^64
constexpr int kWideBits = 128;
constexpr int kHalfBits = 64;
constexpr int kMantissaBits = 52;      // stored bits; the significand has 53
constexpr int kProductBits = 53 + 64;  // significand x 5^27 is below 2^117
constexpr int kExponentBias = 1023;
// Binary exponents k (the magnitude lies in [2^k, 2^(k+1))) worth trying in
// the fast conversion; scale() checks the exact limits.
constexpr int kFastLowest = -41;
constexpr int kFastHighest = 142;
// floor(k log10 2) = (k * kLog10Of2) >> kLog10Of2Shift for these k, give or
// take one.
constexpr int kLog10Of2 = 78913;
constexpr int kLog10Of2Shift = 18;
// A first guess of the decimal exponent is off by at most one.
constexpr int kExponentTries = 3;

constexpr std::array<uint64_t, kMaxPow5 + 1> kPow5 = powers_of<5, kMaxPow5 + 1>();
constexpr uint64_t pow5(int k) { return kPow5[static_cast<std::size_t>(k)]; }

// n / d rounded to nearest, ties to even.
Wide divide_rounded(Wide n, Wide d) {
  Wide q = n / d;
  const Wide twice_rem = (n - q * d) * 2;  // d < 2^127, so no overflow
  if (twice_rem > d || (twice_rem == d && (q & 1))) ++q;
  return q;
}

// m x 2^q x 10^p rounded to an integer; false when out of reach.
bool scale(uint64_t m, int q, int p, Wide& out) {
  if (p >= 0) {
    if (p > kMaxPow5) return false;
    const Wide prod = static_cast<Wide>(m) * pow5(p);
    const int s = q + p;
    if (s >= 0) {
      if (s > kWideBits - 1 - kProductBits) return false;
      out = prod << s;
      return true;
    }
    const int k = -s;
    if (k >= kWideBits - 1) return false;
    Wide n = prod >> k;
    bool up;
    if (k < kHalfBits) {  // the usual case: the remainder in 64 bits, cheaper
      const uint64_t rem = static_cast<uint64_t>(prod) & ((uint64_t{1} << k) - 1);
      const uint64_t half = uint64_t{1} << (k - 1);
      up = rem > half || (rem == half && (n & 1));
    } else {
      const Wide rem = prod - (n << k);
      const Wide half = static_cast<Wide>(1) << (k - 1);
      up = rem > half || (rem == half && (n & 1));
    }
    out = up ? n + 1 : n;
    return true;
  }
  const int r = -p;
  const int s = q - r;  // m x 2^s / 5^r
  if (r > kMaxPow5 || s < 0 || s > kWideBits - 1 - (kMantissaBits + 1)) return false;
  out = divide_rounded(static_cast<Wide>(m) << s, pow5(r));
  return true;
}

bool expand_fast(double mag, Expansion& x) {
  uint64_t bits;
  std::memcpy(&bits, &mag, sizeof bits);
  const int k = static_cast<int>(bits >> kMantissaBits) - kExponentBias;
  if (k < kFastLowest || k > kFastHighest) return false;
  const uint64_t m = (bits & ((uint64_t{1} << kMantissaBits) - 1)) | (uint64_t{1} << kMantissaBits);
  const int q = k - kMantissaBits;
  // floor(k log10 2) is the decimal exponent of the leading digit or one
  // less; a wrong guess shows in the size of the result and is corrected.
  int e = ((k * kLog10Of2) >> kLog10Of2Shift) + 1;
  for (int tries = 0; tries < kExponentTries; ++tries) {
    Wide n;
    if (!scale(m, q, kExpansionDigits - e, n)) return false;
    if (n >= kBeyond16) {
      ++e;
    } else if (n < kLowest16) {
      --e;
    } else {
      x = {static_cast<uint64_t>(n), e};
      return true;
    }
  }
  return false;
}

Expansion expand(double mag) {
  Expansion x;
  if (!expand_fast(mag, x)) x = expand_by_to_chars(mag);
  return x;
}

void append_asterisks(std::string& out, int w) {
  if (w > 0) out.append(static_cast<std::size_t>(w), '*');
}

// Appends w characters: blanks, then `text`, which is at most w long.
void append_right(std::string& out, const char* text, int len, int w) {
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(text, static_cast<std::size_t>(len));
}

// "00" to "99": digits are written two at a time, which halves the divisions.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (std::size_t i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Writes the `count` decimal digits of n ending just before `end`, two at a
// time, in 32 bits once n fits there (a field's d digits always do for
// d <= 9), four digits at a time while four are left: divisions by
// constants are cheaper in 32 bits, and the two halves of a group of four
// do not wait for each other. Inline, so that a constant count unrolls.
[[gnu::always_inline]] inline void put_digits(char* end, uint64_t n, int count) {
  const auto pair = [](char* at, uint32_t two) {
    std::memcpy(at, &kDigitPairs[static_cast<std::size_t>(two) * 2], 2);
  };
  for (; count >= 2 && n > UINT32_MAX; count -= 2) {
    end -= 2;
    pair(end, static_cast<uint32_t>(n % 100));
    n /= 100;
  }
  auto m = static_cast<uint32_t>(n);
  for (; count >= 4; count -= 4) {
    const uint32_t four = m % 10000;
    m /= 10000;
    end -= 4;
    pair(end, four / 100);
    pair(end + 2, four % 100);
  }
  if (count >= 2) {
    end -= 2;
    pair(end, m % 100);
    m /= 100;
    count -= 2;
  }
  if (count == 1) *--end = static_cast<char>('0' + m % 10);
}

// n / 10^(16 - d), rounded half up. The program's two digit counts have a
// constant divisor each, which the compiler turns into a multiplication; a
// division by a variable costs as much as the rest of the field.
uint64_t round_to_digits(uint64_t n, int d) {
  constexpr uint64_t kUnit7 = pow10(kExpansionDigits - 7), kUnit8 = pow10(kExpansionDigits - 8);
  switch (d) {
    case 7:
      return (n + kUnit7 / 2) / kUnit7;
    case 8:
      return (n + kUnit8 / 2) / kUnit8;
    default: {
      const uint64_t unit = pow10(kExpansionDigits - d);
      return (n + unit / 2) / unit;
    }
  }
}

// The field, inline in each of its callers below, so that the shapes that
// the program writes are compiled with their width and digits known.
[[gnu::always_inline]] inline char* put_field(char* out, double v, int w, int d) {
  if (w <= 0) return out;
  char* const field_end = out + w;
  const bool negative = v < 0;  // false for -0, which is written unsigned
  const int room = w - kPointAndExponent - (negative ? 1 : 0);  // digits that fit
  if (d < 1 || d > room || !std::isfinite(v)) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return field_end;
  }
  const int len = (negative ? 1 : 0) + d + kPointAndExponent;

  // The text is composed at the right end of the field, after the blanks.
  // A field of at least 8 characters takes 8 blanks in one store, which the
  // text then partly overwrites: cheaper than a call of memset for the few
  // blanks of the usual field.
  const int blanks = w - len;
  if (w >= 8) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020u;
    std::memcpy(out, &kEightBlanks, sizeof kEightBlanks);
    if (blanks > 8) std::memset(out + 8, ' ', static_cast<std::size_t>(blanks - 8));
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(blanks));
  }
  char* p = out + blanks;
  if (negative) *p++ = '-';
  *p++ = '.';
  int e = 0;
  if (v == 0) {
    std::memset(p, '0', static_cast<std::size_t>(d));
  } else {
    const Expansion x = expand(std::fabs(v));
    e = x.e;
    if (d >= kExpansionDigits) {
      put_digits(p + kExpansionDigits, x.n, kExpansionDigits);
      std::memset(p + kExpansionDigits, '0', static_cast<std::size_t>(d - kExpansionDigits));
    } else {
      // Half up at the d-th digit; a carry out of the first digit gives
      // 10^d, which is written as 1 and zeros one place up.
      uint64_t r = round_to_digits(x.n, d);
      if (r == pow10(d)) {
        r /= 10;
        ++e;
      }
      put_digits(p + d, r, d);
    }
  }
  p += d;

  const int ae = e < 0 ? -e : e;
  if (ae < kThreeDigitExponent) {
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
  } else {
    *p++ = e < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + ae / 100);
  }
  std::memcpy(p, &kDigitPairs[static_cast<std::size_t>(ae % 100) * 2], 2);
  return field_end;
}

// "E-dd" and "E+dd" for the decimal exponents of the fast binades, with the
// carry of the rounding one above them.
constexpr int kTailLowest = -20;
constexpr int kTailHighest = 20;
constexpr std::array<char, 4 * (kTailHighest - kTailLowest + 1)> kExponentTails = [] {
  std::array<char, 4 * (kTailHighest - kTailLowest + 1)> t{};
  for (int e = kTailLowest; e <= kTailHighest; ++e) {
    const int ae = e < 0 ? -e : e;
    const auto at = static_cast<std::size_t>(e - kTailLowest) * 4;
    t[at] = 'E';
    t[at + 1] = e < 0 ? '-' : '+';
    t[at + 2] = static_cast<char>('0' + ae / 10);
    t[at + 3] = static_cast<char>('0' + ae % 10);
  }
  return t;
}();

// The program's two shapes for the magnitudes of its data, straight from
// the bits: each binade [2^k, 2^(k+1)) has a table entry with the decimal
// exponent of its least value and the significand from which the exponent is
// one more, so that the 16-digit expansion is one product and one rounded
// shift, the integer that scale() gives for that exponent. (Where
// expand_fast() could settle on the other exponent, 9999999999999995..9
// against 1000000000000000, both round to the same 7 or 8 digits.)
struct Binade {
  uint64_t up_from;  // significands m >= up_from have the exponent e + 1
  int8_t e;          // the decimal exponent of 2^k
  uint8_t shift;     // the product m x 5^(16 - e) is shifted right this far
  bool fast;         // both exponents in reach of one product and shift
};

constexpr int kBinadeLowest = -64;
constexpr int kBinades = 128;
constexpr uint64_t kLeastSignificand = uint64_t{1} << kMantissaBits;
constexpr uint64_t kBeyondSignificand = uint64_t{1} << (kMantissaBits + 1);

// m x 2^(k - 52) x 10^(16 - e) rounded to an integer, ties to even, with
// prod = m x 5^(16 - e) and the shift 52 - k - (16 - e) in [1, 63]: the
// first branch of scale() for a negative s.
constexpr uint64_t shifted_rounded(Wide prod, unsigned shift) {
  const uint64_t n = static_cast<uint64_t>(prod >> shift);
  const uint64_t rem = static_cast<uint64_t>(prod) & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return n + ((rem > half || (rem == half && (n & 1))) ? 1 : 0);
}

constexpr bool in_reach(int k, int e) {
  const int p = kExpansionDigits - e;
  const int shift = kMantissaBits - k - p;
  return p >= 0 && p <= kMaxPow5 && shift >= 1 && shift < kHalfBits;
}

constexpr uint64_t expansion_at(int k, int e, uint64_t m) {
  const int p = kExpansionDigits - e;
  return shifted_rounded(static_cast<Wide>(m) * pow5(p),
                         static_cast<unsigned>(kMantissaBits - k - p));
}

constexpr Binade binade(int k) {
  Binade b{kBeyondSignificand, 0, 0, false};
  int e = ((k * kLog10Of2) >> kLog10Of2Shift) + 1;
  // The least value's exponent: its expansion in [10^15, 10^16).
  for (int tries = 0; tries < kExponentTries; ++tries) {
    if (!in_reach(k, e) || !in_reach(k, e + 1)) return b;
    const uint64_t n = expansion_at(k, e, kLeastSignificand);
    if (n >= kBeyond16) {
      ++e;
    } else if (n < kLowest16) {
      --e;
    } else {
      break;
    }
  }
  const uint64_t least = expansion_at(k, e, kLeastSignificand);
  if (least < kLowest16 || least >= kBeyond16) return b;
  // The expansion grows with m: the least m whose expansion reaches 10^16,
  // by bisection; there the exponent is e + 1.
  uint64_t lo = kLeastSignificand, hi = kBeyondSignificand;  // expansion(lo) < 10^16
  while (hi - lo > 1) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (mid < kBeyondSignificand && expansion_at(k, e, mid) >= kBeyond16) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // Above the step the expansion with e + 1 must stay within 16 digits.
  if (hi < kBeyondSignificand) {
    const uint64_t at_step = expansion_at(k, e + 1, hi);
    const uint64_t top = expansion_at(k, e + 1, kBeyondSignificand - 1);
    if (at_step < kLowest16 || top >= kBeyond16) return b;
  }
  if (e < kTailLowest || e + 2 > kTailHighest) return b;
  b.up_from = hi;
  b.e = static_cast<int8_t>(e);
  b.shift = static_cast<uint8_t>(kMantissaBits - k - (kExpansionDigits - e));
  b.fast = true;
  return b;
}

constexpr std::array<Binade, kBinades> kBinadeTable = [] {
  std::array<Binade, kBinades> t{};
  for (int i = 0; i < kBinades; ++i) t[static_cast<std::size_t>(i)] = binade(kBinadeLowest + i);
  return t;
}();

// The eight digits of n < 10^8 as characters, the first in the lowest byte:
// two groups of four in 32-bit halves, then pairs in 16-bit quarters, then
// digits in bytes, each split by a multiplication that is exact for its
// range (n / 100 = n * 10486 >> 20 for n < 10^4, n / 10 = n * 103 >> 10 for
// n < 100).
constexpr uint64_t eight_digits(uint64_t n) {
  const uint64_t groups = (n / 10000) | ((n % 10000) << 32);
  const uint64_t hundreds = ((groups * 10486) >> 20) & 0x0000007f0000007fu;
  const uint64_t pairs = ((groups - hundreds * 100) << 16) | hundreds;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fu;
  const uint64_t digits = ((pairs - tens * 10) << 8) | tens;
  return digits | 0x3030303030303030u;
}

// The field of width w with d digits (the two shapes: 16 with 8, 13 with
// 7) when v is in a fast binade; false otherwise, having written nothing.
template <int W, int D>
[[gnu::always_inline]] inline bool put_fast_field(char* out, double v) {
  static_assert((W == 16 && D == 8) || (W == 13 && D == 7));
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int k = static_cast<int>((bits >> kMantissaBits) & 0x7ff) - kExponentBias;
  const auto at = static_cast<unsigned>(k - kBinadeLowest);
  if (at >= static_cast<unsigned>(kBinades)) return false;
  const Binade& b = kBinadeTable[at];
  if (!b.fast) return false;
  const uint64_t m = (bits & (kLeastSignificand - 1)) | kLeastSignificand;
  const int up = m >= b.up_from ? 1 : 0;
  int e = b.e + up;
  const uint64_t n = shifted_rounded(static_cast<Wide>(m) * pow5(kExpansionDigits - e),
                                     static_cast<unsigned>(b.shift + up));
  constexpr uint64_t kUnit = pow10(kExpansionDigits - D);
  uint64_t r = (n + kUnit / 2) / kUnit;  // half up at the d-th digit
  if (r == pow10(D)) {                   // a carry out of the first digit
    r /= 10;
    ++e;
  }
  const bool negative = (bits >> 63) != 0;
  // Fixed places: the sign (or a blank) and the point before the digits,
  // the exponent after them.
  const uint64_t digits = eight_digits(r);
  const char* tail = &kExponentTails[static_cast<std::size_t>(e - kTailLowest) * 4];
  if constexpr (D == 8) {
    constexpr std::array<char, 4> kHead{' ', ' ', ' ', '.'}, kNegativeHead{' ', ' ', '-', '.'};
    std::memcpy(out, (negative ? kNegativeHead : kHead).data(), kHead.size());
    std::memcpy(out + 4, &digits, 8);
    std::memcpy(out + 12, tail, 4);
  } else {
    std::memcpy(out + 1, &digits, 8);  // a leading 0 in out[1], then the 7 digits
    out[0] = negative ? '-' : ' ';
    out[1] = '.';
    std::memcpy(out + 9, tail, 4);
  }
  return true;
}

// The general field, out of line, so that the direct path keeps few
// registers to save. The program's two shapes are each its own copy with
// constant sizes: the checks, the blanks, the digits' loop and the
// rounding's divisor fold.
[[gnu::noinline]] char* put_general(char* out, double v, int w, int d) {
  if (w == 16 && d == 8) return put_field(out, v, 16, 8);
  if (w == 13 && d == 7) return put_field(out, v, 13, 7);
  return put_field(out, v, w, d);
}

}  // namespace

char* put_expfield(char* out, double v, int w, int d) {
  if (w == 16 && d == 8 && put_fast_field<16, 8>(out, v)) return out + 16;
  if (w == 13 && d == 7 && put_fast_field<13, 7>(out, v)) return out + 13;
  return put_general(out, v, w, d);
}

char* put_expfield_general(char* out, double v, int w, int d) { return put_general(out, v, w, d); }

void append_expfield(std::string& out, double v, int w, int d) {
  if (w <= 0) return;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(w));
  put_expfield(out.data() + start, v, w, d);
}

std::string expfield(double v, int w, int d) {
  std::string out;
  append_expfield(out, v, w, d);
  return out;
}

void append_intfield(std::string& out, int32_t v, int w) {
  if (w <= 0) return;
  char text[kIntBuffer];
  const auto res = std::to_chars(text, text + sizeof text, v);
  const int len = static_cast<int>(res.ptr - text);
  if (len > w) {
    append_asterisks(out, w);
    return;
  }
  append_right(out, text, len, w);
}

std::string intfield(int32_t v, int w) {
  std::string out;
  append_intfield(out, v, w);
  return out;
}

namespace {

// One record being built, with the blanks that column skips have asked for.
// The records' strings are reused from write to write, so that composing a
// record allocates nothing once the buffers have grown.
class Composer {
 public:
  explicit Composer(std::vector<std::string>& records) : records_(records) { next_record(); }

  // The current record with the pending blanks written, ready for `n` more
  // characters; n = 0 adds nothing, so the blanks stay pending.
  std::string& place(std::size_t n) {
    std::string& rec = records_[used_ - 1];
    if (n > 0 && pending_ > 0) {
      rec.append(pending_, ' ');
      pending_ = 0;
    }
    return rec;
  }

  void skip(int n) {
    if (n > 0) pending_ += static_cast<std::size_t>(n);
  }

  void next_record() {
    if (used_ == records_.size()) records_.emplace_back();
    records_[used_++].clear();
    pending_ = 0;
  }

  std::size_t used() const { return used_; }

 private:
  std::vector<std::string>& records_;
  std::size_t used_ = 0;
  std::size_t pending_ = 0;
};

std::size_t width(int w) { return w > 0 ? static_cast<std::size_t>(w) : 0; }

}  // namespace

std::vector<std::string> compose(Layout layout, std::initializer_list<Value> values) {
  std::vector<std::string> records;
  compose(records, layout, values);
  return records;
}

void compose(std::vector<std::string>& records, Layout layout,
             std::initializer_list<Value> values) {
  Composer rec(records);
  const Value* next = values.begin();
  for (const Element& el : layout) {
    if (const auto* lit = std::get_if<Lit>(&el)) {
      rec.place(lit->text.size()).append(lit->text);
    } else if (const auto* skip = std::get_if<Skip>(&el)) {
      rec.skip(skip->n);
    } else if (std::holds_alternative<Break>(el)) {
      rec.next_record();
    } else if (next == values.end()) {
      break;  // a field with no value left to place ends the write
    } else if (const auto* exp = std::get_if<Exp>(&el)) {
      std::string& out = rec.place(width(exp->w));
      if (const auto* v = std::get_if<double>(next)) {
        append_expfield(out, *v, exp->w, exp->d);
      } else {
        append_asterisks(out, exp->w);
      }
      ++next;
    } else if (const auto* in = std::get_if<Int>(&el)) {
      std::string& out = rec.place(width(in->w));
      if (const auto* v = std::get_if<int32_t>(next)) {
        append_intfield(out, *v, in->w);
      } else {
        append_asterisks(out, in->w);
      }
      ++next;
    }
  }
  records.resize(rec.used());
}

}  // namespace textio
