// SPDX-License-Identifier: MIT
// Exact decimal digits of a double, by big-integer arithmetic on its bits.
//
// This is the slow, independent route that the fields fuzzer checks the
// exponent field against: it shares nothing with textio's conversion (no
// to_chars, no 128-bit scaling), only the definitions.
//   exact(1.5)      -> {"15", 1}            0.15 x 10^1
//   exact(0.1)      -> {"1000000000000000055511151231257827021181583404541015625", 0}
//   exact(2^-23)    -> {"11920928955078125", -6}
#ifndef FUZZ_DECIMAL_H_
#define FUZZ_DECIMAL_H_

#include <string>

namespace fuzz {

// A positive value as 0.D1D2D3... x 10^e with D1 not zero.
struct Decimal {
  std::string digits;  // no leading or trailing zeros
  int e = 0;
};

// The exact value of a finite, nonzero magnitude.
Decimal exact(double magnitude);

// Rounded to n significant digits; a carry out of the first digit adds one
// to e. Half even: an exact tie keeps an even last digit. Half up: a tie
// rounds away from zero. The result has exactly n digits (zeros follow).
Decimal round_half_even(const Decimal& x, int n);
Decimal round_half_up(const Decimal& x, int n);

}  // namespace fuzz

#endif  // FUZZ_DECIMAL_H_
