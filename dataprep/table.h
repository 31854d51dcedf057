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
// It holds only the line that the last block left unfinished.
#ifndef DATAPREP_TABLE_H_
#define DATAPREP_TABLE_H_

#include <csv.h>

#include <string>
#include <string_view>
#include <vector>

namespace dataprep {

constexpr char kBlank = ' ';
// How many lines detect_delimiter looks at.
constexpr int kSniffLines = 20;

struct Row {
  int line = 0;  // the line the row starts on, from 1
  std::vector<std::string> cells;
};

// The text without a leading UTF-8 byte order mark.
std::string_view strip_bom(std::string_view text);

char detect_delimiter(std::string_view text, bool comma_is_mark = false);

class TableReader {
 public:
  explicit TableReader(char delimiter);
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

 private:
  bool parse_line(std::string_view line, std::vector<Row>* rows);
  // libcsv's callbacks, with the reader as their data.
  static void on_cell(void* s, size_t len, void* data);
  static void on_row_end(int, void* data);
  bool failed(int* error_line, std::string* error) const;

  csv_parser parser_{};
  bool blank_;
  bool ready_ = false;  // the parser is set up
  int line_ = 0;        // the line being parsed, from 1
  int row_start_ = 0;   // the line of the row being gathered; 0 before it starts
  std::vector<std::string> cells_;
  std::vector<Row>* rows_ = nullptr;  // where the callbacks put rows
  std::string carry_;                 // the start of a line whose end is still to come
  std::string tabs_as_blanks_;
  int error_line_ = 0;
  std::string error_;  // "" until an error
};

// True with every row; false with *error_line and *error set.
bool read_table(std::string_view text, char delimiter, std::vector<Row>* rows, int* error_line,
                std::string* error);

}  // namespace dataprep

#endif  // DATAPREP_TABLE_H_
