// SPDX-License-Identifier: MIT
#include "trendln/command_line.h"

#include <sys/stat.h>

#include "textio/files.h"
#include "textio/notice.h"
#include "trendln/pointfile.h"

namespace trendln {
namespace {

// Decides from the arguments whether the program runs, prints a text or refuses, and words the
// answer. parse_command_line() only fills a CommandLine, apart from one stat() for the hint;
// answer_command_line() then takes it, writes the text and gives the exit status. Text taken from
// a bad argument goes through shown_argument(), so its control bytes do not reach the terminal
// raw.
constexpr std::string_view kHelp =
    "\n"
    "An interactive least-squares polynomial fit at the console. trendln reads up\n"
    "to 1000 (x, y) points from TRENDLN.INP in the current folder, asks for an\n"
    "order from 0 to 15, shows the fitted equation and a table of each point's y\n"
    "beside the fitted value, and on request plots the points and the curve. You\n"
    "may try as many orders as you like before leaving.\n"
    "\n"
    "Options:\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "  --log FILE   append a record of the session to FILE for scripts, one JSON\n"
    "               object a line: the start (the point file's size and SHA-256),\n"
    "               each fit (the coefficients in full, their proven intervals,\n"
    "               the residuals' statistics, standard errors) and the end\n"
    "\n"
    "Reads:\n"
    "  TRENDLN.INP  the points, one a line, x first, numbers separated by blanks\n"
    "               or a comma (only read)\n"
    "  the keyboard a carriage return at each pause, Y or N, the order 0..15\n"
    "Writes:\n"
    "  the console  the pages, the data, the equations and tables\n"
    "  TRENDLN.OUT  the report file: the data, then each equation and its table;\n"
    "               an old one is replaced at the first record written\n"
    "  TRENDLN.PNG  the plot, when S is pressed in its window (then TRENDLN-2.PNG\n"
    "               and so on; none is overwritten)\n"
    "\n"
    "Environment:\n"
    "  TRENDLN_DISPLAY  where the plot is shown: window, terminal or none; when\n"
    "                   unset, a window on a graphical desktop, else the terminal\n"
    "  TRENDLN_LOG      the file of --log, when --log is not given\n"
    "\n"
    "Exit status:\n"
    "  0        the normal end, or the stop when TRENDLN.INP cannot be opened\n"
    "  1        a failure report: bad input, a file that cannot be written, the\n"
    "           end of the keyboard input\n"
    "  2        a command line that trendln does not take\n"
    "  128+n    a floating-point failure (129 invalid, 131 divide by 0, 132\n"
    "           overflow), or the run was ended by signal n (130 Ctrl-C)\n"
    "  255      the program could not start\n"
    "\n"
    "Point files: dataprep, installed beside trendln, makes TRENDLN.INP from a\n"
    "table such as a spreadsheet's CSV export (dataprep --help).\n"
    "See also trendln(1).\n";

// Takes an unsigned char because a plain char may be signed, and the bytes of a UTF-8 name would
// then be negative and pass for controls.
bool control(unsigned char ch) { return ch < 0x20 || ch == 0x7f; }

bool regular_file(const std::string& path) {
  struct stat st {};
  // stat() follows links, so a link to a regular file counts; a path that cannot be examined gives
  // false, not an error.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What to do instead of giving trendln the file `arg`, when it is one.
std::string file_hint(std::string_view arg) {
  const std::string path(arg);
  if (!regular_file(path)) return "";
  const size_t slash = arg.rfind('/');
  // The part after the last slash, so data/TRENDLN.INP also gets the answer that the point file is
  // read from the current folder.
  const std::string_view base = slash == std::string_view::npos ? arg : arg.substr(slash + 1);
  if (base == kPointFile) {
    return textio::prefixed("trendln takes no file; it reads ") + kPointFile +
           " in the current folder";
  }
  // shell_word() must see the raw bytes and shown_argument() its result: escaping first would add
  // backslashes, which would put quotes around the word.
  return textio::prefixed(shown_argument(arg)) + " is a file: dataprep " +
         shown_argument(shell_word(arg)) + " makes " + kPointFile + " from it";
}

}  // namespace

// The first bad argument ends the scan, so it wins over a --help or --version before it. Where
// both of those are given, help wins.
CommandLine parse_command_line(int argc, const char* const* argv, const char* log_env) {
  CommandLine line;
  bool help = false, version = false, log = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--log" || arg.starts_with("--log=")) {
      const bool joined = arg != "--log";
      // The next argument is taken as it stands, even one that looks like an option: --log --help
      // logs to a file named --help.
      if (!joined && i + 1 < argc) line.log = argv[++i];
      // 6 is the length of "--log=", so --log=run.json gives run.json, and a bare --log= gives the
      // empty name refused below.
      if (joined) line.log = arg.substr(6);
      if (line.log.empty()) {
        line.action = Action::kBadUsage;
        line.error = textio::prefixed("--log needs a file name");
        return line;
      }
      log = true;
    } else {
      line.action = Action::kBadUsage;
      line.error = textio::prefixed("unknown argument '" + shown_argument(arg) + "'");
      line.hint = file_hint(arg);
      return line;
    }
  }
  // The environment's name counts only without a --log option; null means the variable is unset.
  if (!log && log_env != nullptr) line.log = log_env;
  if (help) {
    line.action = Action::kHelp;
  } else if (version) {
    line.action = Action::kVersion;
  }
  return line;
}

// For example, 1.2 and abc give "trendln 1.2 (git abc)" and a newline; an empty description drops
// the parenthesis.
std::string version_text(std::string_view version, std::string_view git_description) {
  std::string text = "trendln ";
  text += version;
  if (!git_description.empty()) {
    text += " (git ";
    text += git_description;
    text += ')';
  }
  return text + '\n';
}

// A run and a help text written in full both return 0, so the caller has to look at the action to
// tell them apart.
int answer_command_line(const CommandLine& line, std::string_view version_line) {
  switch (line.action) {
    case Action::kRun:
      return 0;
    case Action::kHelp:
      return textio::write_all(1, std::string(kUsage) + std::string(kHelp)) ? 0 : 1;
    case Action::kVersion:
      return textio::write_all(1, version_line) ? 0 : 1;
    case Action::kBadUsage:
      // The result of this write is ignored: the status reports the bad usage either way.
      textio::write_all(
          2, line.error + '\n' + (line.hint.empty() ? "" : line.hint + '\n') + std::string(kUsage));
      return kBadUsageStatus;
  }
  // Reached only by a value outside the enumerators; without it the function could end with no
  // result.
  return kBadUsageStatus;
}

std::string shell_word(std::string_view arg) {
  static constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./_-+=:,@%";
  // An empty argument has to be quoted, as '' is the only way it stays a word in the shell.
  if (!arg.empty() && arg.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(arg);
  }
  std::string word = "'";
  for (char c : arg) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// Other bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
std::string shown_argument(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  auto escape = [&](unsigned char ch) {
    shown += "\\x";
    shown += kHex[ch >> 4];
    shown += kHex[ch & 15];
  };
  for (size_t i = 0; i < arg.size(); ++i) {
    const auto ch = static_cast<unsigned char>(arg[i]);
    // C1 controls (U+0080..U+009F, CSI among them) as UTF-8: 0xc2, then 0x80..0x9f.
    const bool c1 =
        ch == 0xc2 && i + 1 < arg.size() && (static_cast<unsigned char>(arg[i + 1]) & 0xe0) == 0x80;
    // Both bytes are escaped and the second is consumed here: c2 9b becomes \xc2\x9b, while c2 a9
    // fails the mask test and is shown as it is.
    if (c1) {
      escape(ch);
      escape(static_cast<unsigned char>(arg[++i]));
    } else if (control(ch)) {
      escape(ch);
    } else {
      shown += arg[i];
    }
  }
  return shown;
}

}  // namespace trendln
