// SPDX-License-Identifier: MIT
// The program's command line: what it asks for, and the answer to --help,
// --version and a bad argument, given before anything of a session is shown.
//
//   trendln                    -> kRun
//   trendln --help             -> kHelp      the help text on stdout, status 0
//   trendln --version          -> kVersion   the version line on stdout, status 0
//   trendln --log run.jsonl    -> kRun       with the session log (log.h) in run.jsonl;
//                                            also --log=run.jsonl, or TRENDLN_LOG=run.jsonl
//   trendln --log              -> kBadUsage  "trendln: --log needs a file name"
//   trendln mydata.csv         -> kBadUsage  "trendln: unknown argument 'mydata.csv'"
//                                            and the usage line on stderr, status 2;
//                                            when mydata.csv is a file, the hint between
//                                            "trendln: mydata.csv is a file: dataprep
//                                            mydata.csv makes TRENDLN.INP from it"
// Every argument is looked at first, so a bad one wins over --help. A flag
// joins by a branch in parse_command_line() and a line in the help text.
#ifndef TRENDLN_COMMAND_LINE_H_
#define TRENDLN_COMMAND_LINE_H_

#include <string>
#include <string_view>

namespace trendln {

// The exit status of a command line the program does not take.
constexpr int kBadUsageStatus = 2;

constexpr std::string_view kUsage =
    "usage: trendln [--help | --version | --log FILE]   (the points are read from TRENDLN.INP in "
    "the current folder)\n";

enum class Action { kRun, kHelp, kVersion, kBadUsage };

struct CommandLine {
  Action action = Action::kRun;
  std::string error;  // kBadUsage: the one-line message, without its line end
  std::string hint;   // kBadUsage: a line of what to do instead, or ""
  std::string log;    // the session log's file; empty for none
};

// argv[0] is the program's name and is not looked at; argv[argc] may be absent.
// `log_env` is TRENDLN_LOG (null when unset): the log when --log is not given.
CommandLine parse_command_line(int argc, const char* const* argv, const char* log_env = nullptr);

// The version line: "trendln 1.0.0\n", or with a git description that is not
// empty "trendln 1.0.0 (git f47491a-dirty)\n".
std::string version_text(std::string_view version, std::string_view git_description);

// Writes the answer to a command line that is not kRun (help and version to
// the standard output, a bad usage to the standard error) and returns the exit
// status: 0, or kBadUsageStatus, or 1 when the answer could not be written.
int answer_command_line(const CommandLine& line, std::string_view version_line);

// An argument as a shell takes it back: as it is when it holds only letters,
// digits and ./_-+=:,@%, else in single quotes (a quote in it as '\'').
//   "data.csv" -> "data.csv"   "my data.csv" -> "'my data.csv'"   "it's" -> "'it'\''s'"
std::string shell_word(std::string_view arg);

// An argument as it is shown in a message: control characters (C0, DEL and
// the UTF-8 form of C1) as \xNN, so that an argument cannot act on the
// terminal; other bytes as they are.
//   "a\x1b[2J" -> "a\\x1b[2J"     "donn\xc3\xa9es" -> unchanged
std::string shown_argument(std::string_view arg);

}  // namespace trendln

#endif  // TRENDLN_COMMAND_LINE_H_
