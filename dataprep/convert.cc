// SPDX-License-Identifier: MIT
#include "dataprep/convert.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "dataprep/quoted.h"
#include "dataprep/table.h"
#include "trendln/storage.h"

namespace dataprep {
namespace {

using Cells = std::vector<std::string_view>;

bool all_empty(const Cells& cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return c.empty(); });
}

// The answer depends on the mark: "2,5" is a number under a decimal comma and not under a point,
// which can decide whether the first row is a header.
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
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char first.
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (any_case ? std::tolower(ca) != std::tolower(cb) : ca != cb) return false;
  }
  return true;
}

bool all_digits(std::string_view s) {
  // all_of is true for an empty range, hence the separate test.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every message that names a place in the table is made here.
std::string at_line(const std::string& name, int line, const std::string& text) {
  return name + ":" + std::to_string(line) + ": " + text;
}

// Which columns x and y are, or why none are.
struct Choice {
  bool ok = false;
  size_t x = 0, y = 0;
  Error error;
  bool operator==(const Choice& o) const {
    return ok == o.ok && x == o.x && y == o.y && error.status == o.error.status &&
           error.message == o.error.message;
  }
};

}  // namespace

class TableConverter::Impl : public RowSink {
 public:
  Impl(const std::string& name, const Options& o, PointSink* sink, size_t width)
      : name_(name), o_(o), sink_(sink), known_width_(width), comments_(o.comment) {}

  void feed(std::string_view bytes) {
    if (!table_error_.message.empty()) return;
    auto to_line = [this](std::string_view line) { on_line(line); };
    size_t at = lines_.finish_held(bytes, to_line);
    if (lines_.held() > 0) return;
    // Plain rows where they come, any other line whole; the rest waits for
    // its line end.
    while (at < bytes.size() && table_error_.message.empty()) {
      if (phase_ == Phase::kRows) at += plain_rows(bytes.substr(at));
      const size_t len = internal::known_line_length(bytes, at);
      if (len == 0) break;
      on_line(bytes.substr(at, len));
      at += len;
    }
    lines_.feed(bytes.substr(at), to_line);
  }

  Result finish(Conversion* out, Error* err) {
    if (table_error_.message.empty()) {
      lines_.finish([this](std::string_view line) { on_line(line); });
      if (!reader_) start_table();
      int line = 0;
      std::string why;
      if (table_error_.message.empty() && !reader_->finish(this, &line, &why))
        table_error_.message = at_line(name_, line, why);
    }
    if (!table_error_.message.empty()) {
      *err = table_error_;
      return Result::kFailed;
    }
    if (phase_ == Phase::kFront) decide(true);
    if (needs_width_) {
      out->width = width_;
      return Result::kNeedsWidth;
    }
    if (!error_.message.empty()) {
      *err = error_;
      return Result::kFailed;
    }
    if (c_.count == 0) {
      std::string why_none = name_ + ": no points";
      if (c_.skipped > 0) {
        why_none += " (" + std::to_string(c_.skipped) +
                    (c_.skipped == 1 ? " row skipped)" : " rows skipped)");
      }
      *err = Error{kBadData, why_none};
      return Result::kFailed;
    }
    c_.width = width_;
    *out = std::move(c_);
    return Result::kDone;
  }

  void row(int line, const Cells& cells) override {
    if (all_empty(cells)) return;
    width_ = std::max(width_, cells.size());
    switch (phase_) {
      case Phase::kFront:
        front_.push_back(Row{line, std::vector<std::string>(cells.begin(), cells.end())});
        if (front_.size() > static_cast<size_t>(kSniffRows)) decide(false);
        return;
      case Phase::kRows:
        convert_row(line, cells);
        return;
      case Phase::kDone:
        return;
    }
  }

 private:
  // kFront: the first rows are held until they decide the header and the
  // columns; kRows: rows become points; kDone: an error, or the columns wait
  // for the width, and the rest is read only for an error in its syntax.
  enum class Phase { kFront, kRows, kDone };

  void on_line(std::string_view line) {
    ++line_;
    if (line_ == 1) line = strip_bom(line);
    bool had = false;
    // Only a comment before the first row can name the columns.
    const bool keep = keep_comments_ && front_.empty();
    line = comments_.strip(line, keep ? &comment_ : nullptr, &had);
    if (had && keep) keep_comment(Comment{line_, comment_});
    if (reader_) {
      to_table(line);
      return;
    }
    hold(line);
    if (!only_blanks(line)) {
      sniffer_.add(line);
      if (sniffer_.looked() == kSniffLines) start_table();
    }
  }

  // A line before the delimiter is known, kept for the table. Of a line of
  // blanks with its line end only the count is kept: between rows it is no
  // row, and within a quoted cell its bytes matter only up to the length
  // that refuses the row.
  void hold(std::string_view line) {
    const bool ended = !line.empty() && (line.back() == '\n' || line.back() == '\r');
    if (ended && only_blanks(line) && (!quoted_ || quoted_bytes_ + line.size() > kMaxRowBytes)) {
      if (held_.empty() || held_.back().skipped == 0) held_.emplace_back();
      ++held_.back().skipped;
      held_.back().skipped_bytes += line.size();
      quoted_bytes_ += quoted_ ? line.size() : 0;
      return;
    }
    // Short lines share a piece, each long one has its own.
    if (held_.empty() || held_.back().skipped > 0 || held_.back().line.size() >= kHeldPiece)
      held_.emplace_back();
    held_.back().line.append(line);
    // A quote that the line leaves open goes on into the next line, as the
    // table reads it (or the table is in error from that line on).
    const bool opens = std::count(line.begin(), line.end(), '"') % 2 == 1;
    quoted_bytes_ = quoted_ ? quoted_bytes_ + line.size() : line.size();
    quoted_ = quoted_ != opens;
  }

  // Of the comments before the first row, only those that comment_header()
  // could take are kept: for each delimiter it may find and each number of
  // names, the last comment that splits into them. The last comment of all
  // is kept as well, as the first row may start on its line, which leaves it
  // out.
  // They are looked at only when they grow beyond kCommentBytes.
  void keep_comment(Comment c) {
    comment_bytes_ += sizeof(Comment) + c.text.size();
    comments_before_.push_back(std::move(c));
    if (comment_bytes_ <= kCommentBytes) return;
    for (size_t i = looked_comments_; i + 1 < comments_before_.size(); ++i) {
      const Comment& each = comments_before_[i];
      const std::string delimiters =
          o_.delimiter != 0 ? std::string(1, o_.delimiter) : std::string("\t;, ");
      for (const char d : delimiters) {
        const bool splits = each.text.find(d) != std::string::npos ||
                            (d == kBlank && each.text.find('\t') != std::string::npos);
        const size_t names = splits ? header_names(each.text, d) : 0;
        if (names > 0) header_line_[{d, names}] = each.line;
      }
    }
    std::vector<Comment> kept;
    comment_bytes_ = 0;
    for (size_t i = 0; i < comments_before_.size(); ++i) {
      const bool named = std::any_of(header_line_.begin(), header_line_.end(), [&](const auto& h) {
        return h.second == comments_before_[i].line;
      });
      if (named || i + 1 == comments_before_.size()) {
        comment_bytes_ += sizeof(Comment) + comments_before_[i].text.size();
        kept.push_back(std::move(comments_before_[i]));
      }
    }
    comments_before_ = std::move(kept);
    looked_comments_ = comments_before_.size() - 1;
  }

  // How many names the comment's text splits into, with delimiter d, as
  // comment_header() takes them; 0 when it is no header.
  size_t header_names(const std::string& text, char d) const {
    const Mark mark = o_.mark.value_or(d == ';' ? Mark::kComma : Mark::kPoint);
    std::vector<Row> split;
    int line = 0;
    std::string why;
    if (!read_table(text, d, &split, &line, &why) || split.size() != 1) return 0;
    const std::vector<std::string>& names = split.front().cells;
    const bool all_names = std::none_of(names.begin(), names.end(), [&](const std::string& n) {
      return n.empty() || is_number(n, mark) || is_missing(n);
    });
    return names.size() >= 2 && all_names ? names.size() : 0;
  }

  // What a byte is to plain_rows().
  enum Kind : unsigned char { kText, kDelimiter, kLineEnd, kOther };

  // The rows of the lines that start these bytes, as long as they are rows
  // of plain numbers: each line is looked at once, its x and y converted
  // where they stand. Any other line (a quote, the comment character, a
  // cell that is no number) goes the whole way through on_line(), which
  // does the same for such a line. Returns how many bytes were taken: up to
  // a line not yet ended, or where the rows stop being plain (a quoted cell
  // over lines, an error).
  size_t plain_rows(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    while (p < end && phase_ == Phase::kRows && reader_->between_rows() && !comments_.in_quotes()) {
      const char* cell = p;
      std::string_view x, y;
      bool have_x = false, have_y = false, plain = true;
      size_t k = 0;
      const char* q = p;
      auto take = [&] {
        if (k == x_) x = {cell, static_cast<size_t>(q - cell)}, have_x = true;
        if (k == y_) y = {cell, static_cast<size_t>(q - cell)}, have_y = true;
        ++k;
      };
      if (delimiter_ != kBlank) {
        for (;; ++q) {
          if (q == end) return static_cast<size_t>(p - begin);
          const Kind kind = kinds_[static_cast<unsigned char>(*q)];
          if (kind == kText) continue;
          if (kind == kLineEnd) break;
          if (kind == kOther) {
            plain = false;
            continue;
          }
          take();
          cell = q + 1;
        }
        take();
      } else {
        // Cells are the runs of bytes between blanks and tabs.
        bool in_cell = false;
        for (;; ++q) {
          if (q == end) return static_cast<size_t>(p - begin);
          const Kind kind = kinds_[static_cast<unsigned char>(*q)];
          if (kind == kLineEnd) break;
          if (kind != kDelimiter) {
            plain = plain && kind == kText;
            if (!in_cell) cell = q;
            in_cell = true;
            continue;
          }
          if (in_cell) take();
          in_cell = false;
        }
        if (in_cell) take();
      }
      const char* next = q + 1;
      if (*q == '\r') {
        if (next == end) return static_cast<size_t>(p - begin);  // an LF may follow
        if (*next == '\n') ++next;
      }
      Point pt;
      size_t x_written = 0, y_written = 0;
      if (plain && have_x && have_y && parse_number(x, mark_, &pt.x, &x_written) == Parsed::kOk &&
          parse_number(y, mark_, &pt.y, &y_written) == Parsed::kOk) {
        if (o_.x_offset) {
          pt.x -= *o_.x_offset;
          x_written = 0;
        }
        x = x.substr(0, x_written);
        y = y.substr(0, y_written);
        if (!std::isinf(pt.x)) {
          ++line_;
          reader_->skip_line();
          ++c_.count;
          sink_->written_point(pt, x, y);
          p = next;
          continue;
        }
      }
      on_line({p, static_cast<size_t>(next - p)});
      p = next;
    }
    return static_cast<size_t>(p - begin);
  }

  // The delimiter, from the lines held; then those lines go to the table.
  void start_table() {
    const char delimiter =
        o_.delimiter != 0 ? o_.delimiter : sniffer_.delimiter(o_.mark == Mark::kComma);
    delimiter_ = delimiter;
    mark_ = o_.mark.value_or(delimiter == ';' ? Mark::kComma : Mark::kPoint);
    reader_ = std::make_unique<TableReader>(delimiter);
    kinds_.fill(kText);
    kinds_[static_cast<unsigned char>(delimiter)] = kDelimiter;
    if (delimiter == kBlank) kinds_['\t'] = kDelimiter;
    kinds_['\n'] = kinds_['\r'] = kLineEnd;
    kinds_['"'] = kOther;
    if (o_.comment != 0) kinds_[static_cast<unsigned char>(o_.comment)] = kOther;
    // Each line is let go once the table has it, for the rows that it makes.
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& h : held) {
      if (h.skipped > 0) {
        if (table_error_.message.empty()) reader_->skip_lines(h.skipped, h.skipped_bytes);
        continue;
      }
      for (size_t at = 0, len; at < h.line.size(); at += len) {
        len = internal::line_length(h.line, at);
        to_table(std::string_view(h.line).substr(at, len));
      }
      std::string().swap(h.line);
    }
  }

  void to_table(std::string_view line) {
    int at = 0;
    std::string why;
    if (table_error_.message.empty() && !reader_->feed_line(line, this, &at, &why))
      table_error_.message = at_line(name_, at, why);
  }

  void fail(std::string message, int status = kBadData) {
    if (error_.message.empty()) error_ = Error{status, std::move(message)};
    phase_ = Phase::kDone;
  }

  // The header and the columns, from the rows held; `complete` when they
  // are all the table's rows.
  void decide(bool complete) {
    keep_comments_ = false;
    std::vector<Row> rows = std::move(front_);
    front_.clear();
    if (!rows.empty() &&
        o_.header.value_or(!any_number(rows.front(), mark_) && !all_missing(rows.front()))) {
      header_ = rows.front().cells;
      rows.erase(rows.begin());
    } else if (!rows.empty() && o_.header.value_or(true)) {
      header_ = comment_header(rows.front());
    }
    comments_before_.clear();
    header_line_.clear();
    size_t width = header_.size();
    for (const Row& r : rows) width = std::max(width, r.cells.size());
    if (known_width_ > 0) width = std::max(width, known_width_);
    const Choice choice = choose_columns(rows, width);
    if (!complete && known_width_ == 0 && depends_on_width(rows, width, choice)) {
      needs_width_ = true;
      phase_ = Phase::kDone;
      return;
    }
    if (!choice.ok) {
      fail(choice.error.message, choice.error.status);
      return;
    }
    x_ = choice.x;
    y_ = choice.y;
    x_name_ = column_name(x_);
    c_.x_column = x_name_;
    c_.y_column = column_name(y_);
    phase_ = Phase::kRows;
    Cells cells;
    for (const Row& r : rows) {
      if (phase_ != Phase::kRows) break;
      cells.assign(r.cells.begin(), r.cells.end());
      convert_row(r.line, cells);
    }
  }

  // Whether rows wider than the first ones would choose other columns: a
  // column number beyond them, or a table that may have two columns alone.
  bool depends_on_width(const std::vector<Row>& rows, size_t width, const Choice& choice) const {
    for (const std::string* spec : {&o_.x, &o_.y}) {
      const size_t i = named_index(*spec);
      if (i != std::string::npos && i >= width && !header_has(*spec)) return true;
    }
    for (size_t wider = width + 1; wider <= 3; ++wider) {
      if (!(choose_columns(rows, wider) == choice)) return true;
    }
    return false;
  }

  bool header_has(const std::string& spec) const {
    return std::any_of(header_.begin(), header_.end(),
                       [&](const std::string& h) { return same_name(h, spec, true); });
  }

  // A column number's index, or npos when `spec` is none.
  static size_t named_index(const std::string& spec) {
    if (all_digits(spec) && spec.size() < 10 && std::stoul(spec) >= 1) return std::stoul(spec) - 1;
    return std::string::npos;
  }

  // Takes an index from 0 and shows a number from 1. A column beyond the header, or with an empty
  // name, goes by its number.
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
    if (named_index(spec) != std::string::npos) {
      *c = named_index(spec);
      if (*c < width) return true;
      *err = Error{kBadUsage, name_ + ": " + option + " " + spec + ": the rows have at most " +
                                  std::to_string(width) + " columns"};
      return false;
    }
    if (header_.empty()) {
      *err = Error{kBadUsage, name_ + ": " + option + " " + quoted(spec) +
                                  ": the table has no header row; give a column number"};
      return false;
    }
    std::string names;
    for (const std::string& h : header_) names += (names.empty() ? "" : ", ") + quoted(h);
    *err = Error{kBadUsage, name_ + ": " + option + " " + quoted(spec) +
                                ": no such column; the header has " + names};
    return false;
  }

  Choice choose_columns(const std::vector<Row>& rows, size_t width) const {
    Choice ch;
    auto failed = [&](std::string message) {
      ch.error = Error{kBadData, std::move(message)};
      return ch;
    };
    const bool has_x = !o_.x.empty(), has_y = !o_.y.empty();
    if (has_x && !named_column(o_.x, "--x", width, &ch.x, &ch.error)) return ch;
    if (has_y && !named_column(o_.y, "--y", width, &ch.y, &ch.error)) return ch;
    if (has_x && has_y) {
      ch.ok = true;
      return ch;
    }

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
      const bool taken = (has_x && c == ch.x) || (has_y && c == ch.y);
      // A table of two columns is x and y, even when a typo stands in the few
      // rows looked at.
      const bool most = 2 * static_cast<size_t>(numbers[c]) >= looked && numbers[c] > 0;
      if (!taken && (most || width == 2)) numeric.push_back(c);
    }
    const size_t need = has_x || has_y ? 1 : 2;
    if (numeric.size() < need) {
      if (rows.empty()) return failed(name_ + ": no points");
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
            return failed(name_ + ": fewer than two columns of numbers: the cells were split " +
                          "at blanks, but most rows hold a " +
                          (d == '\t' ? std::string("tab") : quoted(std::string(1, d))) +
                          " (its rows differ in length, so it was not taken for the " +
                          "delimiter); --delimiter " + named + " splits at it");
          }
        }
      }
      return failed(name_ + ": fewer than two columns of numbers; choose them with --x and --y");
    }
    if (!has_x) ch.x = numeric[0];
    if (!has_y) ch.y = numeric[has_x ? 0 : 1];
    ch.ok = true;
    return ch;
  }

  // The names of a header in one of the comments before the first row: the
  // last one that splits into as many names as the row has cells, at least
  // two, none of them a number or a missing value; none when there is none.
  std::vector<std::string> comment_header(const Row& first) const {
    for (auto c = comments_before_.rbegin(); c != comments_before_.rend(); ++c) {
      if (c->line >= first.line) continue;
      std::vector<Row> split;
      int line = 0;
      std::string why;
      if (!read_table(c->text, delimiter_, &split, &line, &why) || split.size() != 1) continue;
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

  // A row that is not all empty.
  void convert_row(int line, const Cells& cells) {
    Point p;
    std::string bad;
    size_t x_written = 0, y_written = 0;
    Cell got = cell(line, cells, x_, &p.x, &x_written, &bad);
    if (got == Cell::kNumber) got = cell(line, cells, y_, &p.y, &y_written, &bad);
    if (got != Cell::kNumber) {
      if (!o_.skip_bad) {
        fail(got == Cell::kMissing ? bad + kMissingHint : bad);
        return;
      }
      if (c_.skipped == 0) c_.first_skipped = bad;
      if (c_.skipped_lines.size() < kSkippedShown) c_.skipped_lines.push_back(line);
      ++c_.skipped;
      return;
    }
    if (o_.x_offset) {
      p.x -= *o_.x_offset;
      if (std::isinf(p.x)) {
        fail(at_line(name_, line, x_name_ + " less the offset is out of range"));
        return;
      }
    }
    ++c_.count;
    sink_->written_point(p, o_.x_offset ? std::string_view() : cells[x_].substr(0, x_written),
                         cells[y_].substr(0, y_written));
  }

  // The number in column c of the row (and how much of the cell is its
  // text, written_shortest), or what is wrong with the message of it.
  Cell cell(int line, const Cells& cells, size_t c, double* v, size_t* written,
            std::string* bad) const {
    if (c >= cells.size()) {
      *bad = at_line(
          name_, line,
          column_name(c) + " is missing (the row has " + std::to_string(cells.size()) + " cells)");
      return Cell::kBad;
    }
    const std::string_view text = cells[c];
    // No number is empty or a missing value, so these are asked only of a
    // cell that is no number.
    const Parsed parsed = parse_number(text, mark_, v, written);
    if (parsed == Parsed::kOk) return Cell::kNumber;
    const std::string col = column_name(c);
    if (text.empty()) {
      *bad = at_line(name_, line, col + " is empty, a missing value");
      return Cell::kMissing;
    }
    if (is_missing(text)) {
      *bad = at_line(name_, line, col + ": " + quoted(std::string(text)) + " is a missing value");
      return Cell::kMissing;
    }
    if (parsed == Parsed::kOutOfRange) {
      *bad = at_line(
          name_, line,
          col + ": " + quoted(std::string(text)) +
              " is out of range (a double holds 0 and magnitudes from 4.9e-324 to 1.8e+308)");
      return Cell::kBad;
    }
    std::string why = col + ": " + quoted(std::string(text)) + " is not a number";
    if (mark_ == Mark::kComma && is_number(text, Mark::kPoint)) {
      why += " (the decimal mark here is a comma; --decimal-point reads a point)";
    } else if (mark_ == Mark::kPoint && is_number(text, Mark::kComma)) {
      why += " (with --decimal-comma it is one)";
    }
    *bad = at_line(name_, line, why);
    return Cell::kBad;
  }

  const std::string name_;
  const Options o_;
  PointSink* sink_;
  size_t known_width_;
  CommentStripper comments_;
  LineSplitter lines_;
  int line_ = 0;  // of the file, from 1
  // Lines held before the delimiter is known, or a run of lines of blanks.
  static constexpr size_t kHeldPiece = 64 * 1024;
  struct Held {
    std::string line;  // lines, each with its line end
    int skipped = 0;   // lines of blanks in place of `line`
    size_t skipped_bytes = 0;
  };
  std::vector<Held> held_;
  bool quoted_ = false;      // the lines held leave a quoted cell open
  size_t quoted_bytes_ = 0;  // of the row that it is in, so far
  DelimiterSniffer sniffer_;
  bool keep_comments_ = true;
  std::string comment_;
  std::vector<Comment> comments_before_;
  // The line of the last comment that splits into so many names with this
  // delimiter.
  std::map<std::pair<char, size_t>, int> header_line_;
  static constexpr size_t kCommentBytes = size_t{1} << 20;
  size_t comment_bytes_ = 0;    // that the comments kept take
  size_t looked_comments_ = 0;  // of them, how many are in header_line_
  std::unique_ptr<TableReader> reader_;
  char delimiter_ = kBlank;
  std::array<Kind, 256> kinds_{};
  Mark mark_ = Mark::kPoint;
  Phase phase_ = Phase::kFront;
  std::vector<Row> front_;
  std::vector<std::string> header_;
  size_t x_ = 0, y_ = 0;
  std::string x_name_;
  size_t width_ = 0;
  bool needs_width_ = false;
  Conversion c_;
  Error error_;        // the first bad row, or why no columns were chosen
  Error table_error_;  // the table's syntax, which comes first
};

namespace {

// A round value near the midpoint of [lo, hi]: the midpoint rounded to a power
// of ten no larger than a quarter of the spread.
double round_midpoint(double lo, double hi) {
  // Halving first keeps the sum finite when both ends are near the largest double.
  const double mid = lo / 2 + hi / 2;
  // Needs hi > lo, since log10 of 0 is minus infinity. For 1960 to 2020 a quarter of the spread is
  // 15, the exponent 1 and the step 10, which gives 1990.
  const double exponent = std::floor(std::log10((hi - lo) / 4));
  // Dividing by an exact power of ten keeps the decimal digits of the result.
  if (exponent < 0) {
    // For -1000.5 to -1000.25 the exponent is -2 and the scale 100: the midpoint -1000.375 becomes
    // -100037.5, rounds away from zero to -100038 and gives -1000.38.
    const double scale = std::pow(10.0, -exponent);
    return std::round(mid * scale) / scale;
  }
  const double step = std::pow(10.0, exponent);
  return std::round(mid / step) * step;
}

}  // namespace

TableConverter::TableConverter(const std::string& name, const Options& options, PointSink* sink,
                               size_t width)
    : impl_(new Impl(name, options, sink, width)) {}

TableConverter::~TableConverter() { delete impl_; }

void TableConverter::feed(std::string_view bytes) { impl_->feed(bytes); }

TableConverter::Result TableConverter::finish(Conversion* out, Error* err) {
  return impl_->finish(out, err);
}

namespace {

class PointList : public PointSink {
 public:
  void point(const Point& p) override { points.push_back(p); }
  std::vector<Point> points;
};

}  // namespace

bool convert(std::string_view text, const std::string& name, const Options& options,
             Conversion* out, Error* err) {
  *out = Conversion{};
  size_t width = 0;
  for (;;) {
    PointList list;
    TableConverter converter(name, options, &list, width);
    converter.feed(text);
    const TableConverter::Result r = converter.finish(out, err);
    if (r == TableConverter::Result::kNeedsWidth) {
      width = out->width;
      continue;
    }
    if (r == TableConverter::Result::kDone) out->points = std::move(list.points);
    return r == TableConverter::Result::kDone;
  }
}

std::string points_text(const std::vector<Point>& points) {
  std::string s;
  for (const Point& p : points) s += format_number(p.x) + " " + format_number(p.y) + "\n";
  return s;
}

std::vector<std::string> advice(const std::vector<Point>& points, bool offset_given) {
  PointRange range;
  for (const Point& p : points) range.add(p);
  return advice(range, offset_given);
}

std::vector<std::string> advice(const PointRange& points, bool offset_given) {
  std::vector<std::string> a;
  if (points.count > static_cast<size_t>(trendln::kMaxPoints)) {
    const std::string most = std::to_string(trendln::kMaxPoints);
    a.push_back(std::to_string(points.count) + " points: trendln uses the first " + most +
                "; --thin " + most + " or --bins " + most + " brings them down to " + most);
  }
  if (offset_given || points.count == 0) return a;
  const double lo = points.lo, hi = points.hi;
  const double spread = hi - lo;
  if (spread > 0 && std::isfinite(spread) && std::fabs(lo / 2 + hi / 2) > kFarFromZero * spread) {
    a.push_back("x runs from " + format_number(lo) + " to " + format_number(hi) +
                ": fits of order 3 and above are better with --x-offset " +
                format_number(round_midpoint(lo, hi)));
  }
  return a;
}

}  // namespace dataprep
