// SPDX-License-Identifier: MIT
// From a table to the points of a point file.
//
// convert reads the table (table.h), takes the x and y columns, and gives the
// points, or the first bad row as an error naming file, line and column:
//   data.csv:14: column "co2": "33l.2" is not a number
//   data.csv:15: column "co2" is empty, a missing value (--skip-bad leaves
//                out the rows that have one)
// The first row is a header when none of its cells is a number (or as
// Options::header says); its names can choose the columns. By default x and y
// are the first two columns that hold numbers in at least half of the first
// rows (or the two columns of a table that has only two). The
// decimal mark is a comma when the delimiter is a semicolon, else a point,
// unless Options::mark says. Rows whose cells are all empty are no data.
// Comments (comments.h) are no data either; when the table has no header row
// of its own, the last comment line before the first row that holds as many
// names as that row has cells (none of them a number) is its header:
//   "# time speed\n0 1480\n" -> column "time", column "speed"
// A missing value (empty, NA, NaN, null: number.h) gets the hint of skip_bad:
//   data.csv:15: column "co2": "NA" is a missing value (--skip-bad leaves
//                out the rows that have one)
// With skip_bad a bad row is counted and left out instead.
//
// TableConverter does the same with the table given a block at a time,
// handing each point on as its row is read. It holds the first lines (the
// delimiter) and rows (the header and the columns) until they decide, and
// then no more than the line being read. An error in the table's syntax
// anywhere comes before a bad row, as with the whole table: after a bad row
// the rest is still read for it.
#ifndef DATAPREP_CONVERT_H_
#define DATAPREP_CONVERT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataprep/comments.h"
#include "dataprep/number.h"

namespace dataprep {

// The exit statuses of the program.
enum Status { kOk = 0, kBadData = 1, kBadUsage = 2 };

// How many data rows decide which columns hold numbers.
constexpr int kSniffRows = 20;
// How many line numbers of skipped rows are named.
constexpr size_t kSkippedShown = 5;
// x values whose midpoint lies further from 0 than this many times their
// spread get the hint of an offset: the powers of such x differ little from
// each other, and the fit of a higher order loses its digits to that.
constexpr double kFarFromZero = 5;

struct Options {
  char delimiter = 0;          // 0: detected
  std::optional<Mark> mark;    // none: a comma after a semicolon delimiter
  std::optional<bool> header;  // none: detected
  std::string x, y;            // a header name or a column number from 1; "": chosen
  bool skip_bad = false;
  std::optional<double> x_offset;
  char comment = kDefaultComment;  // 0: no comments
};

struct Conversion {
  std::vector<Point> points;       // convert's; TableConverter hands them on instead
  size_t count = 0;                // of the points
  size_t width = 0;                // the most cells of a row (TableConverter)
  std::string x_column, y_column;  // as messages name them: column "year", column 1
  int skipped = 0;
  std::vector<int> skipped_lines;  // the first kSkippedShown
  std::string first_skipped;       // the error of the first row skipped
};

struct Error {
  int status = kBadData;
  std::string message;
};

// True and *out, or false and *err. `name` is the file's name for messages.
bool convert(std::string_view text, const std::string& name, const Options& options,
             Conversion* out, Error* err);

class PointSink {
 public:
  virtual ~PointSink() = default;
  virtual void point(const Point& p) = 0;
  // The same with the texts that format_number gives for x and y, where
  // their cells hold them (written_shortest); an empty one where not.
  virtual void written_point(const Point& p, std::string_view /*x*/, std::string_view /*y*/) {
    point(p);
  }
};

class TableConverter {
 public:
  enum class Result {
    kDone,    // *out holds all but the points, which went to the sink
    kFailed,  // *err holds why; points given to the sink are to be dropped
    // The columns depend on how many cells the widest row has, which
    // out->width now holds: convert again, that width given.
    kNeedsWidth,
  };
  // `width`: the most cells of a row when an earlier pass found it, else 0.
  TableConverter(const std::string& name, const Options& options, PointSink* sink,
                 size_t width = 0);
  ~TableConverter();
  TableConverter(const TableConverter&) = delete;
  TableConverter& operator=(const TableConverter&) = delete;

  void feed(std::string_view bytes);
  Result finish(Conversion* out, Error* err);

 private:
  class Impl;
  Impl* impl_;
};

// The point file's text: one point per line, x and y by format_number.
//   {{1960, 316.9}, {1961, 317.6}} -> "1960 316.9\n1961 317.6\n"
std::string points_text(const std::vector<Point>& points);

// What a user should hear about points that convert well: more than trendln
// takes (and how to bring them down to that), and x far from 0 for its spread
// (with a rounded midpoint to subtract):
//   1001 points -> "1001 points: trendln uses the first 1000; --thin 1000 or
//                   --bins 1000 brings them down to 1000"
//   x 1960..2020 -> "x runs from 1960 to 2020: fits of order 3 and above are
//                    better with --x-offset 1990"
// `offset_given` leaves out the hint.
std::vector<std::string> advice(const std::vector<Point>& points, bool offset_given);

// The same from the count and the range of x of the points.
struct PointRange {
  size_t count = 0;
  double lo = 0, hi = 0;  // the least and the greatest x
  void add(const Point& p) {
    lo = count == 0 || p.x < lo ? p.x : lo;
    hi = count == 0 || p.x >= hi ? p.x : hi;  // the last of equal ones, as minmax_element
    ++count;
  }
};
std::vector<std::string> advice(const PointRange& points, bool offset_given);

}  // namespace dataprep

#endif  // DATAPREP_CONVERT_H_
