// SPDX-License-Identifier: MIT
#include "trendln/run.h"

#include "textio/guard.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/fitcurve.h"
#include "trendln/log.h"
#include "trendln/readpts.h"
#include "trendln/screens.h"
#include "trendln/storage.h"

namespace trendln {

// Runs one session in a fixed order: readpts() echoes the points into the report, so the report is
// opened before it.
void program() {
  opening_screens();
  storage().report.open(kReportName);
  readpts();
  log_start();
  char answer = 'Y';
  for (int32_t pass = 1; pass <= kMaxFitPasses; pass = textio::add(pass, 1)) {
    // Tested ahead of each fit, so the initial 'Y' admits pass 1 and the answer read after pass
    // 10000 changes nothing.
    if (answer == 'N' || answer == 'n') break;
    fitcurve();
    textio::console().list("DO YOU WANT TO TRY ANOTHER ORDER EQN (Y OR N):");
    answer = textio::read_char(textio::keyboard());
  }
  storage().report.close();
  closing_screen();
  textio::clear_position();
}

}  // namespace trendln
