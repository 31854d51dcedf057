// SPDX-License-Identifier: MIT
// dataprep: makes trendln's point file TRENDLN.INP from a table, or from
// points typed at the keyboard, and checks a point file as trendln reads it.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

#include "dataprep/check.h"
#include "dataprep/convert.h"
#include "dataprep/entry.h"
#include "dataprep/output.h"
#include "dataprep/reduce.h"
#include "dataprep/table.h"
#include "trendln/command_line.h"
#include "trendln/pointfile.h"
#include "trendln_version.h"

namespace {

using dataprep::kBadData;
using dataprep::kBadUsage;
using dataprep::kOk;

constexpr const char* kStdinName = "stdin";

// Every message goes out here, its control characters (from a file's cells or
// the command line) shown as \xNN so that they cannot act on the terminal.
void put(std::ostream& out, const std::string& text) {
  out << trendln::shown_argument(text) << "\n";
}
void say(const std::string& text) { put(std::cerr, "dataprep: " + text); }

int usage_error(const std::string& text) {
  say(text);
  std::cerr << "Run with --help for more information.\n";
  return kBadUsage;
}

// The most points that --thin and --bins may ask for.
constexpr size_t kMostPoints = 1000000000;

// The count that --thin or --bins gives: 1 to kMostPoints, else 0.
size_t count_of(const std::string& s) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const size_t n = std::stoul(s);
  return n <= kMostPoints ? n : 0;
}

// The comment character that --comment names: one character, or none for ''.
bool comment_of(const std::string& s, char* c) {
  if (s.empty()) {
    *c = 0;
    return true;
  }
  if (s.size() != 1 || s == "\"" || s == "\n" || s == "\r" || s == " " || s == "\t") return false;
  *c = s[0];
  return true;
}

// The delimiter that --delimiter names: one character, or tab, space, blank.
bool delimiter_of(const std::string& s, char* d) {
  if (s == "tab" || s == "\\t" || s == "\t") {
    *d = '\t';
  } else if (s == "space" || s == "blank" || s == " ") {
    *d = dataprep::kBlank;
  } else if (s.size() == 1 && s != "\"" && s != "\n" && s != "\r") {
    *d = s[0];
  } else {
    return false;
  }
  return true;
}

// Whole tables are read into memory, but no line may be longer than
// kMaxLineBytes: a file without line ends (a device, a file of NUL bytes) is
// refused before it fills the memory.
bool read_all(const std::string& path, const std::string& name, std::string* text,
              std::string* error) {
  const int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  char buf[1 << 16];
  ssize_t n;
  size_t line_bytes = 0;  // of the line read last, so far
  long line = 1;
  bool ok = true;
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": cannot be read: " + std::strerror(errno);
      ok = false;
      break;
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n' || buf[i] == '\r') {
        line += buf[i] == '\n' ? 1 : 0;
        line_bytes = 0;
      } else if (++line_bytes > dataprep::kMaxLineBytes) {
        *error = name + ":" + std::to_string(line) + ": a line longer than " +
                 std::to_string(dataprep::kMaxLineBytes) +
                 " bytes; dataprep reads tables whose lines " +
                 "are shorter (is this the table meant?)";
        ok = false;
        break;
      }
    }
    if (!ok) break;
    text->append(buf, static_cast<size_t>(n));
  }
  if (fd != 0) ::close(fd);
  return ok;
}

void tell(const std::vector<std::string>& notes) {
  for (const std::string& n : notes) say(n);
}

// What --thin or --bins asks for; n 0 when neither is given.
struct Reduce {
  dataprep::Reduction how = dataprep::Reduction::kThin;
  size_t n = 0;
};

int write_points(std::vector<dataprep::Point> points, const std::string& output, bool force,
                 const std::string& columns, bool offset_given, const Reduce& reduce) {
  if (reduce.n > 0) {
    dataprep::Reduced r = dataprep::reduce(points, reduce.how, reduce.n);
    points = std::move(r.points);
    put(std::cout, r.said);
  }
  std::string error;
  // What went to the standard output before (a prompt) comes before the points.
  std::cout.flush();
  if (!dataprep::write_file(output, dataprep::points_text(points),
                            force ? dataprep::Replace::kYes : dataprep::Replace::kNo, &error)) {
    say(error + "; nothing written");
    return kBadData;
  }
  tell(dataprep::advice(points, offset_given));
  // The points alone go to a standard output that is the point file.
  put(dataprep::names_standard_output(output) ? std::cerr : std::cout,
      "wrote " + std::to_string(points.size()) + " points to " + output + columns);
  return kOk;
}

int check(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    say(path + ": cannot open: " + std::strerror(errno));
    return kBadData;
  }
  const dataprep::Checked c = dataprep::check_points(fd, path);
  if (!c.ok) {
    put(std::cerr, c.message);
    return kBadData;
  }
  put(std::cout, c.message);
  tell(dataprep::advice(c.points, true));
  return kOk;
}

}  // namespace

static int run(int argc, char** argv) {
  CLI::App app{
      "Makes trendln's point file from a table (CSV, TSV, semicolon- or blank-separated), or "
      "from points typed at the keyboard when no FILE is given; or checks a point file.",
      "dataprep"};
  app.footer(
      "Exit status: 0 done; 1 bad data, or nothing written (a file that cannot be read, an\n"
      "existing output without --force); 2 bad usage (an unknown option, a bad value, a\n"
      "column that is not there). See dataprep(1).");
  std::string file;
  std::string output = trendln::kPointFile;
  std::string delimiter, x, y, offset;
  bool force = false, skip_bad = false, decimal_comma = false, decimal_point = false;
  bool header = false, no_header = false, check_only = false;
  app.add_option("FILE", file, "The table; - for the standard input");
  app.add_option("-o,--output", output, "The point file to write (default TRENDLN.INP)");
  app.add_flag("-f,--force", force, "Replace an existing output file");
  auto* delimiter_option =
      app.add_option("-d,--delimiter", delimiter,
                     "The cell delimiter: one character, tab or space (default: detected)");
  auto* comma = app.add_flag("--decimal-comma", decimal_comma,
                             "Numbers have a decimal comma (default with semicolons)");
  auto* point = app.add_flag("--decimal-point", decimal_point,
                             "Numbers have a decimal point (default without semicolons)");
  comma->excludes(point);
  auto* with = app.add_flag("--header", header, "The first row is a header");
  auto* without = app.add_flag("--no-header", no_header, "The first row is data");
  with->excludes(without);
  app.add_option("--x", x, "The x column: a header name or a number from 1");
  app.add_option("--y", y, "The y column: a header name or a number from 1");
  app.add_flag("--skip-bad", skip_bad, "Leave out rows that are not two numbers, and count them");
  app.add_option("--x-offset", offset, "Subtract V from every x")->type_name("V");
  std::string comment(1, dataprep::kDefaultComment);
  app.add_option("--comment", comment,
                 "Lines that begin with C, and the rest of a row after a blank and C, are "
                 "comments (default #; '' for none)")
      ->type_name("C");
  std::string thin, bins;
  auto* thin_opt = app.add_option("--thin", thin,
                                  "Keep at most N rows, evenly spaced from the first to the last")
                       ->type_name("N");
  auto* bins_opt = app.add_option("--bins", bins,
                                  "Make at most N points, the means of groups of consecutive rows")
                       ->type_name("N");
  thin_opt->excludes(bins_opt);
  app.add_flag("--check", check_only,
               "Check FILE (default TRENDLN.INP) as trendln reads it, and write nothing");
  std::string version =
      "dataprep, from " + trendln::version_text(TRENDLN_VERSION, TRENDLN_GIT_DESCRIPTION);
  version.pop_back();  // CLI11 ends the line itself
  app.set_version_flag("--version", version);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    return usage_error(e.what());
  }

  if (check_only) return check(file.empty() ? trendln::kPointFile : file);

  dataprep::Options o;
  if (delimiter_option->count() > 0 && !delimiter_of(delimiter, &o.delimiter)) {
    // An empty one is no delimiter either: leaving the option out detects it.
    return usage_error("--delimiter " + (delimiter.empty() ? std::string("''") : delimiter) +
                       ": one character, tab or space (leave the option out to have the " +
                       "delimiter detected)");
  }
  if (!comment_of(comment, &o.comment)) {
    return usage_error("--comment " + comment + ": one character that is no quote or blank, or ''");
  }
  if (o.comment != 0 && o.comment == o.delimiter) {
    return usage_error("--comment " + comment + ": the same character as --delimiter");
  }
  Reduce reduction;
  if (!thin.empty()) reduction = {dataprep::Reduction::kThin, count_of(thin)};
  if (!bins.empty()) reduction = {dataprep::Reduction::kBins, count_of(bins)};
  if ((!thin.empty() || !bins.empty()) && reduction.n == 0) {
    const std::string given = thin.empty() ? "--bins " + bins : "--thin " + thin;
    return usage_error(given + ": a number of points from 1 to " + std::to_string(kMostPoints));
  }
  if (decimal_comma) o.mark = dataprep::Mark::kComma;
  if (decimal_point) o.mark = dataprep::Mark::kPoint;
  if (header) o.header = true;
  if (no_header) o.header = false;
  o.x = x;
  o.y = y;
  o.skip_bad = skip_bad;
  if (!offset.empty()) {
    double v;
    if (dataprep::parse_number(offset, dataprep::Mark::kPoint, &v) != dataprep::Parsed::kOk) {
      return usage_error("--x-offset " + offset + ": not a number");
    }
    o.x_offset = v;
  }
  // Before anything is read or typed: the output must be free.
  const std::string problem =
      dataprep::output_problem(output, force ? dataprep::Replace::kYes : dataprep::Replace::kNo);
  if (!problem.empty()) {
    say(problem);
    return kBadData;
  }

  if (file.empty() && ::isatty(0)) {
    std::cout << "Type the points, x and y on each line; an empty line ends.\n";
    const auto points =
        dataprep::enter_points(std::cin, std::cout, o.mark.value_or(dataprep::Mark::kPoint));
    if (points.empty()) {
      say("no points; nothing written");
      return kBadData;
    }
    return write_points(points, output, force, "", false, reduction);
  }

  const std::string name = file.empty() || file == "-" ? kStdinName : file;
  std::string text, error;
  if (!read_all(file.empty() ? "-" : file, name, &text, &error)) {
    say(error);
    return kBadData;
  }
  dataprep::Conversion c;
  dataprep::Error err;
  if (!dataprep::convert(text, name, o, &c, &err)) {
    put(std::cerr, err.message);
    return err.status;
  }
  if (c.skipped > 0) {
    std::string lines;
    for (int l : c.skipped_lines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
    if (static_cast<size_t>(c.skipped) > c.skipped_lines.size()) lines += ", ...";
    say("skipped " + std::to_string(c.skipped) + (c.skipped == 1 ? " row" : " rows") + " (line" +
        (c.skipped == 1 ? " " : "s ") + lines + "); the first: " + c.first_skipped);
  }
  return write_points(std::move(c.points), output, force,
                      " (x: " + c.x_column + ", y: " + c.y_column + ")", o.x_offset.has_value(),
                      reduction);
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    say("out of memory; nothing written");
    return kBadData;
  }
}
