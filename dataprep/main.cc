// SPDX-License-Identifier: MIT
// dataprep: makes trendln's point file TRENDLN.INP from a table, or from
// points typed at the keyboard, and checks a point file as trendln reads it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "dataprep/check.h"
#include "dataprep/convert.h"
#include "dataprep/entry.h"
#include "dataprep/output.h"
#include "dataprep/reduce.h"
#include "dataprep/table.h"
#include "textio/files.h"
#include "trendln/command_line.h"
#include "trendln/pointfile.h"
#include "trendln_version.h"

namespace {

using dataprep::kBadData;
using dataprep::kBadUsage;
using dataprep::kOk;

// Reads the command line and goes one of three ways: check a point file, take points typed at a
// terminal, or convert a table. The last two end in write_points, which writes the file and
// reports. Results go to the standard output, complaints and advice to the standard error. Each
// helper that ends a run returns the exit status, which main passes on. The options are settled
// and the output name is tested before any input is taken.
constexpr const char* kStdinName = "stdin";

// Every message goes out here, its control characters (from a file's cells or
// the command line) shown as \xNN so that they cannot act on the terminal.
void put(std::ostream& out, const std::string& text) {
  out << trendln::shown_argument(text) << "\n";
}
void say(const std::string& text) { put(std::cerr, "dataprep: " + text); }

// Returns the status so that main can print and leave in one statement.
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
  // A shell passes '\t' on as two characters, a backslash and a t, so that spelling is taken as
  // well as a real tab.
  if (s == "tab" || s == "\\t" || s == "\t") {
    *d = '\t';
  } else if (s == "space" || s == "blank" || s == " ") {
    *d = dataprep::kBlank;
  } else if (s.size() == 1 && s != "\"" && s != "\n" && s != "\r") {
    *d = s[0];
  } else {
    // *d keeps its old value. Refused are the quote and the line ends, which the table format
    // needs for itself, and anything longer than one byte, such as a non-ASCII character in UTF-8.
    return false;
  }
  return true;
}

// The table is read a block at a time.
constexpr size_t kBlockBytes = 1 << 20;

// The table, to be read once or more (a first pass may count its points or
// find its widest row). A pipe or a terminal is kept in a temporary file as
// it is read the first time, or in memory where no such file can be made.
class Input {
 public:
  ~Input() {
    if (fd_ > 0) ::close(fd_);
    if (spool_ >= 0) ::close(spool_);
  }
  bool open(const std::string& path, std::string* error) {
    path_ = path;
    fd_ = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = path + ": cannot open: " + std::strerror(errno);
      return false;
    }
    struct stat st;
    again_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(fd_, 0, SEEK_CUR) == 0;
    if (!again_) spool_ = make_spool();
    return true;
  }
  // The next bytes into buf, 0 at the end; false with *error.
  bool read(char* buf, size_t size, size_t* got, std::string* error) {
    *got = 0;
    if (replay_ && spool_ < 0) {
      *got = std::min(size, kept_.size() - kept_at_);
      std::memcpy(buf, kept_.data() + kept_at_, *got);
      kept_at_ += *got;
      return true;
    }
    const int fd = replay_ ? spool_ : fd_;
    ssize_t n;
    while ((n = ::read(fd, buf, size)) < 0 && errno == EINTR) {
    }
    if (n < 0) {
      *error = path_ + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    *got = static_cast<size_t>(n);
    if (!again_ && !replay_) keep(buf, *got);
    return true;
  }
  // Back to the start, for another pass.
  bool rewind(std::string* error) {
    if (again_) {
      if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
      *error = path_ + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    replay_ = true;
    kept_at_ = 0;
    if (spool_ >= 0 && ::lseek(spool_, 0, SEEK_SET) != 0) {
      *error = path_ + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    return true;
  }

 private:
  static int make_spool() {
    const char* dir = std::getenv("TMPDIR");
    for (const char* d : {dir, "/tmp"}) {
      if (d == nullptr || *d == '\0') continue;
      const int fd = ::open(d, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd >= 0) return fd;
    }
    return -1;
  }
  void keep(const char* buf, size_t n) {
    if (spool_ >= 0) {
      int err = 0;
      if (textio::write_all(spool_, std::string_view(buf, n), &err)) return;
      // The temporary file is full: what it holds goes to memory, and the rest.
      const off_t size = ::lseek(spool_, 0, SEEK_CUR);
      kept_.resize(size > 0 ? static_cast<size_t>(size) : 0);
      const ssize_t back = ::pread(spool_, kept_.data(), kept_.size(), 0);
      kept_.resize(back > 0 ? static_cast<size_t>(back) : 0);
      ::close(spool_);
      spool_ = -1;
    }
    kept_.append(buf, n);
  }

  std::string path_;
  int fd_ = -1;
  bool again_ = false;  // a regular file, read again from its start
  int spool_ = -1;      // the temporary file that keeps what was read
  std::string kept_;    // or memory, when there is none
  size_t kept_at_ = 0;
  bool replay_ = false;  // reading again what was kept
};

// No line may be longer than kMaxLineBytes: a file without line ends (a
// device, a file of NUL bytes) is refused, before any row of it, as not the
// table meant.
class LineLimit {
 public:
  explicit LineLimit(const std::string& name) : name_(name) {}
  // False with *error at the first line too long.
  bool take(std::string_view bytes, std::string* error) {
    for (size_t at = 0; at < bytes.size();) {
      const auto* lf =
          static_cast<const char*>(std::memchr(bytes.data() + at, '\n', bytes.size() - at));
      const size_t end = lf == nullptr ? bytes.size() : static_cast<size_t>(lf - bytes.data());
      // A CR ends a line as well; it need be looked for only in a long piece.
      if (line_bytes_ + (end - at) > dataprep::kMaxLineBytes) {
        for (size_t i = at; i < end; ++i) {
          if (bytes[i] == '\r') {
            line_bytes_ = 0;
          } else if (++line_bytes_ > dataprep::kMaxLineBytes) {
            *error = name_ + ":" + std::to_string(line_) + ": a line longer than " +
                     std::to_string(dataprep::kMaxLineBytes) +
                     " bytes; dataprep reads tables whose lines " +
                     "are shorter (is this the table meant?)";
            return false;
          }
        }
      } else {
        // Only the bytes after the piece's last CR are of the line that goes on.
        const void* cr = memrchr(bytes.data() + at, '\r', end - at);
        line_bytes_ =
            cr == nullptr
                ? line_bytes_ + (end - at)
                : static_cast<size_t>(bytes.data() + end - static_cast<const char*>(cr) - 1);
      }
      if (lf == nullptr) break;
      ++line_;
      line_bytes_ = 0;
      at = end + 1;
    }
    return true;
  }

 private:
  const std::string& name_;
  size_t line_bytes_ = 0;  // of the line read last, so far
  long line_ = 1;
};

// One message for each note, each with the program's name in front.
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

// The points as the point file holds them, handed on in large pieces.
class PointWriter : public dataprep::PointSink {
 public:
  explicit PointWriter(dataprep::OutputFile* out) : out_(out) {}
  ~PointWriter() override { flush(); }
  PointWriter(const PointWriter&) = delete;
  PointWriter& operator=(const PointWriter&) = delete;
  void point(const dataprep::Point& p) override { written_point(p, {}, {}); }
  // A number's text, where the cell holds it as format_number writes it, is
  // copied.
  void written_point(const dataprep::Point& p, std::string_view x, std::string_view y) override {
    if (used_ + kMostLine > buf_.size()) flush();
    char* at = buf_.data() + used_;
    at = number(at, p.x, x);
    *at++ = ' ';
    at = number(at, p.y, y);
    *at++ = '\n';
    used_ = static_cast<size_t>(at - buf_.data());
    range.add(p);
  }
  void flush() {
    out_->write(std::string_view(buf_.data(), used_));
    used_ = 0;
  }
  dataprep::PointRange range;

 private:
  // Two numbers of at most 24 characters (a text copied is shorter).
  static constexpr size_t kMostLine = 64;
  char* number(char* at, double v, std::string_view written) {
    if (!written.empty()) {
      std::memcpy(at, written.data(), written.size());
      return at + written.size();
    }
    return std::to_chars(at, buf_.data() + buf_.size(), v).ptr;
  }
  dataprep::OutputFile* out_;
  std::array<char, 1 << 16> buf_{};
  size_t used_ = 0;
};

// Points counted, for a pass that only finds how many there are.
class PointCount : public dataprep::PointSink {
 public:
  void point(const dataprep::Point&) override {}
};

// The points brought down to n on their way to the writer.
class ReducedSink : public dataprep::PointSink {
 public:
  ReducedSink(const Reduce& r, size_t count, dataprep::PointSink* to)
      : reducer_(r.how, r.n, count, [to](const dataprep::Point& p) { to->point(p); }) {}
  void point(const dataprep::Point& p) override { reducer_.add(p); }

 private:
  dataprep::Reducer reducer_;
};

// One pass over the table: true, or false with the status of the message
// told.
bool pass(Input& in, const std::string& name, const dataprep::Options& o, bool first,
          dataprep::PointSink* sink, size_t* width, dataprep::TableConverter::Result* result,
          dataprep::Conversion* c, int* status) {
  dataprep::TableConverter converter(name, o, sink, *width);
  LineLimit limit(name);
  std::vector<char> block(kBlockBytes);
  std::string error;
  for (;;) {
    size_t got = 0;
    if (!in.read(block.data(), block.size(), &got, &error)) {
      say(error);
      *status = kBadData;
      return false;
    }
    if (got == 0) break;
    const std::string_view bytes(block.data(), got);
    if (first && !limit.take(bytes, &error)) {
      say(error);
      *status = kBadData;
      return false;
    }
    converter.feed(bytes);
  }
  dataprep::Error err;
  *result = converter.finish(c, &err);
  if (*result == dataprep::TableConverter::Result::kFailed) {
    put(std::cerr, err.message);
    *status = err.status;
    return false;
  }
  if (*result == dataprep::TableConverter::Result::kNeedsWidth) *width = c->width;
  return true;
}

// The table to the point file, a block at a time. A pass that only counts
// the points comes first when they are to be reduced (the reduction must
// know their count) or written to a device or stream (where nothing may go
// before the whole table is known to convert).
int convert_table(const std::string& path, const std::string& name, const dataprep::Options& o,
                  const std::string& output, bool force, const Reduce& reduction) {
  Input in;
  std::string error;
  if (!in.open(path, &error)) {
    say(error);
    return kBadData;
  }
  const auto replace = force ? dataprep::Replace::kYes : dataprep::Replace::kNo;
  struct stat st;
  const bool direct =
      dataprep::names_standard_output(output) || output == "/dev/stderr" || output == "/dev/fd/2" ||
      output == "/proc/self/fd/2" ||
      (::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
  bool counted = !(reduction.n > 0 || direct);
  bool first = true;
  size_t width = 0;
  dataprep::Conversion c;
  using Result = dataprep::TableConverter::Result;
  Result result = Result::kDone;
  int status = kOk;
  while (!counted) {
    PointCount count;
    if (!pass(in, name, o, first, &count, &width, &result, &c, &status)) return status;
    first = false;
    if (!in.rewind(&error)) {
      say(error);
      return kBadData;
    }
    counted = result == Result::kDone;
  }
  // What went to the standard output before (a prompt) comes before the points.
  auto report_skipped = [&] {
    if (c.skipped == 0) return;
    std::string lines;
    for (int l : c.skipped_lines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
    if (static_cast<size_t>(c.skipped) > c.skipped_lines.size()) lines += ", ...";
    say("skipped " + std::to_string(c.skipped) + (c.skipped == 1 ? " row" : " rows") + " (line" +
        (c.skipped == 1 ? " " : "s ") + lines + "); the first: " + c.first_skipped);
  };
  const bool reported = !first;
  if (reported) {
    report_skipped();
    if (reduction.n > 0)
      put(std::cout, dataprep::reduction_text(c.count, reduction.how, reduction.n));
    std::cout.flush();
  }
  const size_t count = c.count;
  for (;;) {
    dataprep::OutputFile file(output, replace);
    PointWriter writer(&file);
    std::unique_ptr<ReducedSink> reduced;
    if (reduction.n > 0) reduced = std::make_unique<ReducedSink>(reduction, count, &writer);
    dataprep::PointSink* sink =
        reduced ? static_cast<dataprep::PointSink*>(reduced.get()) : &writer;
    if (!pass(in, name, o, first, sink, &width, &result, &c, &status)) return status;
    first = false;
    if (result == Result::kNeedsWidth) {
      if (!in.rewind(&error)) {
        say(error);
        return kBadData;
      }
      continue;
    }
    writer.flush();
    if (!reported) {
      report_skipped();
      std::cout.flush();
    }
    if (!file.commit(&error)) {
      say(error + "; nothing written");
      return kBadData;
    }
    tell(dataprep::advice(writer.range, o.x_offset.has_value()));
    // The points alone go to a standard output that is the point file.
    put(dataprep::names_standard_output(output) ? std::cerr : std::cout,
        "wrote " + std::to_string(writer.range.count) + " points to " + output +
            " (x: " + c.x_column + ", y: " + c.y_column + ")");
    return kOk;
  }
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
  dataprep::PointRange range;
  range.count = c.count;
  tell(dataprep::advice(range, true));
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
  return convert_table(file.empty() ? "-" : file, name, o, output, force, reduction);
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    say("out of memory; nothing written");
    return kBadData;
  }
}
