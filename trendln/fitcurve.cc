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

void ask_order() {
  Fit& f = storage().fit;
  textio::Console& con = textio::console();
  for (;;) {
    con.list("WHAT ORDER EQUATION TO FIT THE CURVE: ");
    if (!read_order(f.m)) continue;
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

namespace {

// Whether a failed read of the order is an answer that is not a whole number
// (a typo, which the prompt asks again for), rather than the end of the input
// or a failure of the keyboard itself, which end the run.
bool not_a_whole_number(const textio::Failure& e) {
  switch (e.code()) {
    case textio::kIntegerInput:
    case textio::kInvalidInteger:
    case textio::kRepeatCount:
    case textio::kMultipleRepeat:
    case textio::kListNumber:
      return e.kind() == textio::Failure::Kind::kFile;
    default:
      return false;
  }
}

}  // namespace

bool read_order(int32_t& m, textio::Where where) {
  try {
    textio::read_list(textio::keyboard(), {&m}, textio::EofBranch::kNo, where);
    return true;
  } catch (const textio::Failure& e) {
    if (!not_a_whole_number(e)) throw;
  }
  textio::Console& con = textio::console();
  con.list();
  con.list("THE ORDER MUST BE A WHOLE NUMBER.  PLEASE");
  con.list("RE-ENTER A NUMBER FROM 0 TO 15.");
  con.list();
  return false;
}

}  // namespace trendln
