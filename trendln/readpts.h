// SPDX-License-Identifier: MIT
// The point loader: reads TRENDLN.INP into the point set once per run, echoes
// every point to the report file and the console, and has the power sums
// computed.
#ifndef TRENDLN_READPTS_H_
#define TRENDLN_READPTS_H_

#include "trendln/pointfile.h"

namespace trendln {

// The rule of 49 hyphens that separates the parts of the report.
constexpr const char* kRule = "-------------------------------------------------";

// Takes the point just read into x(n + 1), y(n + 1) into the set: n counts it
// and its y is added to ysum in extended precision, stored as double.
// Requires: n < kMaxPoints.
void count_point();

// Loads at most kMaxPoints points (a longer file gets a notice on the console
// and the rest is never loaded), each echoed report record first, then console
// record; calls powsums() and writes the report separator.
// Requires: storage().report open; the point set in its start state.
// A point file that cannot be opened: console notice and the plain stop.
// A point that is not two numbers: the read's failure report.
void readpts();

}  // namespace trendln

#endif  // TRENDLN_READPTS_H_
