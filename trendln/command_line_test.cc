// SPDX-License-Identifier: MIT
#include "trendln/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trendln {
namespace {

// Holds the command line's functions to tables of arguments and expected results, comparing
// returned values without running the program. Parsing cases put a program name in front of their
// arguments and then compare the action, the message and, in the log cases, the file name. The
// remaining tests pass one string at a time to the message, shell and version formatters. The
// cases share no state, so their order does not matter.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "trendln");
  // The vector has no null after its last argument, so parsing must stop at argc. Leaving out
  // log_env keeps a TRENDLN_LOG set in the shell from changing the results.
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, Actions) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string error;
  } cases[] = {
      {{}, Action::kRun, ""},
      {{"--help"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--version", "--help"}, Action::kHelp, ""},
      {{"mydata.csv"}, Action::kBadUsage, "trendln: unknown argument 'mydata.csv'"},
      // A bad argument wins over --help, wherever it stands.
      {{"--help", "-x"}, Action::kBadUsage, "trendln: unknown argument '-x'"},
      {{"--help=yes"}, Action::kBadUsage, "trendln: unknown argument '--help=yes'"},
      {{"-h"}, Action::kBadUsage, "trendln: unknown argument '-h'"},
      {{""}, Action::kBadUsage, "trendln: unknown argument ''"},
      {{"\x1b]0;owned\x07"}, Action::kBadUsage, "trendln: unknown argument '\\x1b]0;owned\\x07'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.args);
    // The label is the first argument alone; the empty case needs its own, since args[0] does not
    // exist there.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

// An explicit --log wins over the environment, and an empty variable means no log. An empty --log=
// is an error even with env.jsonl set, rather than falling back to it.
TEST(CommandLine, LogFile) {
  struct Case {
    std::vector<const char*> args;
    const char* env;  // TRENDLN_LOG
    Action action;
    std::string log, error;
  } cases[] = {
      {{"--log", "run.jsonl"}, nullptr, Action::kRun, "run.jsonl", ""},
      {{"--log=run.jsonl"}, nullptr, Action::kRun, "run.jsonl", ""},
      {{}, "env.jsonl", Action::kRun, "env.jsonl", ""},
      {{"--log", "run.jsonl"}, "env.jsonl", Action::kRun, "run.jsonl", ""},
      {{}, "", Action::kRun, "", ""},
      // The word after --log is its file, whatever it looks like.
      {{"--log", "--help"}, nullptr, Action::kRun, "--help", ""},
      {{"--help", "--log", "x"}, nullptr, Action::kHelp, "x", ""},
      {{"--log"}, nullptr, Action::kBadUsage, "", "trendln: --log needs a file name"},
      {{"--log="}, "env.jsonl", Action::kBadUsage, "", "trendln: --log needs a file name"},
      {{"--log", ""}, nullptr, Action::kBadUsage, "", "trendln: --log needs a file name"},
  };
  for (Case& c : cases) {
    // Taken before the insertion below, after which args[0] would be "trendln" in every case.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    c.args.insert(c.args.begin(), "trendln");
    const CommandLine line =
        parse_command_line(static_cast<int>(c.args.size()), c.args.data(), c.env);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.log, c.log) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

// Some literals are split because a hex escape takes in every hex digit after it: unsplit, \xa9
// would swallow the "e" of "es", and \x9b the "2" of "2J". The lone \xc2 at the end has no second
// byte to make it a C1 character, so it stays.
TEST(CommandLine, ShownArgument) {
  struct Case {
    std::string arg, shown;
  } cases[] = {
      {"plain.csv", "plain.csv"},
      {"C:\\data", "C:\\data"},
      {"a\tb\x7f", "a\\x09b\\x7f"},
      {"donn\xc3\xa9"
       "es",
       "donn\xc3\xa9"
       "es"},  // UTF-8 text stays readable
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // C1 CSI in UTF-8
      {"end\xc2", "end\xc2"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_argument(c.arg), c.shown) << c.arg;
}

// In "it's" the quoting closes, an escaped quote follows, and it opens again. The empty string
// becomes '' so that the shell still sees an argument.
TEST(CommandLine, ShellWord) {
  struct Case {
    const char* arg;
    const char* want;
  } cases[] = {
      {"data.csv", "data.csv"},
      {"../runs/2024-05_a+b=c,d@e%.tsv", "../runs/2024-05_a+b=c,d@e%.tsv"},
      {"my data.csv", "'my data.csv'"},
      {"it's", "'it'\\''s'"},
      {"$HOME*;", "'$HOME*;'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_word(c.arg), c.want) << c.arg;
}

TEST(CommandLine, VersionText) {
  EXPECT_EQ(version_text("1.2.3", ""), "trendln 1.2.3\n");
  EXPECT_EQ(version_text("1.2.3", "f47491a-dirty"), "trendln 1.2.3 (git f47491a-dirty)\n");
}

}  // namespace
}  // namespace trendln
