// SPDX-License-Identifier: MIT
// The fit pass: one cycle of the fitting, from the order prompt to the plot.
#ifndef TRENDLN_FITCURVE_H_
#define TRENDLN_FITCURVE_H_

#include <cstdint>

#include "textio/failure.h"

namespace trendln {

constexpr int32_t kMinOrder = 0;

// Shows "WHAT ORDER EQUATION TO FIT THE CURVE: " and reads the order into
// storage().fit.m until it lies in kMinOrder..kMaxOrder; an order outside,
// or an answer that is not a whole number, gets its two rejection records and
// an empty one, then the prompt again. An empty or slash answer keeps the
// order as it was, and so does one that is not a whole number. The end of the
// keyboard input ends the run (F6501).
//   [5] -> 5;  [16] -> "THE ORDER IS LARGER THAN ALLOWED.  PLEASE" ...
//   [five], [3.5], [2e0], [99999999999] -> "THE ORDER MUST BE A WHOLE NUMBER.  PLEASE"
//                                          "RE-ENTER A NUMBER FROM 0 TO 15."
void ask_order();

// Reads one answer to the order prompt into m. False when it is not a whole
// number: m is as it was, and the console has shown the empty record that
// follows an answer, the two records of the rejection and an empty one. The
// end of the keyboard input, or a read error, ends the run (F6501, F6500)
// with the position `where`.
bool read_order(int32_t& m, textio::Where where = textio::Where::current());

// One fit pass: clears the fitting storage, asks for the order, builds the
// normal equations, solves them and reports the equation, the test-of-function
// table and the plot question. When no equation of that order can be had the
// pass says so and ends after it.
// Requires: readpts() done, storage().report open.
void fitcurve();

}  // namespace trendln

#endif  // TRENDLN_FITCURVE_H_
