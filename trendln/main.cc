// SPDX-License-Identifier: MIT
// The program's entry: the command line answered, or one run of the
// least-squares fit.
#include <cstdlib>

#include "textio/run.h"
#include "trendln/command_line.h"
#include "trendln/hints.h"
#include "trendln/log.h"
#include "trendln/run.h"
#include "trendln_version.h"

int main(int argc, char** argv) {
  const trendln::CommandLine line =
      trendln::parse_command_line(argc, argv, std::getenv("TRENDLN_LOG"));
  if (line.action != trendln::Action::kRun) {
    return trendln::answer_command_line(
        line, trendln::version_text(TRENDLN_VERSION, TRENDLN_GIT_DESCRIPTION));
  }
  // The log is opened inside the run, once the standard streams are sure to
  // be open, so that it cannot take one of their descriptors.
  return textio::run(
      [&] {
        trendln::open_log(line.log, TRENDLN_VERSION, TRENDLN_GIT_DESCRIPTION);
        trendln::program();
      },
      [](const textio::RunEnd& end) {
        trendln::log_end(end);
        // The one plain stop is that of a point file that cannot be opened.
        if (end.how == textio::RunEnd::How::kStop) trendln::tell_case_variant();
      });
}
