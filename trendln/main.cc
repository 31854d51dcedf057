// The program's entry: the command line answered, or one run of the
// least-squares fit.
#include "textio/run.h"
#include "trendln/command_line.h"
#include "trendln/run.h"
#include "trendln_version.h"

int main(int argc, char** argv) {
  const trendln::CommandLine line = trendln::parse_command_line(argc, argv);
  if (line.action != trendln::Action::kRun) {
    return trendln::answer_command_line(
        line, trendln::version_text(TRENDLN_VERSION, TRENDLN_GIT_DESCRIPTION));
  }
  return textio::run(trendln::trendln);
}
