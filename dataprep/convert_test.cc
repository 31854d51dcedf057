// SPDX-License-Identifier: MIT
#include "dataprep/convert.h"

#include <gtest/gtest.h>

namespace dataprep {
namespace {

// Checks the conversion by running short tables, written inline, through convert and comparing the
// points (as points_text writes them) or the error message and status with what is expected. The
// TableConverter test cuts its tables into blocks of several sizes and holds the outcome against
// convert's, so there convert is the reference. Longer tables are built by repeating a row more
// often than the kSniffRows rows that decide the columns, to reach what happens after that
// decision. The last test covers advice, which looks at finished points and needs no table.
const std::string kHint = " (--skip-bad leaves out the rows that have one)";

// An empty error marks a case that must succeed; only then is points compared. The status counts
// only for a failing case: kBadData for a fault in the table, kBadUsage where the chosen columns
// do not fit it.
struct ConvertCase {
  const char* what;
  std::string text;
  Options options;
  std::string points;  // the point file's text, or
  std::string error;   // the message
  int status = kBadData;
};

// Lets a case be streamed into an assertion, so that a failure in the loop names the case by its
// title.
std::ostream& operator<<(std::ostream& os, const ConvertCase& c) { return os << c.what; }

// An empty string leaves that column to be chosen by convert, so with("", "co2") fixes y alone.
Options with(std::string x, std::string y) {
  Options o;
  o.x = std::move(x);
  o.y = std::move(y);
  return o;
}

TEST(ConvertTest, Cases) {
  Options skip;
  skip.skip_bad = true;
  // The offset is subtracted from x: 1960 becomes -30 and 2020 becomes 30, while y stays as it is.
  Options offset;
  offset.x_offset = 1990;
  Options no_header;
  no_header.header = false;
  Options comma;
  comma.mark = Mark::kComma;
  // A fixed delimiter makes "1 2,5" the two cells 1 and 2,5, so its case is about the decimal mark
  // and does not depend on how the delimiter is detected.
  Options blanks;
  blanks.delimiter = ' ';
  // With another comment character, # is an ordinary cell: the row "# 3" is then a bad row, not a
  // comment.
  Options percent;
  percent.comment = '%';
  Options no_comments;
  no_comments.comment = 0;
  const ConvertCase cases[] = {
      {"spreadsheet export",
       "\xEF\xBB\xBFYear,CO2\r\n1960,316.91\r\n1961,317.64\r\n",
       {},
       "1960 316.91\n1961 317.64\n",
       ""},
      {"no header", "1,2\n3,4\n", {}, "1 2\n3 4\n", ""},
      {"semicolons and decimal commas",
       "Jahr;CO2\n1960;316,9\n1961;\"317,6\"\n",
       {},
       "1960 316.9\n1961 317.6\n",
       ""},
      {"a label column is passed over",
       "site,year,co2\nMLO,1960,316.9\nMLO,1961,317.6\n",
       {},
       "1960 316.9\n1961 317.6\n",
       ""},
      {"columns by name, any case", "year,a,co2\n1960,1,316.9\n", with("YEAR", "co2"),
       "1960 316.9\n", ""},
      {"columns by number", "1,2,3\n4,5,6\n", with("3", "1"), "3 1\n6 4\n", ""},
      {"only y named", "year,a,co2\n1960,1,316.9\n", with("", "co2"), "1960 316.9\n", ""},
      {"rows of empty cells are no data", "x,y\n1,2\n,\n,,\n3,4\n", {}, "1 2\n3 4\n", ""},
      {"offset", "1960 1\n2020 2\n", offset, "-30 1\n30 2\n", ""},
      {"typo",
       "year,co2\n1960,316.9\n1961,33l.2\n",
       {},
       "",
       "data.csv:3: column \"co2\": \"33l.2\" is not a number"},
      {"typo in a two-column table's only row",
       "year,co2\n1961,33l.2\n",
       {},
       "",
       "data.csv:2: column \"co2\": \"33l.2\" is not a number"},
      {"empty cell",
       "year,co2\n1960,316.9\n1961,\n1962,318\n",
       {},
       "",
       "data.csv:3: column \"co2\" is empty, a missing value" + kHint},
      {"a trailing comma is no shift",
       "1975,\n1976,3\n",
       {},
       "",
       "data.csv:1: column 2 is empty, a missing value" + kHint},
      {"R's NA",
       "year,co2\n1960,316.9\n1961,NA\n",
       {},
       "",
       "data.csv:3: column \"co2\": \"NA\" is a missing value" + kHint},
      {"pandas' NaN in x",
       "x y\n1 2\nNaN 3\n",
       {},
       "",
       "data.csv:3: column \"x\": \"NaN\" is a missing value" + kHint},
      {"missing values skipped", "x,y\n1,2\nnull,3\n4,n/a\n5,nan\n6,7\n", skip, "1 2\n6 7\n", ""},
      {"a first row of missing values is no header",
       "NA,NA\n1,2\n",
       {},
       "",
       "data.csv:1: column 1: \"NA\" is a missing value" + kHint},
      // gnuplot's .dat files: comment lines, a header in one, notes after rows.
      {"comment lines and a header in one",
       "# sound in water\n# T  speed\n0 1402.4  # at the surface\n\t# calibrated\n10 1447.3\n",
       with("speed", "T"), "1402.4 0\n1447.3 10\n", ""},
      {"a comment of another width is no header", "# speed of sound in water\n0 1\n",
       with("", "speed"), "",
       "data.csv: --y \"speed\": the table has no header row; give a column number", kBadUsage},
      {"the comment nearest the rows that names every column", "# x y\n# units: s m\n1 2\n",
       with("y", "x"), "2 1\n", ""},
      {"a header row of its own wins", "# a b\nx,y\n1,2\n", with("y", ""), "2 1\n", ""},
      {"a comment line between the rows", "x,y\n1,2\n# 1 2 3 4 5\n3,4\n", skip, "1 2\n3 4\n", ""},
      {"#N/A is a cell, and a missing value",
       "x,y\n1,2\n3,#N/A\n",
       {},
       "",
       "data.csv:3: column \"y\": \"#N/A\" is a missing value" + kHint},
      {"another comment character", "% x y\n1 2 % note\n# 3\n", percent, "",
       "data.csv:3: column \"x\": \"#\" is not a number"},
      {"no comments", "# 1 2\n3 4\n", no_comments, "",
       "data.csv:1: column 1: \"#\" is not a number"},
      {"missing cell", "a,b,c\n1,2,3\n4,5\n", with("a", "c"), "",
       "data.csv:3: column \"c\" is missing (the row has 2 cells)"},
      {"a point where the mark is a comma",
       "a;b\n1;2.5\n",
       {},
       "",
       "data.csv:2: column \"b\": \"2.5\" is not a number (the decimal mark here is a comma; "
       "--decimal-point reads a point)"},
      {"a comma where the mark is a point", "1 2,5\n", blanks, "",
       "data.csv:1: column 2: \"2,5\" is not a number (with --decimal-comma it is one)"},
      {"decimal comma asked for", "1 2,5\n", comma, "1 2.5\n", ""},
      {"so small it would be 0",
       "1,-1e-400\n",
       {},
       "",
       "data.csv:1: column 2: \"-1e-400\" is out of range (a double holds 0 and magnitudes from "
       "4.9e-324 to 1.8e+308)"},
      {"a delimiter the detection missed in ragged rows",
       "1,2\n3,4,5\n6,7,8,9\n10,11,12,13,14\n",
       {},
       "",
       "data.csv: fewer than two columns of numbers: the cells were split at blanks, but most "
       "rows hold a \",\" (its rows differ in length, so it was not taken for the delimiter); "
       "--delimiter , splits at it"},
      {"a byte-order mark within the table is shown",
       "x,y\n1,2\n\xEF\xBB\xBF"
       "3,4\n",
       {},
       "",
       "data.csv:3: column \"x\": \"\\xef\\xbb\\xbf3\" is not a number"},
      {"out of range",
       "1,1e999\n",
       {},
       "",
       "data.csv:1: column 2: \"1e999\" is out of range (a double holds 0 and magnitudes from "
       "4.9e-324 to 1.8e+308)"},
      {"a numeric first row is data",
       "1960,316.9\n1961,x\n",
       {},
       "",
       "data.csv:2: column 2: \"x\" is not a number"},
      {"no header asked for", "year,co2\n1,2\n", no_header, "",
       "data.csv:1: column 1: \"year\" is not a number"},
      {"quote error", "a,b\n1,\"2\n", {}, "", "data.csv:2: a quoted cell that is never closed"},
      {"header only", "year,co2\n", {}, "", "data.csv: no points"},
      {"nothing", "", {}, "", "data.csv: no points"},
      {"one column",
       "year\n1960\n",
       {},
       "",
       "data.csv: fewer than two columns of numbers; choose them with --x and --y"},
      {"unknown name", "year,co2\n1,2\n", with("yr", ""), "",
       "data.csv: --x \"yr\": no such column; the header has \"year\", \"co2\"", kBadUsage},
      {"name without a header", "1,2\n", with("", "co2"), "",
       "data.csv: --y \"co2\": the table has no header row; give a column number", kBadUsage},
      {"number beyond the rows", "1,2\n", with("1", "3"), "",
       "data.csv: --y 3: the rows have at most 2 columns", kBadUsage},
      {"skip bad rows", "x,y\n1,2\nA,3\n4,\n5,6\n", skip, "1 2\n5 6\n", ""},
      {"control characters are shown, not sent",
       "x,y\n1,\x1b[2J\n",
       {},
       "",
       "data.csv:2: column \"y\": \"\\x1b[2J\" is not a number"},
      {"nothing left after skipping", "x,y\na,b\n", skip, "",
       "data.csv: no points (1 row skipped)"},
  };
  // The checks are EXPECTs, so one failing case does not hide those after it, and each case gets
  // its own out and err.
  for (const ConvertCase& c : cases) {
    Conversion out;
    Error err;
    const bool ok = convert(c.text, "data.csv", c.options, &out, &err);
    // The message is added for the case that fails against expectation, where it is the only clue
    // to why.
    EXPECT_EQ(ok, c.error.empty()) << c << ": " << err.message;
    if (ok) {
      EXPECT_EQ(points_text(out.points), c.points) << c;
    } else {
      // The whole message is compared, with file, line and column, so any change to its wording in
      // the converter has to be made in these tables too.
      EXPECT_EQ(err.message, c.error) << c;
      EXPECT_EQ(err.status, c.status) << c;
    }
  }
}

// Gives an empty string when n is 0 or less. The tests pass 25 or 30 for rows, above the 20 of
// kSniffRows.
std::string times(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// The rows after the first ones still count where the whole table decides:
// the widest row for the columns, a syntax error before a bad row.
TEST(ConvertTest, LaterRowsDecideAsTheWholeTable) {
  const std::string rows = times(30, "1,2\n");
  const ConvertCase cases[] = {
      {"two columns are x and y",
       times(30, "a,1\n"),
       {},
       "",
       "data.csv:1: column 1: \"a\" is not a number" + std::string()},
      {"a wider row later",
       times(30, "a,1\n") + "1,2,3\n",
       {},
       "",
       "data.csv: fewer than two columns of numbers; choose them with --x and --y"},
      {"a column beyond every row", rows, with("3", "1"), "",
       "data.csv: --x 3: the rows have at most 2 columns", kBadUsage},
      {"a column of a later row", rows + "1,2,5\n", with("3", "1"), "",
       "data.csv:1: column 3 is missing (the row has 2 cells)"},
      {"beyond the widest later row", rows + "1,2,5,6\n", with("5", "1"), "",
       "data.csv: --x 5: the rows have at most 4 columns", kBadUsage},
      {"a misplaced quote after a bad row",
       "1,2\n1,x\n" + rows + "3,4\"x\n",
       {},
       "",
       "data.csv:33: a misplaced quote (a quoted cell is quoted whole, a quote in it doubled)"},
  };
  for (const ConvertCase& c : cases) {
    Conversion out;
    Error err;
    // Each case here must fail, so points stays empty and is not read. An unexpected success ends
    // the test, since there would be no error to compare.
    ASSERT_FALSE(convert(c.text, "data.csv", c.options, &out, &err)) << c;
    EXPECT_EQ(err.message, c.error) << c;
    EXPECT_EQ(err.status, c.status) << c;
  }
}

// Collects the points in the order they arrive. It overrides point alone: written_point of the
// base class forwards to it, so points that come with their texts land here too and the texts are
// dropped.
class PointList : public PointSink {
 public:
  void point(const Point& p) override { points.push_back(p); }
  std::vector<Point> points;
};

// What a TableConverter gives for the text in blocks of `size` bytes:
// the point file's text or the error, and the columns.
std::string in_blocks(const std::string& text, const Options& o, size_t size) {
  // 0 says that no earlier pass has found the widest row.
  size_t width = 0;
  for (;;) {
    // The sink and the converter are made anew for each pass, because points handed on before
    // kNeedsWidth belong to a pass that is repeated and would otherwise be listed twice.
    PointList list;
    TableConverter converter("t", o, &list, width);
    // substr cuts the last block short where the text ends. Its result is a temporary that is gone
    // after the call, so this also tests that feed keeps no view of the bytes it was given.
    for (size_t at = 0; at < text.size(); at += size) converter.feed(text.substr(at, size));
    Conversion out;
    Error err;
    const TableConverter::Result r = converter.finish(&out, &err);
    if (r == TableConverter::Result::kNeedsWidth) {
      // The next pass reads the whole text again, now knowing the widest row. This ends as long as
      // a converter given a width does not ask for one again.
      width = out.width;
      continue;
    }
    if (r == TableConverter::Result::kFailed) return err.message;
    // One string holds everything to compare. For the table with the NA row skipped it is 25 lines
    // "1 2", the line "4 5", then both column names and the count 1.
    return points_text(list.points) + out.x_column + " " + out.y_column + " " +
           std::to_string(out.skipped);
  }
}

// However the blocks cut the table, its points and errors are convert's.
TEST(TableConverterTest, AnyBlocksGiveTheResultOfTheWholeTable) {
  Options skip;
  skip.skip_bad = true;
  const std::pair<std::string, Options> cases[] = {
      {"\xEF\xBB\xBF# t v\r\n1 2 # a note\r\n\r\n3 4\r\n\"5\" 6\r\n", {}},
      {"Jahr;CO2\n1960;316,9\n1961;\"317,6\"\n1962;\"a\nb\";3\n", {}},
      {"x,y\n" + times(25, "1,2\n") + "NA,3\n4,5\n", skip},
      {"x,y\n" + times(25, "1,2\n") + "NA,3\n4,5\n", {}},
      {times(30, "a,1\n") + "1,2,3\n", {}},
      {"1\t2\n3\t4\r", {}},
      // Past the first rows, lines of plain numbers are taken where they stand.
      {times(25, " 1  2.50 3 \r\n") + "4\t5 # c\n6 -0\n\n" + times(3, "8 1e3\r") + "9 x", skip},
      {times(25, "1.0, 2 ,x\n") + " 3 ,\t4\n\"5\",6\n,\n7,\n", skip},
      {"a\tb\n" + times(25, "1\t 2.0 \n") + "3\t4\r\n", {}},
  };
  for (const auto& [text, o] : cases) {
    Conversion out;
    Error err;
    // Built in the same form as the result of in_blocks, so that one comparison covers points,
    // columns and count, or the error message.
    const std::string want = convert(text, "t", o, &out, &err)
                                 ? points_text(out.points) + out.x_column + " " + out.y_column +
                                       " " + std::to_string(out.skipped)
                                 : err.message;
    // Size 1 parts every pair of bytes, among them the byte-order mark, a \r from its \n and an
    // opening quote from its cell. 64 takes the shortest tables in a single block.
    for (size_t size : {1, 2, 3, 7, 64}) EXPECT_EQ(in_blocks(text, o, size), want) << text;
  }
}

// Past the first rows, lines of plain numbers are converted where they
// stand; every other line takes the whole way. Both give what they gave
// when the whole table went through libcsv.
TEST(ConvertTest, LongTablesAsBefore) {
  Options skip;
  skip.skip_bad = true;
  struct Case {
    std::string text;
    Options options;
    std::string points;
    int skipped;
  };
  // In the first case only "9 x" is skipped; the blank line is no data, and a lone \r ends a row.
  // In the third, "," is a row of empty cells and not counted, while "7," lacks its y and is the
  // one skipped. -0 keeps its sign and 1e3 is written as 1000.
  const Case cases[] = {
      {times(25, " 1  2.50 3 \r\n") + "4\t5 # c\n6 -0\n\n" + times(3, "8 1e3\r") + "9 x", skip,
       times(25, "1 2.5\n") + "4 5\n6 -0\n" + times(3, "8 1000\n"), 1},
      {times(25, "1  2.50   3\n") + "4 \t 5\n", {}, times(25, "1 2.5\n") + "4 5\n", 0},
      {times(25, "1.0, 2 ,x\n") + " 3 ,\t4\n\"5\",6\n,\n7,\n", skip,
       times(25, "1 2\n") + "3 4\n5 6\n", 1},
      {"a\tb\n" + times(25, "1\t 2.0 \n") + "3\t4\r\n", {}, times(25, "1 2\n") + "3 4\n", 0},
      {times(25, "1;2,50\n") + "3;4\n", {}, times(25, "1 2.5\n") + "3 4\n", 0},
  };
  for (const Case& c : cases) {
    Conversion out;
    Error err;
    // With skip_bad or without bad rows each of these converts, so a failure stops the test before
    // an unfilled result is compared.
    ASSERT_TRUE(convert(c.text, "t", c.options, &out, &err)) << c.text << err.message;
    EXPECT_EQ(points_text(out.points), c.points) << c.text;
    EXPECT_EQ(out.skipped, c.skipped) << c.text;
  }
}

// Of many comments before the first row (more than are held), the header is
// still the last one that names as many columns as the first row has cells:
// far back, behind comments of other widths, or of other delimiters; never
// one on the first row's own line.
TEST(ConvertTest, TheCommentHeaderBehindManyComments) {
  // 800000 comment lines, about 6 MB, none of which can be the header of a row with two cells:
  // split at blanks or at semicolons they give one, three or four cells, or two that are numbers.
  const std::string others = times(200000, "# a b c\n# a;b;c;d\n# 1 2\n# one\n");
  // The delimiter of the rows decides how a comment is split: with semicolons "# p q" is a single
  // name, so "# time;speed" further back is taken. In the third case "# u v" shares the line of
  // the first row and must not win over "# p q". The last has no fitting comment, so x is named by
  // its number.
  const std::pair<std::string, std::string> cases[] = {
      {"# time speed\n" + others + "0 1480\n1 1490\n", "column \"time\""},
      {"# time;speed\n# p q\n" + others + "0;1480\n1;1490\n", "column \"time\""},
      {"# p q\n" + others + "0 1480 # u v\n1 1490\n", "column \"p\""},
      {others + "0 1480\n", "column 1"},
  };
  for (const auto& [text, x] : cases) {
    Conversion c;
    Error err;
    ASSERT_TRUE(convert(text, "t", {}, &c, &err)) << err.message;
    // Only the start of the text is shown on failure, as the whole runs to megabytes.
    EXPECT_EQ(c.x_column, x) << text.substr(0, 30);
  }
}

TEST(ConvertTest, SkippedRowsAreCountedAndNamed) {
  std::string text = "x,y\n";
  for (int i = 2; i <= 20; ++i) text += i % 3 == 0 ? "1,bad\n" : "1,2\n";
  Options o;
  o.skip_bad = true;
  Conversion out;
  Error err;
  ASSERT_TRUE(convert(text, "d", o, &out, &err));
  EXPECT_EQ(out.skipped, 6);
  EXPECT_EQ(out.skipped_lines, (std::vector<int>{3, 6, 9, 12, 15}));
  EXPECT_EQ(out.first_skipped, "d:3: column \"y\": \"bad\" is not a number");
  EXPECT_EQ(out.points.size(), 13u);
  EXPECT_EQ(out.x_column, "column \"x\"");
}

// y is 0 throughout, as the offset hint depends on x alone.
std::vector<Point> xs(std::initializer_list<double> x) {
  std::vector<Point> p;
  for (double v : x) p.push_back({v, 0});
  return p;
}

TEST(AdviceTest, Cases) {
  const std::string later = ": fits of order 3 and above are better with --x-offset ";
  // The hint needs a midpoint further from 0 than 5 times the spread. For 100 and 120 that is 110
  // against 100, so it comes; for 10 and 20 it is 15 against 50, so it does not. The suggested
  // value is the midpoint of the range, not the mean: 1975 between 1960 and 2020 still gives 1990.
  // It is rounded, 1989.5 to 1990 and -1000.375 to -1000.38. Equal x values or a single point have
  // no spread and get no hint.
  const std::pair<std::vector<Point>, std::vector<std::string>> cases[] = {
      {xs({1960, 1975, 2020}), {"x runs from 1960 to 2020" + later + "1990"}},
      {xs({1960, 2019}), {"x runs from 1960 to 2019" + later + "1990"}},
      {xs({100, 120}), {"x runs from 100 to 120" + later + "110"}},
      {xs({-1000.5, -1000.25}), {"x runs from -1000.5 to -1000.25" + later + "-1000.38"}},
      {xs({0, 100}), {}},
      {xs({10, 20}), {}},
      {xs({1960, 1960}), {}},
      {xs({1960}), {}},
  };
  for (const auto& [points, want] : cases) {
    // front() labels a failure by its first x, so a list in the table must not be empty.
    EXPECT_EQ(advice(points, false), want) << points.front().x;
  }
  // The same range gets the hint above; here an offset is already given, so nothing is left to
  // say.
  EXPECT_EQ(advice(xs({1960, 2020}), true), std::vector<std::string>{});
  // The points are all alike, so x has no spread and the advice on their number stands alone.
  std::vector<Point> many(1001);
  EXPECT_EQ(advice(many, false),
            std::vector<std::string>{"1001 points: trendln uses the first 1000; --thin 1000 or "
                                     "--bins 1000 brings them down to 1000"});
  // 1000 is the limit itself and still passes without advice; 1001 is the first count that gets
  // it.
  EXPECT_EQ(advice(std::vector<Point>(1000), false), std::vector<std::string>{});
}

}  // namespace
}  // namespace dataprep
