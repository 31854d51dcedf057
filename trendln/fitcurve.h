// SPDX-License-Identifier: MIT
// The fit pass: one cycle of the fitting, from the order prompt to the plot.
#ifndef TRENDLN_FITCURVE_H_
#define TRENDLN_FITCURVE_H_

#include <cstdint>

namespace trendln {

constexpr int32_t kMinOrder = 0;

// Shows "WHAT ORDER EQUATION TO FIT THE CURVE: " and reads the order into
// storage().fit.m until it lies in kMinOrder..kMaxOrder; an order outside
// gets its two rejection records and an empty one, then the prompt again.
// An empty or slash answer keeps the order as it was.
void ask_order();

// One fit pass: clears the fitting storage, asks for the order, builds the
// normal equations, solves them and reports the equation, the test-of-function
// table and the plot question. When no equation of that order can be had the
// pass says so and ends after it.
// Requires: readpts() done, storage().report open.
void fitcurve();

}  // namespace trendln

#endif  // TRENDLN_FITCURVE_H_
