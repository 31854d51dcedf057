// SPDX-License-Identifier: MIT
#include "dataprep/convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "dataprep/quoted.h"
#include "dataprep/table.h"
#include "trendln/storage.h"

namespace dataprep {
namespace {

bool all_empty(const Row& row) {
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [](const std::string& c) { return c.empty(); });
}

bool any_number(const Row& row, Mark mark) {
  return std::any_of(row.cells.begin(), row.cells.end(),
                     [&](const std::string& c) { return is_number(c, mark); });
}

bool all_missing(const Row& row) {
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [](const std::string& c) { return is_missing(c); });
}

// Told after the message of a missing value when the row stops the conversion.
constexpr const char* kMissingHint = " (--skip-bad leaves out the rows that have one)";

// What a cell holds.
enum class Cell { kNumber, kBad, kMissing };

bool same_name(std::string_view a, std::string_view b, bool any_case) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (any_case ? std::tolower(ca) != std::tolower(cb) : ca != cb) return false;
  }
  return true;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every message that names a place in the table is made here.
std::string at_line(const std::string& name, int line, const std::string& text) {
  return name + ":" + std::to_string(line) + ": " + text;
}

class Converter {
 public:
  Converter(const std::string& name, const Options& o) : name_(name), o_(o) {}

  bool run(std::string_view text, Conversion* out, Error* err) {
    std::vector<Comment> comments;
    const std::string uncommented = strip_comments(strip_bom(text), o_.comment, &comments);
    text = uncommented;
    const char delimiter =
        o_.delimiter != 0 ? o_.delimiter : detect_delimiter(text, o_.mark == Mark::kComma);
    mark_ = o_.mark.value_or(delimiter == ';' ? Mark::kComma : Mark::kPoint);
    std::vector<Row> rows;
    int line = 0;
    std::string why;
    if (!read_table(text, delimiter, &rows, &line, &why))
      return fail(err, at_line(name_, line, why));
    rows.erase(std::remove_if(rows.begin(), rows.end(), all_empty), rows.end());

    if (!rows.empty() &&
        o_.header.value_or(!any_number(rows.front(), mark_) && !all_missing(rows.front()))) {
      header_ = rows.front().cells;
      rows.erase(rows.begin());
    } else if (!rows.empty() && o_.header.value_or(true)) {
      header_ = comment_header(comments, rows.front(), delimiter);
    }
    if (!choose_columns(rows, err)) return false;
    out->x_column = column_name(x_);
    out->y_column = column_name(y_);

    for (const Row& row : rows) {
      Point p;
      std::string bad;
      Cell got = cell(row, x_, &p.x, &bad);
      if (got == Cell::kNumber) got = cell(row, y_, &p.y, &bad);
      if (got != Cell::kNumber) {
        if (!o_.skip_bad) return fail(err, got == Cell::kMissing ? bad + kMissingHint : bad);
        if (out->skipped == 0) out->first_skipped = bad;
        if (out->skipped_lines.size() < kSkippedShown) out->skipped_lines.push_back(row.line);
        ++out->skipped;
        continue;
      }
      if (o_.x_offset) {
        p.x -= *o_.x_offset;
        if (std::isinf(p.x)) {
          return fail(
              err, at_line(name_, row.line, column_name(x_) + " less the offset is out of range"));
        }
      }
      out->points.push_back(p);
    }
    if (out->points.empty()) {
      std::string why_none = name_ + ": no points";
      if (out->skipped > 0) {
        why_none += " (" + std::to_string(out->skipped) +
                    (out->skipped == 1 ? " row skipped)" : " rows skipped)");
      }
      return fail(err, why_none);
    }
    return true;
  }

 private:
  static bool fail(Error* err, std::string message, int status = kBadData) {
    err->status = status;
    err->message = std::move(message);
    return false;
  }

  std::string column_name(size_t c) const {
    if (c < header_.size() && !header_[c].empty()) return "column " + quoted(header_[c]);
    return "column " + std::to_string(c + 1);
  }

  // The column that a --x or --y names, as an index; false with the error.
  bool named_column(const std::string& spec, const char* option, size_t width, size_t* c,
                    Error* err) const {
    for (bool any_case : {false, true}) {
      for (size_t i = 0; i < header_.size(); ++i) {
        if (same_name(header_[i], spec, any_case)) {
          *c = i;
          return true;
        }
      }
    }
    if (all_digits(spec) && spec.size() < 10 && std::stoul(spec) >= 1) {
      *c = std::stoul(spec) - 1;
      if (*c < width) return true;
      return fail(err,
                  name_ + ": " + option + " " + spec + ": the rows have at most " +
                      std::to_string(width) + " columns",
                  kBadUsage);
    }
    if (header_.empty()) {
      return fail(err,
                  name_ + ": " + option + " " + quoted(spec) +
                      ": the table has no header row; give a column number",
                  kBadUsage);
    }
    std::string names;
    for (const std::string& h : header_) names += (names.empty() ? "" : ", ") + quoted(h);
    return fail(
        err,
        name_ + ": " + option + " " + quoted(spec) + ": no such column; the header has " + names,
        kBadUsage);
  }

  bool choose_columns(const std::vector<Row>& rows, Error* err) {
    size_t width = header_.size();
    for (const Row& r : rows) width = std::max(width, r.cells.size());
    const bool has_x = !o_.x.empty(), has_y = !o_.y.empty();
    if (has_x && !named_column(o_.x, "--x", width, &x_, err)) return false;
    if (has_y && !named_column(o_.y, "--y", width, &y_, err)) return false;
    if (has_x && has_y) return true;

    // The columns that hold numbers in most of the first rows, in order.
    std::vector<int> numbers(width, 0);
    const size_t looked = std::min(rows.size(), static_cast<size_t>(kSniffRows));
    for (size_t r = 0; r < looked; ++r) {
      for (size_t c = 0; c < rows[r].cells.size(); ++c) {
        if (is_number(rows[r].cells[c], mark_)) ++numbers[c];
      }
    }
    std::vector<size_t> numeric;
    for (size_t c = 0; c < width; ++c) {
      const bool taken = (has_x && c == x_) || (has_y && c == y_);
      // A table of two columns is x and y, even when a typo stands in the few
      // rows looked at.
      const bool most = 2 * static_cast<size_t>(numbers[c]) >= looked && numbers[c] > 0;
      if (!taken && (most || width == 2)) numeric.push_back(c);
    }
    const size_t need = has_x || has_y ? 1 : 2;
    if (numeric.size() < need) {
      if (rows.empty()) return fail(err, name_ + ": no points");
      // Cells that still hold a separator: the delimiter was not the one
      // the table uses (ragged rows hide it from the detection).
      if (o_.delimiter == 0) {
        for (const char d : {'\t', ';', ','}) {
          if (d == ',' && mark_ == Mark::kComma) continue;
          size_t holding = 0;
          for (size_t r = 0; r < looked; ++r) {
            for (const std::string& cell : rows[r].cells)
              holding += cell.find(d) != std::string::npos ? 1 : 0;
          }
          if (2 * holding >= looked && holding > 0) {
            const std::string named = d == '\t' ? "tab" : std::string(1, d);
            return fail(err, name_ + ": fewer than two columns of numbers: the cells were split " +
                                 "at blanks, but most rows hold a " +
                                 (d == '\t' ? std::string("tab") : quoted(std::string(1, d))) +
                                 " (its rows differ in length, so it was not taken for the " +
                                 "delimiter); --delimiter " + named + " splits at it");
          }
        }
      }
      return fail(err, name_ + ": fewer than two columns of numbers; choose them with --x and --y");
    }
    if (!has_x) x_ = numeric[0];
    if (!has_y) y_ = numeric[has_x ? 0 : 1];
    return true;
  }

  // The names of a header in one of the comments before the first row: the
  // last one that splits into as many names as the row has cells, at least
  // two, none of them a number or a missing value; none when there is none.
  std::vector<std::string> comment_header(const std::vector<Comment>& comments, const Row& first,
                                          char delimiter) const {
    for (auto c = comments.rbegin(); c != comments.rend(); ++c) {
      if (c->line >= first.line) continue;
      std::vector<Row> split;
      int line = 0;
      std::string why;
      if (!read_table(c->text, delimiter, &split, &line, &why) || split.size() != 1) continue;
      const Row& names = split.front();
      const bool all_names = std::none_of(
          names.cells.begin(), names.cells.end(),
          [&](const std::string& n) { return n.empty() || is_number(n, mark_) || is_missing(n); });
      if (names.cells.size() >= 2 && names.cells.size() == first.cells.size() && all_names) {
        return names.cells;
      }
    }
    return {};
  }

  // The number in column c of the row, or what is wrong with the message of it.
  Cell cell(const Row& row, size_t c, double* v, std::string* bad) const {
    const std::string col = column_name(c);
    if (c >= row.cells.size()) {
      *bad =
          at_line(name_, row.line,
                  col + " is missing (the row has " + std::to_string(row.cells.size()) + " cells)");
      return Cell::kBad;
    }
    const std::string& text = row.cells[c];
    if (text.empty()) {
      *bad = at_line(name_, row.line, col + " is empty, a missing value");
      return Cell::kMissing;
    }
    if (is_missing(text)) {
      *bad = at_line(name_, row.line, col + ": " + quoted(text) + " is a missing value");
      return Cell::kMissing;
    }
    switch (parse_number(text, mark_, v)) {
      case Parsed::kOk:
        return Cell::kNumber;
      case Parsed::kOutOfRange:
        *bad = at_line(
            name_, row.line,
            col + ": " + quoted(text) +
                " is out of range (a double holds 0 and magnitudes from 4.9e-324 to 1.8e+308)");
        return Cell::kBad;
      case Parsed::kNotNumber:
        break;
    }
    std::string why = col + ": " + quoted(text) + " is not a number";
    if (mark_ == Mark::kComma && is_number(text, Mark::kPoint)) {
      why += " (the decimal mark here is a comma; --decimal-point reads a point)";
    } else if (mark_ == Mark::kPoint && is_number(text, Mark::kComma)) {
      why += " (with --decimal-comma it is one)";
    }
    *bad = at_line(name_, row.line, why);
    return Cell::kBad;
  }

  const std::string& name_;
  const Options& o_;
  Mark mark_ = Mark::kPoint;
  std::vector<std::string> header_;
  size_t x_ = 0, y_ = 0;
};

// A round value near the midpoint of [lo, hi]: the midpoint rounded to a power
// of ten no larger than a quarter of the spread.
double round_midpoint(double lo, double hi) {
  const double mid = lo / 2 + hi / 2;
  const double exponent = std::floor(std::log10((hi - lo) / 4));
  // Dividing by an exact power of ten keeps the decimal digits of the result.
  if (exponent < 0) {
    const double scale = std::pow(10.0, -exponent);
    return std::round(mid * scale) / scale;
  }
  const double step = std::pow(10.0, exponent);
  return std::round(mid / step) * step;
}

}  // namespace

bool convert(std::string_view text, const std::string& name, const Options& options,
             Conversion* out, Error* err) {
  *out = Conversion{};
  return Converter(name, options).run(text, out, err);
}

std::string points_text(const std::vector<Point>& points) {
  std::string s;
  for (const Point& p : points) s += format_number(p.x) + " " + format_number(p.y) + "\n";
  return s;
}

std::vector<std::string> advice(const std::vector<Point>& points, bool offset_given) {
  std::vector<std::string> a;
  if (points.size() > static_cast<size_t>(trendln::kMaxPoints)) {
    const std::string most = std::to_string(trendln::kMaxPoints);
    a.push_back(std::to_string(points.size()) + " points: trendln uses the first " + most +
                "; --thin " + most + " or --bins " + most + " brings them down to " + most);
  }
  if (offset_given || points.empty()) return a;
  auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                      [](const Point& p, const Point& q) { return p.x < q.x; });
  const double spread = hi->x - lo->x;
  if (spread > 0 && std::isfinite(spread) &&
      std::fabs(lo->x / 2 + hi->x / 2) > kFarFromZero * spread) {
    a.push_back("x runs from " + format_number(lo->x) + " to " + format_number(hi->x) +
                ": fits of order 3 and above are better with --x-offset " +
                format_number(round_midpoint(lo->x, hi->x)));
  }
  return a;
}

}  // namespace dataprep
