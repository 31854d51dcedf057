#include "trendln/table.h"

#include <cstdint>

#include "grfxdrvr/plot.h"
#include "grfxdrvr/video.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/powers.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using textio::Break;
using textio::Exp;
using textio::Lit;
using textio::Skip;

const textio::Layout kHeading = {Skip{10}, Lit{"   ORIGINAL X   "},
                                 Skip{5},  Lit{"   ORIGINAL Y   "},
                                 Skip{5},  Lit{"  CALCULATED Y  "}};
const textio::Layout kRuleLine = {
    Skip{10}, Lit{"----------------"}, Skip{5}, Lit{"----------------"},
    Skip{5},  Lit{"----------------"}, Break{}};
const textio::Layout kRow = {Skip{10}, Exp{16, 8}, Skip{5}, Exp{16, 8}, Skip{5}, Exp{16, 8}};

void table_heading(textio::Destination& d) {
  d.list();
  d.list();
  d.list();
  d.list("TEST OF FUNCTION...");
  d.laid(kHeading);
  d.laid(kRuleLine);
}

}  // namespace

double evaluate(double x) {
  const Fit& f = storage().fit;
  const int32_t n = textio::add(f.m, 1);
  double y = 0;
  // Each term's sum is rounded to the double it is held in; the flags are
  // looked at once after the loop, which is where a failure of a term shows
  // (reading them costs more than a term on some processors).
  for (int32_t j = 1; j <= f.m; ++j) {
    const double k = textio::sub(n, j);
    y = static_cast<double>(Ext{y} + Ext{f.coef(j)} * power(x, k));
  }
  textio::fpcheck();
  store(y, Ext{y} + f.coef(n));
  return y;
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
  for (int32_t i = 1; i <= p.n; ++i) {
    f.calc_y = evaluate(p.x(i));
    textio::echo(con, report, kRow, {p.x(i), p.y(i), f.calc_y});
    if (p.x(i) > f.xmax) f.xmax = p.x(i);
    if (p.x(i) < f.xmin) f.xmin = p.x(i);
    if (f.calc_y > f.ymax) f.ymax = f.calc_y;
    if (f.calc_y < f.ymin) f.ymin = f.calc_y;
  }
  f.running_x = f.xmin;
  store(f.step, (Ext{f.xmax} - f.xmin) / kSamples);
}

void sample_curve() {
  Fit& f = storage().fit;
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
  grfxdrvr::set_plot_order(f.m);
  grfxdrvr::grfxdrvr(f.xmin, f.xmax, f.ymin, f.ymax, p.n, p.x, p.y, f.curvex, f.curvey);
}

}  // namespace trendln
