// The powers of the fit, remembered for a session.
//
// The power is by far the costliest operation of a session, and its arguments
// repeat: the power sums raise every x to each power twice, and every fit
// pass raises the same points and the same curve samples (the same ones in
// every pass, since they span the points' x range) to the same powers again.
// So the fit's powers are textio::power remembered per base, for the whole
// exponents 1 to kMaxPower: the same bits in give the same bits out, and a
// failure is raised each time, never remembered.
//   power(2, 3) -> 8 (computed);  power(2, 3) -> 8 (remembered)
//   power(2, 0.5), power(2, 31) -> textio::power, not remembered
// There is room for the bases of a session, kMaxPoints points and kSamples
// curve samples; further bases are computed every time.
#ifndef TRENDLN_POWERS_H_
#define TRENDLN_POWERS_H_

#include "textio/failure.h"
#include "trendln/storage.h"

namespace trendln {

constexpr int kRememberedBases = kMaxPoints + kSamples;

// x^k as textio::power(x, k, where) gives it.
double power(double x, double k, textio::Where where = textio::Where::current());

// Forgets every remembered power (the start of a run).
void forget_powers();

}  // namespace trendln

#endif  // TRENDLN_POWERS_H_
