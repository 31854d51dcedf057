// SPDX-License-Identifier: MIT
#include "dataprep/table.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>

namespace dataprep {
namespace {

// Splits delimited text into rows by two routes that must agree: a line that has its line end,
// holds no quote and starts between rows is cut directly into views, and the rest goes through
// libcsv, whose callbacks gather cells until the row ends. Both routes hand their rows to the
// current sink. Text in blocks passes through the line splitter, then feed_line and parse_line;
// finish must come last, since it brings out a last row without a line end. The routes share
// row_start_, which is 0 between rows, and error_, which keeps the first error for every later
// feed or finish. The sniffer guesses the delimiter beforehand.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

namespace internal {

// The end of the line's data at `at`: the first CR or LF, or the text's end.
static size_t data_end(std::string_view text, size_t at) {
  const std::string_view rest_of = text.substr(at);
  const char* from = rest_of.data();
  const size_t rest = rest_of.size();
  const auto* lf = static_cast<const char*>(std::memchr(from, '\n', rest));
  const size_t upto = lf == nullptr ? rest : static_cast<size_t>(lf - from);
  // The CR is sought only before the LF, so a CR further on in the text is not taken for this
  // line's end: in "a\nb\r" the line at 0 ends at 1.
  const auto* cr = static_cast<const char*>(std::memchr(from, '\r', upto));
  return at + (cr == nullptr ? upto : static_cast<size_t>(cr - from));
}

size_t line_length(std::string_view text, size_t at) {
  size_t i = data_end(text, at);
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  return i - at;
}

size_t known_line_length(std::string_view text, size_t at) {
  size_t i = data_end(text, at);
  // Here the line end is the last byte or absent. A final LF is complete, but a final CR may be
  // half of a CR LF: "1,2\n" gives 4, "1,2\r" gives 0. Past this check text[i + 1] exists, so the
  // steps below stay in range.
  if (i + 1 >= text.size()) return i < text.size() && text[i] == '\n' ? i + 1 - at : 0;
  if (text[i] == '\r') ++i;
  if (text[i] == '\n') ++i;
  return i - at;
}

}  // namespace internal

using internal::line_length;

bool only_blanks(std::string_view line) {
  for (char c : line) {
    if (!is_blank(c) && c != '\n') return false;
  }
  return true;
}

namespace {

// With a tab as the delimiter it must not count as a blank around a cell.
int blank_only(unsigned char c) { return c == ' '; }

}  // namespace

std::string_view strip_bom(std::string_view text) {
  // The reader does not drop the mark itself; left in, it would become part of the first cell.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

void DelimiterSniffer::add(std::string_view line) {
  if (only_blanks(line) || looked_ >= kSniffLines) return;
  ++looked_;
  std::array<int, kCandidates.size()> count{};
  bool quoted = false;
  for (char c : line) {
    // A doubled quote flips the state twice, so it leaves a quoted cell open.
    if (c == '"') quoted = !quoted;
    for (size_t k = 0; k < kCandidates.size(); ++k) {
      if (!quoted && c == kCandidates[k]) ++count[k];
    }
  }
  for (size_t k = 0; k < kCandidates.size(); ++k) {
    // A candidate missing from a line is not recorded, so agreeing on zero cannot win.
    if (count[k] > 0) ++lines_by_count_[k][count[k]];
  }
}

char DelimiterSniffer::delimiter(bool comma_is_mark) const {
  // A delimiter stands on more than half the lines; a tab on fewer is a blank.
  char best = kBlank;
  // Halving rounds down and the comparison is strict: of 4 or 5 lines at least 3 must agree.
  // Strictness also lets the earlier candidate win a tie.
  int best_lines = looked_ / 2;
  for (size_t k = 0; k < kCandidates.size(); ++k) {
    if (comma_is_mark && kCandidates[k] == ',') continue;
    for (const auto& [count, lines] : lines_by_count_[k]) {
      if (lines > best_lines) {
        best = kCandidates[k];
        best_lines = lines;
      }
    }
  }
  return best;
}

char detect_delimiter(std::string_view text, bool comma_is_mark) {
  DelimiterSniffer sniffer;
  for (size_t at = 0; at < text.size() && sniffer.looked() < kSniffLines;) {
    const size_t len = line_length(text, at);
    sniffer.add(text.substr(at, len));
    at += len;
  }
  return sniffer.delimiter(comma_is_mark);
}

TableReader::TableReader(char delimiter, bool split_in_place)
    : delimiter_(delimiter), blank_(delimiter == kBlank), in_place_(split_in_place) {
  // CSV_STRICT makes a misplaced quote an error, and CSV_STRICT_FINI makes csv_fini fail on a
  // quoted cell still open. If the setup fails, error_ stops later calls before they reach the
  // parser.
  if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    error_ = "out of memory";
    return;
  }
  ready_ = true;
  csv_set_delim(&parser_, static_cast<unsigned char>(delimiter));
  if (delimiter == '\t') csv_set_space_func(&parser_, blank_only);
}

TableReader::~TableReader() {
  if (ready_) csv_free(&parser_);
}

void TableReader::on_cell(void* s, size_t len, void* data) {
  auto* r = static_cast<TableReader*>(data);
  // Between blank-separated cells every further blank gives an empty cell.
  if (r->blank_ && len == 0) return;
  // The bytes are copied because libcsv reuses its buffer for the next cell.
  r->cells_.emplace_back(static_cast<const char*>(s), len);
}

void TableReader::on_row_end(int, void* data) {
  auto* r = static_cast<TableReader*>(data);
  if (!r->cells_.empty()) {
    // The views are made only once the row is complete, since growing cells_ may move its strings.
    // They must reach the sink before cells_ is cleared.
    r->views_.assign(r->cells_.begin(), r->cells_.end());
    r->sink_->row(r->row_start_, r->views_);
  }
  r->cells_.clear();
  r->row_start_ = 0;
  r->row_bytes_ = 0;
}

bool TableReader::failed(int* error_line, std::string* error) const {
  *error_line = error_line_;
  *error = error_;
  return false;
}

// A whole line, outside any quoted cell, without a quote: its cells are what
// stands between the delimiters less the blanks around them (with the blank
// as delimiter, the runs of other bytes), as libcsv would make them.
bool TableReader::split_in_place(std::string_view line) {
  std::string_view data = line;
  while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.remove_suffix(1);
  // False leaves the line to libcsv. That includes a last line without a line end, whose row
  // csv_fini then closes.
  if (data.size() == line.size() || data.find('"') != std::string_view::npos) return false;
  views_.clear();
  if (blank_) {
    for (size_t i = 0; i < data.size();) {
      if (data[i] == ' ' || data[i] == '\t') {
        ++i;
        continue;
      }
      const size_t from = i;
      while (i < data.size() && data[i] != ' ' && data[i] != '\t') ++i;
      views_.push_back(data.substr(from, i - from));
    }
    if (!views_.empty()) sink_->row(line_, views_);
    return true;
  }
  const bool tab_blank = delimiter_ != '\t';
  auto space = [&](char c) { return c == ' ' || (tab_blank && c == '\t'); };
  if (std::all_of(data.begin(), data.end(), space)) return true;
  // The loop ends only after taking a cell, so a trailing delimiter yields an empty one: "1,2,"
  // gives "1", "2" and "".
  for (size_t i = 0;; ++i) {
    const size_t from = i;
    while (i < data.size() && data[i] != delimiter_) ++i;
    size_t a = from, b = i;
    while (a < b && space(data[a])) ++a;
    while (b > a && space(data[b - 1])) --b;
    views_.push_back(data.substr(a, b - a));
    if (i == data.size()) break;
  }
  // A row of delimiters and blanks alone starts on no line, as libcsv's do.
  sink_->row(only_blanks(line) ? 0 : line_, views_);
  return true;
}

bool TableReader::parse_line(std::string_view line) {
  ++line_;
  // Within an open quoted cell the line belongs to the row already begun, so it must not be split
  // by itself.
  if (row_start_ == 0 && in_place_ && split_in_place(line)) return true;
  if (row_start_ == 0 && !only_blanks(line)) row_start_ = line_;
  // The line end that may close the row is not counted, as with a line.
  if (row_start_ != 0) {
    size_t end = 0;
    while (end < line.size() &&
           (line[line.size() - 1 - end] == '\n' || line[line.size() - 1 - end] == '\r'))
      ++end;
    // Checked before csv_parse, so that libcsv does not buffer an overlong row.
    if (!row_grew(line.size(), end)) return false;
  }
  if (blank_) {
    tabs_as_blanks_.assign(line);
    for (char& c : tabs_as_blanks_) {
      if (c == '\t') c = ' ';
    }
    line = tabs_as_blanks_;
  }
  // The callbacks run inside this call. A return short of the line's size means an error, and
  // row_start_ still names the failing row.
  if (csv_parse(&parser_, line.data(), line.size(), on_cell, on_row_end, this) != line.size()) {
    error_line_ = row_start_;
    error_ = csv_error(&parser_) == CSV_EPARSE
                 ? "a misplaced quote (a quoted cell is quoted whole, a quote in it doubled)"
                 : "out of memory";
    return false;
  }
  return true;
}

bool TableReader::row_grew(size_t bytes, size_t line_end) {
  row_bytes_ += bytes;
  // Line ends inside the row count; only the last one is taken off. A line of exactly kMaxRowBytes
  // bytes plus LF still passes.
  if (row_bytes_ - line_end <= kMaxRowBytes) return true;
  error_line_ = row_start_;
  error_ = "a row longer than " + std::to_string(kMaxRowBytes) +
           " bytes, its quoted cell going on over lines; dataprep reads tables whose rows " +
           "are shorter (is a quote left open?)";
  return false;
}

void TableReader::skip_lines(int lines, size_t bytes) {
  if (!error_.empty()) return;
  line_ += lines;
  // The result can be dropped: an error set here is returned by the next feed_line or finish.
  if (row_start_ != 0) row_grew(bytes, 0);
}

namespace {

// Rows gathered whole, for the callers that want them all.
class RowList : public RowSink {
 public:
  explicit RowList(std::vector<Row>* rows) : rows_(rows) {}
  void row(int line, const std::vector<std::string_view>& cells) override {
    // The cells are copied, as the views do not outlive the call.
    rows_->push_back(Row{line, std::vector<std::string>(cells.begin(), cells.end())});
  }

 private:
  std::vector<Row>* rows_;
};

}  // namespace

bool TableReader::feed_line(std::string_view line, RowSink* sink, int* error_line,
                            std::string* error) {
  if (!error_.empty()) return failed(error_line, error);
  // Set on each call, since feed and finish pass a RowList that lives only as long as they do.
  sink_ = sink;
  if (!parse_line(line)) return failed(error_line, error);
  return true;
}

bool TableReader::feed(std::string_view bytes, std::vector<Row>* rows, int* error_line,
                       std::string* error) {
  RowList list(rows);
  // After an error the remaining lines return at once in feed_line, so error_ alone decides the
  // result. Rows completed earlier stay in *rows.
  lines_.feed(bytes, [&](std::string_view line) { feed_line(line, &list, error_line, error); });
  if (!error_.empty()) return failed(error_line, error);
  return true;
}

bool TableReader::finish(RowSink* sink, int* error_line, std::string* error) {
  if (!error_.empty()) return failed(error_line, error);
  sink_ = sink;
  // This may still deliver the last row through the callbacks, so sink_ must be set first.
  if (csv_fini(&parser_, on_cell, on_row_end, this) != 0) {
    error_line_ = row_start_;
    error_ = "a quoted cell that is never closed";
    return failed(error_line, error);
  }
  return true;
}

bool TableReader::finish(std::vector<Row>* rows, int* error_line, std::string* error) {
  RowList list(rows);
  // The held line must be parsed before csv_fini closes its row; an error in it is returned by the
  // finish below.
  lines_.finish([&](std::string_view line) { feed_line(line, &list, error_line, error); });
  return finish(&list, error_line, error);
}

bool read_table(std::string_view text, char delimiter, std::vector<Row>* rows, int* error_line,
                std::string* error) {
  TableReader reader(delimiter);
  return reader.feed(text, rows, error_line, error) && reader.finish(rows, error_line, error);
}

}  // namespace dataprep
