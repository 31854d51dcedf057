// SPDX-License-Identifier: MIT
#include "dataprep/table.h"

#include <csv.h>

#include <array>
#include <map>
#include <memory>

namespace dataprep {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The length of the line that starts at `at`, with its line end (LF, CR LF or CR).
size_t line_length(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  return i - at;
}

bool only_blanks(std::string_view line) {
  for (char c : line) {
    if (!is_blank(c) && c != '\n') return false;
  }
  return true;
}

// libcsv's callbacks gather the rows here.
struct Gather {
  std::vector<Row>* rows;
  bool blank_separated;
  int line = 0;       // the line being parsed
  int row_start = 0;  // the line of the row being gathered; 0 before it starts
  std::vector<std::string> cells;

  static void on_cell(void* s, size_t len, void* data) {
    auto* g = static_cast<Gather*>(data);
    // Between blank-separated cells every further blank gives an empty cell.
    if (g->blank_separated && len == 0) return;
    g->cells.emplace_back(static_cast<const char*>(s), len);
  }
  static void on_row_end(int, void* data) {
    auto* g = static_cast<Gather*>(data);
    if (!g->cells.empty()) g->rows->push_back(Row{g->row_start, std::move(g->cells)});
    g->cells.clear();
    g->row_start = 0;
  }
};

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

bool read_table(std::string_view text, char delimiter, std::vector<Row>* rows, int* error_line,
                std::string* error) {
  const bool blank = delimiter == kBlank;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    *error_line = 0;
    *error = "out of memory";
    return false;
  }
  std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, csv_free);
  csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
  if (delimiter == '\t') csv_set_space_func(&parser, blank_only);

  Gather g{rows, blank, 0, 0, {}};
  std::string tabs_as_blanks;
  for (size_t at = 0; at < text.size();) {
    const size_t len = line_length(text, at);
    std::string_view line = text.substr(at, len);
    at += len;
    ++g.line;
    if (g.row_start == 0 && !only_blanks(line)) g.row_start = g.line;
    if (blank) {
      tabs_as_blanks.assign(line);
      for (char& c : tabs_as_blanks) {
        if (c == '\t') c = ' ';
      }
      line = tabs_as_blanks;
    }
    if (csv_parse(&parser, line.data(), line.size(), Gather::on_cell, Gather::on_row_end, &g) !=
        line.size()) {
      *error_line = g.row_start;
      *error = csv_error(&parser) == CSV_EPARSE
                   ? "a misplaced quote (a quoted cell is quoted whole, a quote in it doubled)"
                   : "out of memory";
      return false;
    }
  }
  if (csv_fini(&parser, Gather::on_cell, Gather::on_row_end, &g) != 0) {
    *error_line = g.row_start;
    *error = "a quoted cell that is never closed";
    return false;
  }
  return true;
}

}  // namespace dataprep
