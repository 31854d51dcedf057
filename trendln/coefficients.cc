#include "trendln/coefficients.h"

#include <cstdint>

#include "inverse/inverse.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "textio/record.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/readpts.h"
#include "trendln/storage.h"
#include "trendln/store.h"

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
  if (!sums_usable(f.m)) return false;
  const int32_t n = textio::add(f.m, 1);
  bool regular = false;
  const bool computed = textio::math_ok([&] {
    regular = inverse::inverse(f.work, n, f.det);
    if (!regular) return;
    f.det_normal = f.det;
    copymat(f.normal, f.work, n);
    for (int32_t i = 1; i <= n; ++i) {
      for (int32_t j = 1; j <= n; ++j) f.work(j, i) = xypowsum(textio::sub(n, j));
      // A replaced matrix that is singular has a vanishing determinant, so
      // its coefficient is 0; the notice would wrongly claim that no solution
      // exists beside the one shown.
      const bool replaced_regular = inverse::inverse(f.work, n, f.det, inverse::Notice::kQuiet);
      store(f.coef(i), replaced_regular ? Ext{f.det} / f.det_normal : 0);
      copymat(f.normal, f.work, n);
    }
  });
  return computed && regular;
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
  no_equation(storage().report);
  no_equation(textio::console());
}

}  // namespace trendln
