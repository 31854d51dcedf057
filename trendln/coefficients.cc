// SPDX-License-Identifier: MIT
#include "trendln/coefficients.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "inverse/inverse.h"
#include "lsq/wide.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "textio/record.h"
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

// The value of a coefficient's print: its 8 digits and exponent, read back.
long double print_value(double v) {
  const std::string text = print_of(v);
  const size_t point = text.find('.');
  const long double digits = std::stold(text.substr(point + 1, 8));
  const size_t exp_at = point + 9 + (text[point + 9] == 'E' ? 1 : 0);
  const int exponent = std::stoi(text.substr(exp_at));
  const long double magnitude = digits * std::pow(10.0L, exponent - 8);
  return text.find('-') < point ? -magnitude : magnitude;
}

// The residual sum of squares of the equation in storage().fit as the table
// evaluates it, and what an evaluation in double cannot help adding to it:
// with each value within e = 4n units in the last place of the largest |y|
// of the exact one, a residual r grows to at most |r| + e, so the sum by at
// most the sum of 2|r|e + e^2. False when the evaluation fails.
bool table_rss(lsq::Wide* rss, lsq::Wide* allowance) {
  const Points& p = storage().points;
  const Fit& f = storage().fit;
  double ymax = 0;
  for (int32_t i = 1; i <= p.n; ++i) ymax = std::max(ymax, std::fabs(p.y(i)));
  const long double e = 4.0L * (f.m + 1) * 0x1p-53L * ymax;
  *rss = lsq::Wide{};
  long double more = 0;
  static std::array<double, kMaxPoints> calc;
  const bool evaluated = textio::math_ok([&] {
    // The region reads the flags at its end.
    evaluate_unchecked(p.x.data(), calc.data(), p.n);
    for (int32_t i = 1; i <= p.n; ++i) {
      const lsq::Wide r = lsq::two_sum(p.y(i), -calc[static_cast<size_t>(i - 1)]);
      *rss = add(*rss, mul(r, r));
      more += (2 * std::fabs(narrow(r)) + e) * e;
    }
  });
  *allowance = lsq::widen(more);
  return evaluated;
}
// Whether both ends of [lo, hi] print as `shown`: then so does every value
// between them.
bool both_print_as(double lo, double hi, const std::string& shown) {
  return print_of(lo) == shown && print_of(hi) == shown;
}

// The stable fit takes the place of the specified one.
void show_stable(Fit& f) {
  const int32_t n = f.m + 1;
  for (int32_t j = 1; j <= n; ++j) f.coef(j) = f.stable.coef[static_cast<size_t>(n - j)];
}

}  // namespace

bool print_within(double v, double lo, double hi) {
  // A value beyond the double range has no print to compare (its field is
  // asterisks), and an interval with such an end holds every print.
  if (!std::isfinite(v) || !std::isfinite(lo) || !std::isfinite(hi)) return false;
  // Three equal prints are equal numbers: the common case, without reading
  // the prints back.
  if (both_print_as(lo, hi, print_of(v))) return true;
  const long double p = print_value(v);
  return print_value(lo) <= p && p <= print_value(hi);
}

bool choose_equation() {
  Fit& f = storage().fit;
  const int32_t n = textio::add(f.m, 1);
  f.shown = Shown::kNone;
  f.specified_solved = solve_coefficients();
  f.specified.fill(0);
  if (f.specified_solved) {
    for (int32_t j = 1; j <= n; ++j) f.specified[static_cast<size_t>(n - j)] = f.coef(j);
  }
  if (f.specified_solved) {
    // Most passes keep the specified equation, and for that the stable fit
    // need only be refined until every interval prints at both ends as the
    // specified coefficient does: the exact coefficient lies between them,
    // so it prints so too, and the complete fit's interval, which also holds
    // it, passes print_within() below as well (the print is monotone).
    std::array<std::string, kMaxTerms> shown;
    for (int32_t k = 0; k < n; ++k) {
      shown[static_cast<size_t>(k)] = print_of(f.specified[static_cast<size_t>(k)]);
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
  f.outcome = Outcome::kEquation;
  if (f.specified_solved) {
    bool within = true;
    for (int32_t k = 0; k < n; ++k) {
      const auto i = static_cast<size_t>(k);
      within = within && print_within(f.specified[i], f.stable.lo[i], f.stable.hi[i]);
    }
    if (within) {
      f.shown = Shown::kSpecified;
      return true;
    }
  }
  show_stable(f);
  // A fit of order m never leaves more of the points unexplained than one of
  // order m - 1; when the shown curve does, beyond the rounding that any
  // evaluation in double leaves, the doubles cannot hold the fit.
  if (f.m > 0) {
    lsq::Wide rss, allowance;
    const StableFit lower = stable_fit(f.m - 1);
    if (!table_rss(&rss, &allowance) || lower.status != StableFit::Status::kFit ||
        less(add(lower.rss, allowance), rss)) {
      f.outcome = Outcome::kNotRepresentable;
      return false;
    }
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
}

void report_no_equation() {
  inverse::show_notice(storage().fit.notice);
  no_equation(storage().report);
  no_equation(textio::console());
}

}  // namespace trendln
