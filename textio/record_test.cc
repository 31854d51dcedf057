// SPDX-License-Identifier: MIT
#include "textio/record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "textio/display.h"
#include "textio/failure_testing.h"

namespace textio {
namespace {
namespace fs = std::filesystem;

TEST(ConsoleTest, CarriageControlAndThePendingLine) {
  struct Case {
    const char* name;
    bool pending_before;
    const char* record;
    const char* bytes;
  } cases[] = {
      {"blank, pending", true, " A", "\r\nA"},          {"blank, none pending", false, " A", "A"},
      {"other, pending", true, "xA", "\r\nA"},          {"0, pending", true, "0A", "\r\n\r\nA"},
      {"0, none pending", false, "0A", "\r\nA"},        {"1, pending", true, "1A", "\r\n\f\b \rA"},
      {"1, none pending", false, "1A", "\r\n\f\b \rA"}, {"+, pending", true, "+A", "\rA"},
      {"empty list-directed", true, " ", "\r\n"},
  };
  for (const Case& c : cases) {
    StringSink sink;
    Console con(sink);
    if (c.pending_before) {
      con.record(" ");
      sink.bytes.clear();
    }
    con.record(c.record);
    EXPECT_EQ(sink.bytes, c.bytes) << "case " << c.name;
    EXPECT_TRUE(con.pending()) << "case " << c.name;
  }
}

TEST(ConsoleTest, ReadsAndTheEndEndThePendingLine) {
  StringSink sink;
  Console con(sink);
  con.list("DO YOU WANT TO TRY ANOTHER ORDER EQN (Y OR N):");
  con.end_line();
  con.end_line();  // nothing more: the line is no longer pending
  con.list();
  con.list("X");
  EXPECT_EQ(sink.bytes, "DO YOU WANT TO TRY ANOTHER ORDER EQN (Y OR N):\r\n\r\nX");
}

TEST(ConsoleTest, LaidOutRecordsShowAllButTheirFirstCharacter) {
  StringSink sink;
  Console con(sink);
  con.laid({Skip{10}, Lit{"----"}, Break{}});
  EXPECT_EQ(sink.bytes, "         ----\r\n");
}

TEST(ConsoleTest, ControlReachesOnlyATerminal) {
  StringSink file, tty;
  tty.terminal = true;
  Console a(file), b(tty);
  a.control("\x1b[2J");
  b.control("\x1b[2J");
  EXPECT_EQ(file.bytes, "");
  EXPECT_EQ(tty.bytes, "\x1b[2J");
}

// Display hooks that keep the console bytes they see; `pass`: whether the
// bytes go on to the console's sink.
struct KeepingHooks : DisplayHooks {
  explicit KeepingHooks(bool pass) : pass(pass) {}
  bool console_bytes(std::string_view b) override {
    seen += b;
    return pass;
  }
  Wait keyboard_wait(int) override { return Wait::kReadable; }
  void restore() override {}
  bool pass;
  std::string seen;
};

TEST(ConsoleTest, DisplayHooksSeeTheBytesAndMayKeepThem) {
  KeepingHooks hooks(false);
  StringSink sink;
  sink.terminal = true;
  Console con(sink);
  con.list("A");
  set_display_hooks(&hooks);
  con.list("HIT <CR> TO CONTINUE");
  con.control("\x1b[2J");
  set_display_hooks(nullptr);
  con.list("B");
  EXPECT_EQ(hooks.seen, "\r\nHIT <CR> TO CONTINUE");
  // Terminal control reaches the terminal, never the display.
  EXPECT_EQ(sink.bytes, "A\x1b[2J\r\nB");
}

// An echoed write reaches the first destination whole, then the second.
TEST(DestinationTest, EchoWritesTheWholeWriteToEachInTurn) {
  struct Log : Destination {
    Log(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void write_record(std::string_view rec, Where) override {
      log.push_back(name + "[" + std::string(rec) + "]");
    }
    std::string name;
    std::vector<std::string>& log;
  };
  std::vector<std::string> log;
  Log report("report", log), con("console", log);
  echo(report, con, {Skip{2}, Int{3}, Break{}, Lit{"+"}}, {int32_t{7}});
  echo(con, report, {Skip{1}, Exp{13, 7}}, {-0.25});
  EXPECT_EQ(log,
            (std::vector<std::string>{"report[    7]", "report[+]", "console[    7]", "console[+]",
                                      "console[ -.2500000E+00]", "report[ -.2500000E+00]"}));
}

class ReportFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trendln-report-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "TRENDLN.OUT").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string contents() {
    std::ifstream f(path_, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

  fs::path dir_;
  std::string path_;
};

TEST_F(ReportFileTest, RecordsEndInCrLfAndKeepTheirFirstCharacter) {
  ReportFile r;
  r.open(path_.c_str());
  r.list("THE INPUT DATA IS: ");
  r.list();
  r.laid({Skip{10}, Lit{"--"}, Break{}});
  r.close();
  EXPECT_EQ(contents(), " THE INPUT DATA IS: \r\n \r\n          --\r\n\r\n");
}

TEST_F(ReportFileTest, OldContentGoesOnlyAtTheFirstRecord) {
  put("an old report that is longer than the new one\r\n");
  {
    ReportFile r;
    r.open(path_.c_str());
    r.close();
  }
  EXPECT_EQ(contents(), "an old report that is longer than the new one\r\n");
  ReportFile r;
  r.open(path_.c_str());
  r.list("NEW");
  r.close();
  EXPECT_EQ(contents(), " NEW\r\n");
}

TEST_F(ReportFileTest, CreatedWhenMissing) {
  ReportFile r;
  r.open(path_.c_str());
  r.close();
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(contents(), "");
}

TEST_F(ReportFileTest, BufferReachesTheDiskWhenFullAndAtClose) {
  ReportFile r;
  r.open(path_.c_str());
  std::string rec(66, 'x');
  size_t n = ReportFile::kBufferSize / 68 + 1;
  for (size_t i = 0; i < n; ++i) r.record(rec);
  EXPECT_GE(contents().size(), ReportFile::kBufferSize);
  r.record("last");
  r.close();
  EXPECT_EQ(contents().size(), n * 68 + 6);
}

// The file is written in whole blocks of the buffer's size: at the record
// that reaches the next multiple of it, as far as the last multiple that
// record reaches (a full disk fails at that record, having taken what fits);
// a record longer than the buffer arrives in order.
TEST_F(ReportFileTest, TheFileIsWrittenInWholeBlocksOfTheBuffer) {
  constexpr size_t kSize = ReportFile::kBufferSize;
  const std::string cases[] = {
      std::string(kSize - 3, 'a'),  // the buffer full but one byte
      "b",                          // its CR LF crosses the boundary
      "c",
      std::string(2 * kSize + 5, 'd'),
      "e",
      std::string(kSize - 17, 'f'),  // reaches the boundary exactly
  };
  ReportFile r;
  r.open(path_.c_str());
  std::string all;
  for (const std::string& rec : cases) {
    r.record(rec);
    all += rec + "\r\n";
    EXPECT_EQ(contents(), all.substr(0, all.size() / kSize * kSize))
        << "after a record of " << rec.size();
  }
  EXPECT_EQ(all.size() % kSize, 0u) << "the last case must end on a boundary";
  r.close();
  EXPECT_EQ(contents(), all);
}

// A flush writes what the buffer holds and leaves the next boundary where it
// was, so the blocks after it still end on multiples of the buffer's size.
TEST(WriteBufferTest, AFlushKeepsTheBoundaries) {
  constexpr size_t kSize = WriteBuffer::kSize;
  char name[] = "/tmp/record_test_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const auto size = [&] {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : size_t{0};
  };
  WriteBuffer b;
  EXPECT_TRUE(b.put(fd, std::string(100, 'a'), nullptr));
  EXPECT_TRUE(b.flush(fd, nullptr));
  EXPECT_EQ(size(), 100u);
  EXPECT_TRUE(b.put(fd, std::string(kSize - 101, 'b'), nullptr));
  EXPECT_EQ(size(), 100u) << "short of the boundary by one byte";
  EXPECT_TRUE(b.put(fd, "cc", nullptr));
  EXPECT_EQ(size(), kSize) << "written through the boundary, not the put";
  EXPECT_TRUE(b.put(fd, std::string(3 * kSize, 'd'), nullptr));
  EXPECT_EQ(size(), 4 * kSize);
  EXPECT_TRUE(b.flush(fd, nullptr));
  EXPECT_EQ(size(), 4 * kSize + 1);
  ::close(fd);
  ::unlink(name);
}

// The rows without their first byte, put at once, are written as put() of
// each writes them: the same bytes in the same blocks, through the first
// page, the whole buffer and its boundaries, and a failed write drops what
// was buffered and goes on with the rows after it.
// Rows shorter than 32 bytes, of 32 to 64, of 65 to 128 (the table's) and
// longer, each row's text its own, so that a byte from the wrong row shows.
TEST(WriteBufferTest, RowsAreWrittenAsAPutOfEach) {
  for (const size_t line :
       {size_t{14}, size_t{33}, size_t{58}, size_t{66}, size_t{73}, size_t{129}, size_t{200}}) {
    std::string lines;
    for (int i = 0; i < 2500; ++i) {
      std::string row = " row " + std::to_string(i);
      row.resize(line - 2, static_cast<char>('a' + i % 26));
      lines += row + "\r\n";
    }
    ASSERT_EQ(lines.size(), 2500 * line);
    for (const char* path : {"", "/dev/full"}) {
      char name[2][24] = {"/tmp/record_test_XXXXXX", "/tmp/record_test_XXXXXX"};
      int fd[2];
      for (int k = 0; k < 2; ++k) {
        fd[k] = *path ? ::open(path, O_WRONLY) : mkstemp(name[k]);
        ASSERT_GE(fd[k], 0);
      }
      const auto size = [&](int k) {
        struct stat st;
        return ::fstat(fd[k], &st) == 0 ? static_cast<size_t>(st.st_size) : size_t{0};
      };
      WriteBuffer at_once, each;
      at_once.put(fd[0], "start", nullptr);
      each.put(fd[1], "start", nullptr);
      // Parts of 1, 300 and 700 rows in turn, so that parts end on both sides
      // of the first page and of the boundaries.
      const size_t rows[] = {1, 300, 700};
      for (size_t at = 0, i = 0; at < lines.size(); ++i) {
        const std::string_view part = std::string_view(lines).substr(at, rows[i % 3] * line);
        int err_at_once = 0, err_each = 0;
        const bool ok = at_once.put_rows(fd[0], part, line, &err_at_once);
        bool ok_each = true;
        for (size_t r = 0; r < part.size(); r += line) {
          ok_each = each.put(fd[1], part.substr(r + 1, line - 1), &err_each) && ok_each;
        }
        EXPECT_EQ(ok, ok_each) << path << " line " << line << " part " << i;
        EXPECT_EQ(err_at_once, err_each) << path << " line " << line << " part " << i;
        if (!*path) {
          EXPECT_EQ(size(0), size(1)) << "line " << line << " part " << i;
        }
        at += part.size();
      }
      at_once.flush(fd[0], nullptr);
      each.flush(fd[1], nullptr);
      for (int k = 0; k < 2; ++k) ::close(fd[k]);
      if (*path) continue;
      std::string got[2];
      for (int k = 0; k < 2; ++k) {
        std::ifstream in(name[k], std::ios::binary);
        got[k].assign(std::istreambuf_iterator<char>(in), {});
        ::unlink(name[k]);
      }
      EXPECT_EQ(got[0].size(), 5 + 2500 * (line - 1)) << "line " << line;
      EXPECT_EQ(got[0], got[1]) << "line " << line;
    }
  }
}

TEST_F(ReportFileTest, FullDiskIsReportedAtTheWriteThatFlushes) {
  ReportFile r;
  r.open("/dev/full");
  EXPECT_EQ(code_of([&] {
              for (size_t i = 0; i <= ReportFile::kBufferSize / 60; ++i) {
                r.record(std::string(60, 'x'));
              }
            }),
            kNoSpace);
  r.close_quietly();
}

TEST_F(ReportFileTest, FullDiskAtTheCloseIsAFailureOfTheClose) {
  ReportFile r;
  r.open("/dev/full");
  r.list("one record, still in the buffer");
  try {
    r.close();
    ADD_FAILURE() << "the close succeeded";
  } catch (const Failure& e) {
    EXPECT_EQ(e.code(), kNoSpace);
    EXPECT_NE(e.report().find("CLOSE(/dev/full)"), std::string::npos) << e.report();
  }
  EXPECT_FALSE(r.is_open());
}

// Every keyboard read writes out what the report holds (the file then has
// every record so far), and its failure is a failure of the write.
TEST_F(ReportFileTest, AQuestionWritesTheBufferOut) {
  ReportFile r;
  r.open(path_.c_str());
  r.list("BEFORE THE QUESTION");
  EXPECT_EQ(contents(), "");
  flush_at_question(Where::current());
  EXPECT_EQ(contents(), " BEFORE THE QUESTION\r\n");
  r.list("AFTER");
  r.close();
  EXPECT_EQ(contents(), " BEFORE THE QUESTION\r\n AFTER\r\n");

  ReportFile full;
  full.open("/dev/full");
  full.list("one record");
  try {
    flush_at_question(Where::current());
    ADD_FAILURE() << "the write succeeded";
  } catch (const Failure& e) {
    EXPECT_EQ(e.code(), kNoSpace);
    EXPECT_NE(e.report().find("WRITE(/dev/full)"), std::string::npos) << e.report();
  }
  full.close_quietly();
}

// The rows of a table echoed at once give the bytes and the failures of an
// echo of each: the report file cut at the first of them, its buffer written
// at the row that fills it, a display seeing every record, a full disk
// failing at the same row with the console showing the same rows.
TEST_F(ReportFileTest, EchoedRowsAreEchoesOfEachRow) {
  const struct {
    const char* name;
    int before;  // records of 60 written to the report first
    int rows;
    size_t width;
    bool display;
    const char* file;  // nullptr: a file of the test's own
  } cases[] = {
      {"the report's first records", 0, 3, 68, false, nullptr},
      {"the buffer fills among the rows", 1000, 400, 68, false, nullptr},
      {"rows that fill the buffer twice", 3, 2000, 68, false, nullptr},
      {"a display sees every record", 1000, 400, 68, true, nullptr},
      {"a full disk", 1000, 400, 68, false, "/dev/full"},
      {"no rows", 2, 0, 68, false, nullptr},
      {"one row", 2, 1, 68, false, nullptr},
  };
  for (const auto& c : cases) {
    std::string rows;
    for (int i = 0; i < c.rows; ++i) {
      std::string row = " row " + std::to_string(i);
      row.resize(c.width, i % 2 ? '-' : '=');
      rows += row + "\r\n";
    }
    struct Outcome {
      std::string console, report, display;
      int code = 0;
    } each, at_once;
    for (Outcome* o : {&each, &at_once}) {
      const std::string path = c.file != nullptr ? c.file : path_;
      StringSink sink;
      Console con(sink);
      KeepingHooks hooks(true);
      if (c.display) set_display_hooks(&hooks);
      ReportFile r;
      r.open(path.c_str());
      o->code = code_of([&] {
        for (int i = 0; i < c.before; ++i) r.list(std::string(59, 'b'));
        con.list("BEFORE");
        if (o == &each) {
          for (size_t i = 0; i < rows.size(); i += c.width + 2) {
            echo(con, r, rows.substr(i, c.width));
          }
        } else {
          echo_rows(con, r, rows, c.width);
        }
      });
      set_display_hooks(nullptr);
      r.close_quietly();
      o->console = sink.bytes;
      o->display = hooks.seen;
      if (c.file == nullptr) o->report = contents();
    }
    EXPECT_EQ(each.code, c.file != nullptr ? kNoSpace : 0) << c.name;
    EXPECT_EQ(at_once.code, each.code) << c.name;
    EXPECT_EQ(at_once.console, each.console) << c.name;
    EXPECT_EQ(at_once.report, each.report) << c.name;
    EXPECT_EQ(at_once.display, each.display) << c.name;
  }
}

TEST_F(ReportFileTest, OpenFailureNamesTheFile) {
  ReportFile r;
  std::string missing_dir = (dir_ / "no" / "TRENDLN.OUT").string();
  try {
    r.open(missing_dir.c_str());
    ADD_FAILURE() << "the open succeeded";
  } catch (const Failure& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    EXPECT_NE(e.report().find(": OPEN(" + missing_dir + ")"), std::string::npos);
  }
}

}  // namespace
}  // namespace textio
