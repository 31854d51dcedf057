// SPDX-License-Identifier: MIT
// Hints on the standard error (textio/notice.h) where the console leaves a
// user stuck: a point file whose name differs only in case.
#ifndef TRENDLN_HINTS_H_
#define TRENDLN_HINTS_H_

#include <string>
#include <string_view>

namespace trendln {

// The name of an entry of the folder `dir` that differs from `name` only in
// the case of its ASCII letters (the first such in byte order); "" when there
// is none, or the folder cannot be read.
//   "TRENDLN.INP" beside "trendln.inp" -> "trendln.inp"
std::string case_variant(const char* dir, std::string_view name);

// When the current folder holds no point file but a case variant of its
// name: the notice that names it, and how to rename it.
//   "no TRENDLN.INP here, but trendln.inp: the name must be TRENDLN.INP, in
//    capitals (mv trendln.inp TRENDLN.INP)"
void tell_case_variant();

}  // namespace trendln

#endif  // TRENDLN_HINTS_H_
