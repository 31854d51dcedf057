// SPDX-License-Identifier: MIT
#include "dataprep/table.h"

#include <csv.h>

#include <array>
#include <map>
#include <memory>

namespace dataprep {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The length of the line that starts at `at`, with its line end (LF, CR LF or
// CR); at the end of the text the line ends there.
size_t line_length(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  return i - at;
}

// The same when the text may go on: 0 while the line's end is not yet known
// (no line end, or a CR that an LF may follow).
size_t known_line_length(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
  if (i + 1 >= text.size()) return i < text.size() && text[i] == '\n' ? i + 1 - at : 0;
  if (text[i] == '\r') ++i;
  if (text[i] == '\n') ++i;
  return i - at;
}

bool only_blanks(std::string_view line) {
  for (char c : line) {
    if (!is_blank(c) && c != '\n') return false;
  }
  return true;
}

// With a tab as the delimiter it must not count as a blank around a cell.
int blank_only(unsigned char c) { return c == ' '; }

}  // namespace

std::string_view strip_bom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

char detect_delimiter(std::string_view text, bool comma_is_mark) {
  constexpr std::array<char, 3> kCandidates = {'\t', ';', ','};
  // For each candidate: how many lines hold it how many times.
  std::array<std::map<int, int>, kCandidates.size()> lines_by_count;
  int looked = 0;
  for (size_t at = 0; at < text.size() && looked < kSniffLines;) {
    const size_t len = line_length(text, at);
    std::string_view line = text.substr(at, len);
    at += len;
    if (only_blanks(line)) continue;
    ++looked;
    std::array<int, kCandidates.size()> count{};
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      for (size_t k = 0; k < kCandidates.size(); ++k) {
        if (!quoted && c == kCandidates[k]) ++count[k];
      }
    }
    for (size_t k = 0; k < kCandidates.size(); ++k) {
      if (count[k] > 0) ++lines_by_count[k][count[k]];
    }
  }
  // A delimiter stands on more than half the lines; a tab on fewer is a blank.
  char best = kBlank;
  int best_lines = looked / 2;
  for (size_t k = 0; k < kCandidates.size(); ++k) {
    if (comma_is_mark && kCandidates[k] == ',') continue;
    for (const auto& [count, lines] : lines_by_count[k]) {
      if (lines > best_lines) {
        best = kCandidates[k];
        best_lines = lines;
      }
    }
  }
  return best;
}

TableReader::TableReader(char delimiter) : blank_(delimiter == kBlank) {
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
  r->cells_.emplace_back(static_cast<const char*>(s), len);
}

void TableReader::on_row_end(int, void* data) {
  auto* r = static_cast<TableReader*>(data);
  if (!r->cells_.empty()) r->rows_->push_back(Row{r->row_start_, std::move(r->cells_)});
  r->cells_.clear();
  r->row_start_ = 0;
}

bool TableReader::failed(int* error_line, std::string* error) const {
  *error_line = error_line_;
  *error = error_;
  return false;
}

bool TableReader::parse_line(std::string_view line, std::vector<Row>* rows) {
  ++line_;
  if (row_start_ == 0 && !only_blanks(line)) row_start_ = line_;
  if (blank_) {
    tabs_as_blanks_.assign(line);
    for (char& c : tabs_as_blanks_) {
      if (c == '\t') c = ' ';
    }
    line = tabs_as_blanks_;
  }
  rows_ = rows;
  if (csv_parse(&parser_, line.data(), line.size(), on_cell, on_row_end, this) != line.size()) {
    error_line_ = row_start_;
    error_ = csv_error(&parser_) == CSV_EPARSE
                 ? "a misplaced quote (a quoted cell is quoted whole, a quote in it doubled)"
                 : "out of memory";
    return false;
  }
  return true;
}

bool TableReader::feed(std::string_view bytes, std::vector<Row>* rows, int* error_line,
                       std::string* error) {
  if (!error_.empty()) return failed(error_line, error);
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
      return true;
    }
    carry_.append(bytes.substr(0, taken));
    if (!parse_line(carry_, rows)) return failed(error_line, error);
    carry_.clear();
    at = taken;
  }
  for (size_t len; (len = known_line_length(bytes, at)) > 0; at += len) {
    if (!parse_line(bytes.substr(at, len), rows)) return failed(error_line, error);
  }
  carry_.append(bytes.substr(at));
  return true;
}

bool TableReader::finish(std::vector<Row>* rows, int* error_line, std::string* error) {
  if (!error_.empty()) return failed(error_line, error);
  const std::string_view text = carry_;
  for (size_t at = 0, len; at < text.size(); at += len) {
    len = line_length(text, at);
    if (!parse_line(text.substr(at, len), rows)) return failed(error_line, error);
  }
  carry_.clear();
  rows_ = rows;
  if (csv_fini(&parser_, on_cell, on_row_end, this) != 0) {
    error_line_ = row_start_;
    error_ = "a quoted cell that is never closed";
    return failed(error_line, error);
  }
  return true;
}

bool read_table(std::string_view text, char delimiter, std::vector<Row>* rows, int* error_line,
                std::string* error) {
  TableReader reader(delimiter);
  return reader.feed(text, rows, error_line, error) && reader.finish(rows, error_line, error);
}

}  // namespace dataprep
