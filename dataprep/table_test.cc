// SPDX-License-Identifier: MIT
#include "dataprep/table.h"

#include <gtest/gtest.h>

#include <random>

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

// What read_table gives, as one string: the rows or the error and its line.
std::string whole(std::string_view text, char delimiter) {
  std::vector<Row> rows;
  int line = 0;
  std::string error;
  if (!read_table(text, delimiter, &rows, &line, &error)) {
    return std::to_string(line) + ": " + error;
  }
  return show(rows);
}

// The same text fed to a TableReader in the blocks that `cuts` (increasing
// offsets) make.
std::string in_blocks(std::string_view text, char delimiter, const std::vector<size_t>& cuts) {
  TableReader reader(delimiter);
  std::vector<Row> rows;
  int line = 0;
  std::string error;
  size_t from = 0;
  bool ok = true;
  for (size_t cut : cuts) {
    ok = ok && reader.feed(text.substr(from, cut - from), &rows, &line, &error);
    from = cut;
  }
  ok = ok && reader.feed(text.substr(from), &rows, &line, &error) &&
       reader.finish(&rows, &line, &error);
  return ok ? show(rows) : std::to_string(line) + ": " + error;
}

// However the blocks cut the text (inside a cell, a quoted line end, a CR
// LF, byte by byte), the rows and errors are read_table's.
TEST(TableReaderTest, AnyBlocksGiveTheRowsOfTheWholeText) {
  const std::pair<const char*, char> cases[] = {
      {"a,b\r\n1,2\r\n", ','},
      {"1,2\r3,4\r\r\n5,6\r", ','},
      {"\n\n  \n1, 2 \n\n3,,\n", ','},
      {"\"two\r\nlines\",1\r\n2,3", ','},
      {"  1 \t 2   3\n\"New York\" 4\n", kBlank},
      {"1\t 2\t\n\t\n", '\t'},
      {"1,2\n3,4\"x\n5,6\n", ','},
      {"1,2\n\n\"never closed,3\n4,5\n", ','},
      {"", ','},
  };
  for (const auto& [text, delimiter] : cases) {
    const std::string_view t = text;
    const std::string want = whole(t, delimiter);
    std::vector<size_t> every;
    for (size_t i = 0; i <= t.size(); ++i) {
      EXPECT_EQ(in_blocks(t, delimiter, {i}), want) << t << " cut at " << i;
      for (size_t j = i; j <= t.size(); ++j) {
        EXPECT_EQ(in_blocks(t, delimiter, {i, j}), want) << t << " cut at " << i << ", " << j;
      }
      every.push_back(i);
    }
    EXPECT_EQ(in_blocks(t, delimiter, every), want) << t << " byte by byte";
  }
}

// After an error every further block gives the same error.
TEST(TableReaderTest, AnErrorStays) {
  TableReader reader(',');
  std::vector<Row> rows;
  int line = 0;
  std::string error;
  EXPECT_TRUE(reader.feed("1,2\n", &rows, &line, &error));
  EXPECT_FALSE(reader.feed("3,4\"x\n", &rows, &line, &error));
  line = 0;
  error.clear();
  EXPECT_FALSE(reader.feed("5,6\n", &rows, &line, &error));
  EXPECT_EQ(line, 2);
  EXPECT_NE(error.find("misplaced quote"), std::string::npos);
  EXPECT_FALSE(reader.finish(&rows, &line, &error));
  EXPECT_EQ(show(rows), "1:[1][2] ");
}

// The rows of a text read with every line through libcsv, or with the lines
// that have no quote split in place.
std::string through(std::string_view text, char delimiter, bool in_place) {
  TableReader reader(delimiter, in_place);
  std::vector<Row> rows;
  int line = 0;
  std::string error;
  const bool ok = reader.feed(text, &rows, &line, &error) && reader.finish(&rows, &line, &error);
  return ok ? show(rows) : std::to_string(line) + ": " + error;
}

// Lines split in place give libcsv's cells: the blanks around them, empty
// cells, lines of blanks and delimiters alone, tabs as blanks or as the
// delimiter, every line end, and quoted lines among them.
TEST(TableReaderTest, LinesSplitInPlaceAreLibcsvs) {
  const std::pair<const char*, char> cases[] = {
      {"1,2\n , \n,\n \t \n\t1 ,\t2\t\r\n3,4\r5,,6", ','},
      {"1\t 2 \t\n \t \n\t\n  \n", '\t'},
      {" 1  2\t\t3 \n\t\n  \r\n4\t5", kBlank},
      {"1;\"2\n3\";4\n5 ; 6\n", ';'},
  };
  for (const auto& [text, delimiter] : cases) {
    EXPECT_EQ(through(text, delimiter, true), through(text, delimiter, false)) << text;
  }
  // Random lines of cells, blanks, delimiters and line ends.
  std::mt19937 random(25);
  const char pieces[] = {'1', 'a', '.', ' ', '\t', ',', ';', '\n', '\r', '"', '#'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const size_t size = random() % 40;
    for (size_t i = 0; i < size; ++i) text += pieces[random() % (sizeof pieces - 2 * (round % 2))];
    for (const char delimiter : {',', ';', '\t', kBlank}) {
      EXPECT_EQ(through(text, delimiter, true), through(text, delimiter, false))
          << "[" << text << "] " << static_cast<int>(delimiter);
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
