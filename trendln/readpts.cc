// SPDX-License-Identifier: MIT
#include "trendln/readpts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/failure.h"
#include "textio/fields.h"
#include "textio/files.h"
#include "textio/guard.h"
#include "textio/notice.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/command_line.h"
#include "trendln/powsums.h"
#include "trendln/run.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using textio::Lit, textio::Skip;

const textio::Layout kHeading = {Skip{9}, Lit{"X"}, Skip{20}, Lit{"Y"}};
// A point's row is {Skip{9}, Exp{13, 7}, Skip{8}, Exp{13, 7}}, laid out here
// in place (each skip comes before a field, so its blanks are all written):
// composing it through a Layout costs as much again as reading the point.
constexpr size_t kPointSkip = 9, kPointGap = 8;
constexpr int kPointWidth = 13, kPointDigits = 7;
constexpr size_t kPointRow = kPointSkip + kPointWidth + kPointGap + kPointWidth;

std::string_view point_row(double x, double y) {
  static std::array<char, kPointRow> r;
  char* at = std::fill_n(r.data(), kPointSkip, ' ');
  at = textio::put_expfield(at, x, kPointWidth, kPointDigits);
  at = std::fill_n(at, kPointGap, ' ');
  textio::put_expfield(at, y, kPointWidth, kPointDigits);
  return {r.data(), r.size()};
}

[[noreturn]] void cannot_open(int status) {
  textio::Console& con = textio::console();
  con.list();
  con.list("ERROR OPENING FILE: TRENDLN.INP");
  con.list();
  con.list();
  if (status == textio::kFileNotFound) con.list("TRENDLN.INP DOESN'T EXIST!");
  con.list();
  textio::stop();
}

// The report file is the point file under another name (a link): its first
// record would cut the points. Refused before anything is written, so the
// file keeps every byte.
[[noreturn]] void refuse_point_file_as_report(textio::Where where = textio::Where::current()) {
  textio::fail_with_notice(
      textio::kAccessDenied, textio::Stmt::kOpen, kReportName,
      textio::prefixed(kReportName) + " is the point file " + kPointFile +
          " under another name (a link); the report would destroy the points, so nothing is "
          "written. Remove or rename " +
          kReportName + ".\r\n",
      where);
}

// A point read that fails ends the run with its report as it stands; after
// the report, a notice tells where in the file the value stood.
bool read_point_told(textio::FileSource& file, double& x, double& y,
                     textio::Where where = textio::Where::current()) {
  try {
    return read_point(file, x, y, nullptr, where);
  } catch (textio::Failure& f) {
    const textio::ValuePlace& v = file.rejected_value();
    if (f.kind() == textio::Failure::Kind::kFile && v.line != 0) {
      f.set_notice(textio::prefixed(kPointFile) + ":" + std::to_string(v.line) + ":" +
                   std::to_string(v.column + 1) + ": the value \"" + shown_argument(v.text) +
                   (v.size > v.text.size() ? "..." : "") +
                   "\" cannot be read; dataprep --check shows how trendln reads the file\r\n");
    }
    throw;
  }
}

void heading(textio::Destination& d) {
  d.list("THE INPUT DATA IS: ");
  d.list();
  d.laid(kHeading);
}

void limit_notice() {
  textio::Console& con = textio::console();
  con.list();
  con.list("THIS PROGRAM WAS WRITTEN TO ALLOW 1000 POINTS");
  con.list("TO BE FIT... YOUR DATA FILE IS LARGER.  IF");
  con.list("YOU NEED MORE THAN 1000, IT ISN'T A DIFFICULT");
  con.list("CHANGE.  ASK THE TRENDLN PROJECT FOR IT BY");
  con.list("AN ISSUE IN ITS ISSUE TRACKER, AS THE README");
  con.list("OF THE TRENDLN SOURCES TELLS.");
  con.list();
  con.list("I AM CONTINUING WITH THE FIRST 1000 POINTS");
  con.list("READ IN");
  con.list();
}

}  // namespace

void count_point() {
  Points& p = storage().points;
  p.n = textio::add(p.n, 1);
  store(p.ysum, Ext{p.ysum} + p.y(p.n));
}

void readpts() {
  Points& p = storage().points;
  textio::ReportFile& report = storage().report;
  textio::Console& con = textio::console();

  p.ysum = 0;
  con.list("OPENING FILE: TRENDLN.INP");
  int fd = -1;
  const int status = textio::open_for_reading(kPointFile, &fd);
  if (status != 0) cannot_open(status);
  textio::FileSource file(fd, kPointFile);
  if (report.is_file(fd)) refuse_point_file_as_report();

  heading(report);
  heading(con);

  p.n = 0;
  bool ended = false;
  for (int32_t i = 1; i <= kMaxPoints; ++i) {
    if (!read_point_told(file, p.x(i), p.y(i))) {
      // The end of the file ends the points; an x read alone is dropped.
      ended = true;
      break;
    }
    textio::echo(report, con, point_row(p.x(i), p.y(i)));
    count_point();
  }
  // A full point set: one more point is read into scratch and dropped, only to
  // learn whether the file holds more than the program takes.
  if (!ended) {
    double extra_x = 0, extra_y = 0;
    if (read_point_told(file, extra_x, extra_y)) {
      limit_notice();  // a point after the last one taken: the file holds more than fits
      tell_points_left_out(file, kMaxPoints + 1);
    }
  }
  file.close();

  powsums();

  report.list();
  report.list();
  report.list(kRule);
  report.list();
  report.list();
}

}  // namespace trendln
