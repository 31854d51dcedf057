// SPDX-License-Identifier: MIT
#include "trendln/table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "grfxdrvr/plot.h"
#include "grfxdrvr/video.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "textio/pages.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/powers.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using textio::Break;
using textio::Lit;
using textio::Skip;

const textio::Layout kHeading = {Skip{10}, Lit{"   ORIGINAL X   "},
                                 Skip{5},  Lit{"   ORIGINAL Y   "},
                                 Skip{5},  Lit{"  CALCULATED Y  "}};
const textio::Layout kRuleLine = {
    Skip{10}, Lit{"----------------"}, Skip{5}, Lit{"----------------"},
    Skip{5},  Lit{"----------------"}, Break{}};
// A row is {Skip{10}, Exp{16, 8}, Skip{5}, Exp{16, 8}, Skip{5}, Exp{16, 8}}
// with X, Y and the calculated Y, laid out here in place: each skip comes
// before a field, so its blanks are all written. The rows are kept from one
// table to the next in the form the report file takes them, each followed by
// CR LF: the part up to the calculated Y is the same in every table, so it is
// made once per point, and each table writes only the new field.
constexpr size_t kRowSkip = 10, kGap = 5;
constexpr int kWidth = 16, kDigits = 8;
constexpr size_t kField = kWidth;
constexpr size_t kRowStartSize = kRowSkip + kField + kGap + kField + kGap;
constexpr size_t kRowSize = kRowStartSize + kField;
constexpr size_t kLine = kRowSize + 2;

// Blanks, then the field of v; returns the end of the field.
char* gap_and_field(char* at, size_t blanks, double v) {
  std::fill_n(at, blanks, ' ');
  return textio::put_expfield(at + blanks, v, kWidth, kDigits);
}

struct Rows {
  std::array<char, kMaxPoints * kLine> lines;
  // The bits that each row's start was made from.
  std::array<uint64_t, kMaxPoints> x, y;
  std::array<bool, kMaxPoints> made{};
  textio::MappedPrefix mapped;  // of lines
};

Rows& rows() {
  static Rows r;
  return r;
}

// The rows of points 1..n are about to be laid out (their calculated Y at
// least): the pages of their lines at once (textio/pages.h).
void map_rows(int32_t n) {
  Rows& r = rows();
  r.mapped.map_to(r.lines.data(), static_cast<size_t>(n) * kLine);
}

// The row of point i (1..kMaxPoints) laid out in rows(); returns its line.
std::string_view lay_row(int32_t i, double x, double y, double calc_y) {
  Rows& r = rows();
  const auto at = static_cast<size_t>(i - 1);
  char* line = &r.lines[at * kLine];
  const uint64_t xb = std::bit_cast<uint64_t>(x), yb = std::bit_cast<uint64_t>(y);
  if (!r.made[at] || r.x[at] != xb || r.y[at] != yb) {
    std::fill_n(gap_and_field(gap_and_field(line, kRowSkip, x), kGap, y), kGap, ' ');
    line[kRowSize] = '\r';
    line[kRowSize + 1] = '\n';
    r.x[at] = xb;
    r.y[at] = yb;
    r.made[at] = true;
  }
  textio::put_expfield(line + kRowStartSize, calc_y, kWidth, kDigits);
  return {line, kLine};
}

void table_heading(textio::Destination& d) {
  d.list();
  d.list();
  d.list();
  d.list("TEST OF FUNCTION...");
  d.laid(kHeading);
  d.laid(kRuleLine);
}

}  // namespace

namespace {

// The terms of the polynomial at x, highest power first, each sum rounded to
// the double it is held in.
double terms_at(const Fit& f, double x) {
  const int32_t n = textio::add(f.m, 1);
  double y = 0;
  Powers x_to(x);
  for (int32_t j = 1; j <= f.m; ++j) {
    const int32_t k = textio::sub(n, j);
    y = static_cast<double>(Ext{y} + Ext{f.coef(j)} * x_to(k));
  }
  return y;
}

// Runs `fast`, work over many values that writes nothing, with one look at
// the flags at its end: false when a flag was set or a failure raised. The
// caller then redoes the work by the path that looks at every statement, so
// that a failure is named at its statement, after the records of the values
// before it.
// A flag pending from before is left to the statement-by-statement path;
// the flags that `fast` raised are cleared for it.
template <class Fast>
bool without_failure(Fast&& fast) {
  if ((textio::fpflags() & textio::kFpFailFlags) != 0) return false;
  try {
    fast();
    if ((textio::fpflags() & textio::kFpFailFlags) == 0) return true;
    textio::fpclear();
    return false;
  } catch (const textio::Failure& e) {
    if (e.kind() != textio::Failure::Kind::kMath && e.kind() != textio::Failure::Kind::kPower) {
      throw;
    }
    return false;
  }
}

PowerRows& power_rows(Bases bases) {
  return bases == Bases::kPoints ? point_powers() : sample_powers();
}

// The values of the last polynomial evaluated at a set of bases, kept for
// its bits: the check for a representable equation evaluates the shown one
// at the points, and the table that follows it evaluates the same again.
class KeptValues {
 public:
  // The values into y when they were kept for f at the rows' bases.
  bool take(const Fit& f, const PowerRows& rows, int32_t count, double* y) const {
    if (!kept_ || rows.generation() != generation_ || count != count_ || f.m != m_) return false;
    for (int32_t j = 1; j <= f.m + 1; ++j) {
      if (std::bit_cast<uint64_t>(f.coef(j)) != coef_[static_cast<size_t>(j - 1)]) return false;
    }
    std::copy_n(values_.begin(), count, y);
    return true;
  }
  // Keeps y when nothing failed in computing it (no flag of a failure set):
  // taken again, the values are what computing them again would give, with
  // the same flags.
  void keep(const Fit& f, const PowerRows& rows, int32_t count, const double* y) {
    kept_ = (textio::fpflags() & textio::kFpFailFlags) == 0;
    if (!kept_) return;
    generation_ = rows.generation();
    count_ = count;
    m_ = f.m;
    for (int32_t j = 1; j <= f.m + 1; ++j) {
      coef_[static_cast<size_t>(j - 1)] = std::bit_cast<uint64_t>(f.coef(j));
    }
    std::copy_n(y, count, values_.begin());
  }

 private:
  bool kept_ = false;
  uint32_t generation_ = 0;
  int32_t count_ = 0, m_ = 0;
  std::array<uint64_t, kMaxTerms> coef_{};
  std::array<double, kMaxPoints> values_{};
};

}  // namespace

double evaluate(double x) {
  const Fit& f = storage().fit;
  // The flags are looked at once after the terms, which is where a failure
  // of a term shows (reading them costs more than a term on some processors).
  double y = terms_at(f, x);
  textio::fpcheck();
  store(y, Ext{y} + f.coef(textio::add(f.m, 1)));
  return y;
}

double evaluate_unchecked(double x) {
  const Fit& f = storage().fit;
  return static_cast<double>(Ext{terms_at(f, x)} + f.coef(textio::add(f.m, 1)));
}

void evaluate_unchecked(const double* x, double* y, int32_t count, Bases bases) {
  const Fit& f = storage().fit;
  if (f.m > kMaxOrder) {  // no rows for such powers; the program asks for none
    for (int32_t i = 0; i < count; ++i) y[i] = evaluate_unchecked(x[i]);
    return;
  }
  PowerRows& rows = power_rows(bases);
  rows.use(x, count);
  rows.prepare(f.m);
  static KeptValues kept;  // of the points only: the samples' polynomial is new in every plot
  if (bases == Bases::kPoints && kept.take(f, rows, count, y)) return;
  const auto size = static_cast<size_t>(count);
  // Term by term over all the values: each value's sum is still its terms
  // in order, highest power first, each sum rounded to the double it is held in.
  std::fill_n(y, size, 0.0);
  const int32_t n = textio::add(f.m, 1);
  for (int32_t j = 1; j <= f.m; ++j) {
    const Ext c{f.coef(j)};
    const double* r = rows.row(textio::sub(n, j));
    // Unrolled: the loop's own count and test cost as much as the term.
#pragma GCC unroll 4
    for (size_t i = 0; i < size; ++i) {
      const Ext term = c * r[i];
      y[i] = static_cast<double>(term + y[i]);
    }
  }
  const Ext c0{f.coef(n)};
  for (size_t i = 0; i < size; ++i) y[i] = static_cast<double>(c0 + y[i]);
  if (bases == Bases::kPoints) kept.keep(f, rows, count, y);
}

void test_table() {
  Fit& f = storage().fit;
  const Points& p = storage().points;
  textio::ReportFile& report = storage().report;
  textio::Console& con = textio::console();
  table_heading(con);
  table_heading(report);
  f.xmin = p.x(1);
  f.xmax = p.x(1);
  f.ymax = -kCalcYStart;
  f.ymin = kCalcYStart;
  // The values first, with one look at the flags; a failure among them
  // sends the table row by row, to be named at its statement.
  static std::array<double, kMaxPoints> calc;
  const bool computed = without_failure([&] { evaluate_unchecked(p.x.data(), calc.data(), p.n); });
  map_rows(p.n);
  const auto ranges = [&](int32_t i) {
    if (p.x(i) > f.xmax) f.xmax = p.x(i);
    if (p.x(i) < f.xmin) f.xmin = p.x(i);
    if (f.calc_y > f.ymax) f.ymax = f.calc_y;
    if (f.calc_y < f.ymin) f.ymin = f.calc_y;
  };
  if (computed) {
    // Nothing left that could fail but the writes: every row laid out, then
    // all of them echoed in runs (echo_rows), the bytes of echo() of each.
    for (int32_t i = 1; i <= p.n; ++i) {
      f.calc_y = calc[static_cast<size_t>(i - 1)];
      lay_row(i, p.x(i), p.y(i), f.calc_y);
      ranges(i);
    }
    textio::echo_rows(con, report, {rows().lines.data(), static_cast<size_t>(p.n) * kLine},
                      kRowSize);
  } else {
    for (int32_t i = 1; i <= p.n; ++i) {
      f.calc_y = evaluate(p.x(i));
      textio::echo(con, report, lay_row(i, p.x(i), p.y(i), f.calc_y).substr(0, kRowSize));
      ranges(i);
    }
  }
  f.running_x = f.xmin;
  store(f.step, (Ext{f.xmax} - f.xmin) / kSamples);
}

void sample_curve() {
  Fit& f = storage().fit;
  // Ahead into a copy, so that a failure leaves the tables as the
  // sample-by-sample path leaves them.
  static std::array<double, kSamples> xs, ys;
  double x = f.running_x;
  const bool sampled = without_failure([&] {
    for (size_t i = 0; i < kSamples; ++i) {
      xs[i] = x;
      x = static_cast<double>(Ext{x} + f.step);
    }
    evaluate_unchecked(xs.data(), ys.data(), kSamples, Bases::kSamples);
  });
  if (sampled) {
    for (int32_t i = 1; i <= kSamples; ++i) {
      f.curvex(i) = xs[static_cast<size_t>(i - 1)];
      f.curvey(i) = ys[static_cast<size_t>(i - 1)];
    }
    f.running_x = x;
    return;
  }
  for (int32_t i = 1; i <= kSamples; ++i) {
    f.curvey(i) = evaluate(f.running_x);
    f.curvex(i) = f.running_x;
    store(f.running_x, Ext{f.running_x} + f.step);
  }
}

void plot_question() {
  Fit& f = storage().fit;
  Points& p = storage().points;
  textio::Console& con = textio::console();
  con.list("Do you want a plot - EGA required (Y or N): ");
  const char answer = textio::read_char(textio::keyboard());
  con.list();
  if (answer != 'Y' && answer != 'y') return;
  con.list("THIS WILL PROBABLY TAKE ABOUT 20 SECONDS.  I'M");
  con.list("COMPUTING 500 POINTS FROM YOUR NEW EQUATION.");
  con.list();
  sample_curve();
  hand_fit_to_plot();
  grfxdrvr::plot(f.xmin, f.xmax, f.ymin, f.ymax, p.n, p.x, p.y, f.curvex, f.curvey);
}

namespace {
// Kept here, not in the fitting storage: only the plot reads them.
PointTable g_plot_calculated;
}  // namespace

void hand_fit_to_plot() {
  const Fit& f = storage().fit;
  const Points& p = storage().points;
  constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
  grfxdrvr::set_plot_order(f.m);
  if (!grfxdrvr::plot_may_show()) {  // nothing will show the figures
    grfxdrvr::set_plot_fit(nullptr, kUndefined, kUndefined);
    return;
  }
  // The figures are the plot's extras, never a failure of the run: they
  // are computed with the floating-point status put back afterwards.
  std::fenv_t env;
  std::fegetenv(&env);
  std::array<double, kMaxPoints> calculated{};
  evaluate_unchecked(p.x.data(), calculated.data(), p.n, Bases::kPoints);
  // The figures of the equation shown, from the values the table shows, in
  // extended precision (its range holds the squares of any doubles).
  Ext ysum = 0;
  for (int32_t i = 0; i < p.n; ++i) ysum += p.y.data()[i];
  const Ext mean = p.n > 0 ? ysum / p.n : 0;
  Ext rss = 0, tss = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto k = static_cast<size_t>(i);
    const Ext r = Ext{p.y.data()[i]} - calculated[k], d = Ext{p.y.data()[i]} - mean;
    rss += r * r, tss += d * d;
    g_plot_calculated(i + 1) = calculated[k];
  }
  const double r2 = tss > 0 ? static_cast<double>(1 - rss / tss) : kUndefined;
  const double rms = p.n > 0 ? static_cast<double>(std::sqrt(rss / p.n)) : kUndefined;
  std::fesetenv(&env);
  grfxdrvr::set_plot_fit(&g_plot_calculated, std::isfinite(r2) ? r2 : kUndefined,
                         std::isfinite(rms) ? rms : kUndefined);
}

}  // namespace trendln
