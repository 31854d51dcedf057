// SPDX-License-Identifier: MIT
#include "trendln/coefficients.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "inverse/inverse.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "textio/record.h"
#include "trendln/departure.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/readpts.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace trendln {
namespace {

using textio::Exp;
using textio::Int;
using textio::Lit;
using textio::Skip;

const textio::Layout kTerm = {Skip{1}, Lit{"                "}, Exp{16, 8}, Lit{" X**"},
                              Int{3},  Lit{"      +"}};
const textio::Layout kConstant = {Skip{1}, Lit{"                "}, Exp{16, 8}};

void equation_heading(textio::Destination& d) {
  d.list();
  d.list();
  d.list(kRule);
  d.list();
  d.list(" THE EQUATION OF THE CURVE TO FIT THE POINTS:");
  d.list();
  d.list();
  d.list(" Y =");
}

void no_equation(textio::Destination& d) {
  d.list();
  d.list();
  d.list(kRule);
  d.list();
  d.list("NO EQUATION OF THIS ORDER CAN BE FITTED TO");
  d.list("THESE POINTS.  TRY A LOWER ORDER.");
}

// The printed equation does not give its own table: how far off it is, and
// what helps.
void drift_notice(textio::Destination& d, const Drift& drift) {
  const auto number = [](double v) {
    std::string text = textio::expfield(v, 16, 8);
    return text.substr(text.find_first_not_of(' '));
  };
  d.list();
  d.list("THE 8-DIGIT EQUATION IS OFF BY UP TO " + number(drift.by));
  d.list("AT X = " + number(drift.at_x) + ".  X SHIFTED NEARER 0");
  d.list("(DATAPREP --X-OFFSET) GIVES A USABLE EQUATION.");
}

}  // namespace

bool solve_coefficients() {
  Fit& f = storage().fit;
  const PowSumTable& xypowsum = storage().sums.xypowsum;
  f.notice = inverse::Singular::kNo;
  if (!sums_usable(f.m)) return false;
  const int32_t n = textio::add(f.m, 1);
  const bool computed = textio::math_ok([&] {
    f.notice = inverse::reduce(f.work, n, f.det);
    if (f.notice != inverse::Singular::kNo) return;
    f.det_normal = f.det;
    copymat(f.normal, f.work, n);
    for (int32_t i = 1; i <= n; ++i) {
      for (int32_t j = 1; j <= n; ++j) f.work(j, i) = xypowsum(textio::sub(n, j));
      // A replaced matrix that is singular has a vanishing determinant, so
      // its coefficient is 0.
      const bool replaced_regular = inverse::reduce(f.work, n, f.det) == inverse::Singular::kNo;
      store(f.coef(i), replaced_regular ? Ext{f.det} / f.det_normal : 0);
      copymat(f.normal, f.work, n);
    }
  });
  return computed && f.notice == inverse::Singular::kNo;
}

namespace {

// The print of a coefficient in the equation's field.
std::string print_of(double v) { return textio::expfield(v, 16, 8); }

// Whether both ends of [lo, hi] print as `shown`: then so does every value
// between them.
bool both_print_as(double lo, double hi, const std::string& shown) {
  return print_of(lo) == shown && print_of(hi) == shown;
}

// Whether the table of the equation in storage().fit prints as one whose
// calculated y are `calc`: the same bits print alike, and only values that
// differ are printed to compare.
bool table_prints_as(const std::array<double, kMaxPoints>& calc) {
  static std::array<double, kMaxPoints> now;
  if (!table_values(now)) return false;
  for (int32_t i = 0; i < storage().points.n; ++i) {
    const auto at = static_cast<size_t>(i);
    if (std::bit_cast<uint64_t>(now[at]) != std::bit_cast<uint64_t>(calc[at]) &&
        print_of(now[at]) != print_of(calc[at])) {
      return false;
    }
  }
  return true;
}

// The stable fit takes the place of the normal equations' solution: each
// coefficient the double nearest to the least-squares one, but 0 for one
// whose interval holds 0 where that changes no print of the table (tried
// from the highest power down, each against the table of the nearest doubles).
void show_stable(Fit& f) {
  const int32_t n = f.m + 1;
  for (int32_t j = 1; j <= n; ++j) f.coef(j) = f.stable.nearest[static_cast<size_t>(n - j)];
  static std::array<double, kMaxPoints> nearest;
  bool evaluated = false;
  for (int32_t j = 1; j <= n; ++j) {
    if (f.stable.coef[static_cast<size_t>(n - j)] != 0 || f.coef(j) == 0) continue;
    if (!evaluated) {
      if (!table_values(nearest)) return;
      evaluated = true;
    }
    const double kept = f.coef(j);
    f.coef(j) = 0;
    if (!table_prints_as(nearest)) f.coef(j) = kept;
  }
}

// Whether every interval decides its coefficient's print: its ends print
// alike, or the interval before they were rounded to doubles does.
bool prints_decided(const StableFit& s, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const auto i = static_cast<size_t>(k);
    if (print_of(s.lo[i]) == print_of(s.hi[i])) continue;
    if (extended_field(s.nearest[i] - s.spread[i]) != extended_field(s.nearest[i] + s.spread[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool print_within(double v, double lo, double hi) {
  // A value beyond the double range has no print to compare (its field is
  // asterisks), and an interval with such an end holds every print.
  if (!std::isfinite(v) || !std::isfinite(lo) || !std::isfinite(hi)) return false;
  // Three equal prints are equal numbers: the common case, without reading
  // the prints back.
  if (both_print_as(lo, hi, print_of(v))) return true;
  const long double p = printed_value(v);
  return printed_value(lo) <= p && p <= printed_value(hi);
}

bool choose_equation() {
  Fit& f = storage().fit;
  const int32_t n = textio::add(f.m, 1);
  f.shown = Shown::kNone;
  f.normal_solved = solve_coefficients();
  f.normal_coef.fill(0);
  if (f.normal_solved) {
    for (int32_t j = 1; j <= n; ++j) f.normal_coef[static_cast<size_t>(n - j)] = f.coef(j);
  }
  if (f.normal_solved) {
    // Most passes show the normal equations' solution, and for that the stable
    // fit need only be refined until every interval prints at both ends as
    // that coefficient does: the exact coefficient lies between them,
    // so it prints so too, and the complete fit's interval, which also holds
    // it, passes print_within() below as well (the print is monotone).
    std::array<std::string, kMaxTerms> shown;
    for (int32_t k = 0; k < n; ++k) {
      shown[static_cast<size_t>(k)] = print_of(f.normal_coef[static_cast<size_t>(k)]);
    }
    f.stable = stable_fit_until(f.m, [&](const StableFit& partial) {
      for (int32_t k = 0; k < n; ++k) {
        const auto i = static_cast<size_t>(k);
        if (!both_print_as(partial.lo[i], partial.hi[i], shown[i])) return false;
      }
      return true;
    });
  } else {
    f.stable = stable_fit(f.m);
  }
  switch (f.stable.status) {
    case StableFit::Status::kFit:
      break;
    case StableFit::Status::kNoUniqueFit:
      f.outcome = Outcome::kNoUniqueFit;
      return false;
    case StableFit::Status::kIllConditioned:
    case StableFit::Status::kFailed:
      f.outcome = Outcome::kSingular;
      return false;
  }
  // The usual steps bound the coefficients to the rounding of the terms
  // that cancel in the residuals; where that leaves a print undecided, the
  // slow passes, which sum them exactly, decide it.
  if (!prints_decided(f.stable, n)) {
    const StableFit slow =
        stable_refine_exactly(f.m, [&](const StableFit& s) { return prints_decided(s, n); });
    if (slow.status == StableFit::Status::kFit) f.stable = slow;
  }
  f.outcome = Outcome::kEquation;
  if (f.normal_solved) {
    bool within = true;
    for (int32_t k = 0; k < n; ++k) {
      const auto i = static_cast<size_t>(k);
      within = within && print_within(f.normal_coef[i], f.stable.lo[i], f.stable.hi[i]);
      if (!within || print_of(f.stable.lo[i]) == print_of(f.stable.hi[i])) continue;
      // The interval before its ends were rounded to doubles decides the
      // print where those cannot (near 0 a double's step is more than the
      // print's), and then only that print is right.
      const std::string low = extended_field(f.stable.nearest[i] - f.stable.spread[i]);
      if (low == extended_field(f.stable.nearest[i] + f.stable.spread[i])) {
        within = print_of(f.normal_coef[i]) == low;
      }
    }
    if (within) {
      f.shown = Shown::kNormalEquations;
      return true;
    }
  }
  show_stable(f);
  // Powers of x in double cannot always hold the fit: its table is then off
  // from the least-squares values by more than the table's print can show.
  const Departure table = table_departure(f.m);
  if (!table.evaluated || table.departs) {
    f.outcome = Outcome::kNotRepresentable;
    return false;
  }
  f.shown = Shown::kStable;
  return true;
}

void report_equation() {
  Fit& f = storage().fit;
  textio::ReportFile& report = storage().report;
  textio::Console& con = textio::console();
  equation_heading(report);
  equation_heading(con);
  const int32_t n = textio::add(f.m, 1);
  for (int32_t j = 1; j <= f.m; ++j) {
    const int32_t power = textio::sub(n, j);
    textio::echo(report, con, kTerm, {f.coef(j), power});
  }
  textio::echo(report, con, kConstant, {f.coef(n)});
  const Drift drift = printed_drift();
  if (drift.off) {
    drift_notice(report, drift);
    drift_notice(con, drift);
  }
}

void report_no_equation() {
  inverse::show_notice(storage().fit.notice);
  no_equation(storage().report);
  no_equation(textio::console());
}

}  // namespace trendln
