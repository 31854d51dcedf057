// SPDX-License-Identifier: MIT
#include "dataprep/table.h"

#include <gtest/gtest.h>

namespace dataprep {
namespace {

// Checks the guess of the delimiter, the splitting into rows and the removal of the byte order
// mark, mainly from tables of short texts. The reading cases give either the rows with their
// starting lines or the line of the error. Rows are compared through show, so a wrong line number
// fails just as a wrong cell does.
TEST(DetectDelimiterTest, Cases) {
  // In the German case the semicolon stands on 3 lines and the comma on 2, so the semicolon wins.
  // Under the title line the comma stands on 3 lines of 4, which is still more than half.
  const std::pair<const char*, char> cases[] = {
      {"year,co2\n1960,316.9\n", ','},
      {"Jahr;CO2\n1960;316,9\n1961;317,6\n", ';'},
      {"1960\t316.9\n1961\t317.6\n", '\t'},
      {"year\tnote\n1960\t\"a, b; c\"\n", '\t'},
      {"1960  316.9\n1961 317.6\n", kBlank},
      {"  1    2\n3\t4\n", kBlank},
      {"", kBlank},
      // A title line above the table does not decide.
      {"CO2 at Mauna Loa\nyear,co2\n1960,316.9\n1961,317.6\n", ','},
      // Commas inside quotes are no delimiters.
      {"\"a,b\";1\n\"c,d\";2\n", ';'},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(detect_delimiter(text), want) << text;
  // Without the flag the single comma would be taken as the delimiter.
  EXPECT_EQ(detect_delimiter("1960 316,9\n", true), kBlank);
  EXPECT_EQ(detect_delimiter("1960;316,9\n", true), ';');
}

struct TableCase {
  const char* text;
  char delimiter;
  std::vector<Row> rows;  // when it reads
  int error_line;         // 0 when it reads
};

// Two rows come out as "1:[a][b] 2:[1][2] ", which a failed check can print.
std::string show(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) {
    s += std::to_string(r.line) + ":";
    for (const std::string& c : r.cells) s += "[" + c + "]";
    s += " ";
  }
  return s;
}

TEST(ReadTableTest, Cases) {
  const TableCase cases[] = {
      {"a,b\r\n1,2\r\n", ',', {{1, {"a", "b"}}, {2, {"1", "2"}}}, 0},
      {"1,2\r3,4", ',', {{1, {"1", "2"}}, {2, {"3", "4"}}}, 0},
      {"\n\n  \n1, 2 \n\n3,,\n", ',', {{4, {"1", "2"}}, {6, {"3", "", ""}}}, 0},
      {"\"a \"\"b\"\"\",\"1,5\"\n", ',', {{1, {"a \"b\"", "1,5"}}}, 0},
      {"\"two\nlines\",1\n2,3\n", ',', {{1, {"two\nlines", "1"}}, {3, {"2", "3"}}}, 0},
      {"1\t 2\t\n", '\t', {{1, {"1", "2", ""}}}, 0},
      {"  1 \t 2   3\n\"New York\" 4\n", kBlank, {{1, {"1", "2", "3"}}, {2, {"New York", "4"}}}, 0},
      {"1;2,5\n", ';', {{1, {"1", "2,5"}}}, 0},
      {"1,2\n3,4\"x\n", ',', {}, 2},
      {"1,2\n\"a\"b,3\n", ',', {}, 2},
      {"1,2\n\n\"never closed,3\n4,5\n", ',', {}, 3},
  };
  for (const TableCase& c : cases) {
    std::vector<Row> rows;
    int line = 0;
    std::string error;
    const bool read = read_table(c.text, c.delimiter, &rows, &line, &error);
    // A case with error_line 0 must read; any other must fail.
    EXPECT_EQ(read, c.error_line == 0) << c.text << " " << error;
    if (read) {
      EXPECT_EQ(show(rows), show(c.rows)) << c.text;
    } else {
      EXPECT_EQ(line, c.error_line) << c.text;
    }
  }
}

// The same three bytes further on are data and stay.
TEST(StripBomTest, OnlyAtTheStart) {
  EXPECT_EQ(strip_bom("\xEF\xBB\xBFx,y"), "x,y");
  EXPECT_EQ(strip_bom("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

}  // namespace
}  // namespace dataprep
