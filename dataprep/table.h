// SPDX-License-Identifier: MIT
// Tables of text: CSV (RFC 4180 quoting), TSV, semicolon-separated and
// blank-separated, split into rows of cells with the line each row starts on.
//
// detect_delimiter looks at the first lines (outside quotes) for the
// separator that the most lines hold equally often, more than half of them; a
// tab before a semicolon before a comma when as many lines agree; else a blank. Where
// the comma is the decimal mark it is no candidate.
//   "year,co2\n1960,316.9\n"     -> ','
//   "Jahr;CO2\n1960;316,9\n"     -> ';'   (the commas are decimal marks)
//   "1960\t316.9\n"               -> '\t'
//   "1960  316.9\n"               -> ' '
//   "1 2\n3\t4\n"                  -> ' '   (a tab on half the lines)
//   "1960 316,9\n", comma the mark -> ' '
//
// read_table splits the text into rows. Lines end in LF, CR LF or CR; empty
// lines and lines of blanks are no rows. Cells lose the blanks around them,
// quoted cells ("a ""b""", "1,5", cells over several lines) keep what stands
// between their quotes. With the blank as delimiter any run of blanks and tabs
// separates cells. A quote that does not enclose a whole cell, or a quoted
// cell that is never closed, is an error on the line where the row starts.
//
// TableReader gives the same rows and errors from the text a block at a
// time, however the blocks cut it (inside a cell, a quoted line end, a CR LF):
//   feed("1,2\r"), feed("\n3,4\n"), finish() -> rows {1: 1 2} {2: 3 4}
// It holds only the line that the last block left unfinished. Given a
// RowSink, it hands each row on as views into the line or its own cells,
// valid only during the call; a line without a quote that starts no quoted
// cell is split in place, the rest goes through libcsv.
//
// LineSplitter cuts a text given a block at a time into its lines, each with
// its line end (LF, CR LF or CR), however the blocks cut them.
#ifndef DATAPREP_TABLE_H_
#define DATAPREP_TABLE_H_

#include <csv.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dataprep {

constexpr char kBlank = ' ';
// How many lines detect_delimiter looks at.
constexpr int kSniffLines = 20;
// The most bytes of a row, as of a line: a quoted cell that goes on over lines
// up to the end of a large file is a quote left open, not a cell, and would
// otherwise be held whole.
constexpr size_t kMaxRowBytes = size_t{1} << 20;

struct Row {
  int line = 0;  // the line the row starts on, from 1
  std::vector<std::string> cells;
};

// The text without a leading UTF-8 byte order mark.
std::string_view strip_bom(std::string_view text);

char detect_delimiter(std::string_view text, bool comma_is_mark = false);

// detect_delimiter a line at a time: add() each line (with its line end)
// until it has looked at kSniffLines of them; lines of blanks are passed over.
class DelimiterSniffer {
 public:
  void add(std::string_view line);
  int looked() const { return looked_; }
  char delimiter(bool comma_is_mark) const;

 private:
  static constexpr std::array<char, 3> kCandidates = {'\t', ';', ','};
  // For each candidate: how many lines hold it how many times.
  std::array<std::map<int, int>, kCandidates.size()> lines_by_count_;
  int looked_ = 0;
};

// Only the only_blanks lines (blanks, tabs and line ends) are no rows.
bool only_blanks(std::string_view line);

class LineSplitter {
 public:
  // Calls on_line(line) for every line that the bytes complete.
  template <typename F>
  void feed(std::string_view bytes, F&& on_line);
  // The end of the text: the lines left.
  template <typename F>
  void finish(F&& on_line);
  // The line left unfinished so far.
  size_t held() const { return carry_.size(); }
  // Only the line left unfinished, if these bytes finish it: how many of
  // them it took.
  template <typename F>
  size_t finish_held(std::string_view bytes, F&& on_line);

 private:
  std::string carry_;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // One row: the line it starts on and its cells.
  virtual void row(int line, const std::vector<std::string_view>& cells) = 0;
};

class TableReader {
 public:
  // `split_in_place` false sends every line through libcsv (for tests).
  explicit TableReader(char delimiter, bool split_in_place = true);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Reads the next bytes of the text, appending to *rows the rows that they
  // complete. False, with *error_line and *error set, at the first error;
  // every call after it is false with the same error.
  bool feed(std::string_view bytes, std::vector<Row>* rows, int* error_line, std::string* error);
  // The end of the text: the last line and the last row, and a quoted cell
  // left open.
  bool finish(std::vector<Row>* rows, int* error_line, std::string* error);

  // The same for one whole line with its line end (none for the last line),
  // rows to the sink.
  bool feed_line(std::string_view line, RowSink* sink, int* error_line, std::string* error);
  bool finish(RowSink* sink, int* error_line, std::string* error);
  // True between rows, where a line may be split by the caller itself; it
  // then passes the line over with skip_line().
  bool between_rows() const { return row_start_ == 0 && error_.empty(); }
  void skip_line() { ++line_; }
  // Passes over `lines` lines of `bytes` bytes that are only blanks (and
  // line ends): between rows they are no rows; within a quoted cell they are
  // known to make its row too long, and only their length counts.
  void skip_lines(int lines, size_t bytes);

 private:
  bool parse_line(std::string_view line);
  bool split_in_place(std::string_view line);
  // False, with the error, when the row being gathered grows too long;
  // `line_end` of the bytes is the end of their last line.
  bool row_grew(size_t bytes, size_t line_end);
  // libcsv's callbacks, with the reader as their data.
  static void on_cell(void* s, size_t len, void* data);
  static void on_row_end(int, void* data);
  bool failed(int* error_line, std::string* error) const;

  csv_parser parser_{};
  char delimiter_;
  bool blank_;
  bool in_place_;
  bool ready_ = false;    // the parser is set up
  int line_ = 0;          // the line being parsed, from 1
  int row_start_ = 0;     // the line of the row being gathered; 0 before it starts
  size_t row_bytes_ = 0;  // of the row being gathered, so far
  std::vector<std::string> cells_;
  std::vector<std::string_view> views_;
  RowSink* sink_ = nullptr;  // where the rows go
  LineSplitter lines_;
  std::string tabs_as_blanks_;
  int error_line_ = 0;
  std::string error_;  // "" until an error
};

// True with every row; false with *error_line and *error set.
bool read_table(std::string_view text, char delimiter, std::vector<Row>* rows, int* error_line,
                std::string* error);

namespace internal {
// The length of the line at `at` when its end is known (0 while the text
// may still go on: no line end yet, or a CR that an LF may follow).
size_t known_line_length(std::string_view text, size_t at);
// The same at the end of the text.
size_t line_length(std::string_view text, size_t at);
}  // namespace internal

template <typename F>
size_t LineSplitter::finish_held(std::string_view bytes, F&& on_line) {
  size_t at = 0;
  if (!carry_.empty() && !bytes.empty()) {
    // The carried line ends in these bytes, if it ends: at an LF, or at a CR
    // that the next byte shows to be alone or the start of a CR LF.
    size_t taken = std::string_view::npos;
    const size_t end = bytes.find_first_of("\r\n");
    if (carry_.back() == '\r') {
      taken = bytes[0] == '\n' ? 1 : 0;
    } else if (end != std::string_view::npos && bytes[end] == '\n') {
      taken = end + 1;
    } else if (end != std::string_view::npos && end + 1 < bytes.size()) {
      taken = end + 1 + (bytes[end + 1] == '\n' ? 1 : 0);
    }
    if (taken == std::string_view::npos) {
      carry_.append(bytes);
      return bytes.size();
    }
    carry_.append(bytes.substr(0, taken));
    on_line(std::string_view(carry_));
    carry_.clear();
    at = taken;
  }
  return at;
}

template <typename F>
void LineSplitter::feed(std::string_view bytes, F&& on_line) {
  size_t at = finish_held(bytes, on_line);
  if (!carry_.empty()) return;
  for (size_t len; (len = internal::known_line_length(bytes, at)) > 0; at += len) {
    on_line(bytes.substr(at, len));
  }
  carry_.append(bytes.substr(at));
}

template <typename F>
void LineSplitter::finish(F&& on_line) {
  const std::string text = std::move(carry_);
  carry_.clear();
  for (size_t at = 0, len; at < text.size(); at += len) {
    len = internal::line_length(text, at);
    on_line(std::string_view(text).substr(at, len));
  }
}

}  // namespace dataprep

#endif  // DATAPREP_TABLE_H_
