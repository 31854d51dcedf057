// SPDX-License-Identifier: MIT
#include "trendln/fitcurve.h"

#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/coefficients.h"
#include "trendln/log.h"
#include "trendln/normal.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace trendln {

// Runs one fit from prompt to plot: fitcurve() clears the old fit, has ask_order() store a valid
// order, then builds, solves, logs and reports in that sequence, with storage().fit carrying the
// order between the steps.
void ask_order() {
  Fit& f = storage().fit;
  textio::Console& con = textio::console();
  for (;;) {
    con.list("WHAT ORDER EQUATION TO FIT THE CURVE: ");
    // Read in place, so a rejected 16 stays stored until a new number replaces it.
    textio::read_list(textio::keyboard(), {&f.m});
    con.list();
    if (f.m > kMaxOrder) {
      con.list("THE ORDER IS LARGER THAN ALLOWED.  PLEASE");
      con.list("RE-ENTER A NUMBER 15 OR LESS.");
      con.list();
    } else if (f.m < kMinOrder) {
      // No polynomial has a negative order: the fit would have no constant term.
      con.list("THE ORDER CANNOT BE NEGATIVE.  PLEASE");
      con.list("RE-ENTER A NUMBER FROM 0 TO 15.");
      con.list();
    } else {
      return;
    }
  }
}

void fitcurve() {
  clear_fit();
  ask_order();
  build_normal();
  const bool equation = choose_equation();
  // Before the branch, so a pass without an equation is logged too.
  log_fit();
  if (!equation) {
    report_no_equation();
    return;
  }
  report_equation();
  test_table();
  plot_question();
}

}  // namespace trendln
