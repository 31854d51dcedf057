// SPDX-License-Identifier: MIT
// Run control: the order of a whole run.
//
// The opening pages, the report file TRENDLN.OUT opened, the points loaded,
// up to 10000 fit passes each followed by the question whether another order
// is to be tried (only an answer beginning with N or n ends the loop), the
// report file closed, the closing page.
#ifndef TRENDLN_RUN_H_
#define TRENDLN_RUN_H_

#include <cstdint>

namespace trendln {

constexpr int32_t kMaxFitPasses = 10000;
constexpr const char* kReportName = "TRENDLN.OUT";

// The program's main routine: takes nothing, ends normally or by a failure
// (textio::run).
void program();

}  // namespace trendln

#endif  // TRENDLN_RUN_H_
