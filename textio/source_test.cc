// SPDX-License-Identifier: MIT
// Tests of the keyboard and the point file as line sources, on pipes and
// temporary files.
#include "textio/source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "textio/display.h"
#include "textio/failure_testing.h"
#include "textio/record.h"
#include "textio/state.h"

namespace textio {
namespace {

// A temporary file with the given bytes; removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/source_test_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    path_ = name;
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  int open(int flags = O_RDONLY) const { return ::open(path_.c_str(), flags); }

 private:
  std::string path_;
};

// Every line up to the end, and that the end stays.
std::vector<std::string> all_lines(LineSource& src) {
  std::vector<std::string> lines;
  std::string line;
  while (src.next_line(line)) lines.push_back(line);
  EXPECT_FALSE(src.next_line(line)) << "the end came back";
  return lines;
}

struct LinesCase {
  std::string bytes;
  std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& os, const LinesCase& c) {
  os << "bytes: [";
  for (char ch : c.bytes.substr(0, 40)) {
    if (ch >= ' ' && ch <= '~') {
      os << ch;
    } else {
      os << "\\" << static_cast<int>(static_cast<unsigned char>(ch));
    }
  }
  return os << (c.bytes.size() > 40 ? "...]" : "]");
}

const std::string kLong(100000, 'x');

TEST(KeyboardTest, Lines) {
  const LinesCase cases[] = {
      {"5\r\n7\n", {"5", "7"}},
      {"5\n\n7", {"5", "", "7"}},
      {"", {}},
      {"\r\n", {""}},
      {"yes\x1a\r\nno\n", {}},
      {"y\n\x1a\nn\n", {"y"}},
      {"y\n\x1a", {"y"}},
      {"a\x1a-b\n", {"a\x1a-b"}},
      {kLong + "\r\n" + kLong, {kLong, kLong}},
  };
  for (const LinesCase& c : cases) {
    TempFile f(c.bytes);
    int fd = f.open();
    Keyboard kb(fd);
    EXPECT_EQ(all_lines(kb), c.lines) << c;
    ::close(fd);
  }
}

TEST(KeyboardTest, ReadErrorFails) {
  int fd = ::open("/dev/null", O_WRONLY);
  Keyboard kb(fd);
  std::string line;
  try {
    kb.next_line(line);
    FAIL() << "read a write-only descriptor";
  } catch (const Failure& e) {
    EXPECT_EQ(e.code(), kNotReadable);
    EXPECT_NE(e.report().find("READ(CON)"), std::string::npos) << e.report();
  }
  ::close(fd);
}

// Display hooks that answer the keyboard's waits as told and count them.
struct WaitHooks : DisplayHooks {
  bool console_bytes(std::string_view) override { return true; }
  Wait keyboard_wait(int fd) override {
    EXPECT_EQ(fd, expected_fd);
    ++calls;
    return answer;
  }
  void restore() override {}
  int expected_fd = -1;
  int calls = 0;
  Wait answer = Wait::kReadable;
};

// The display's wait is asked only when no line is buffered; kContinue gives
// an empty line and leaves the descriptor alone.
TEST(KeyboardTest, DisplayWait) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  Keyboard kb(p[0]);
  WaitHooks hooks;
  hooks.expected_fd = p[0];
  set_display_hooks(&hooks);
  ASSERT_EQ(::write(p[1], "a\nb\npart", 8), 8);
  std::string line;
  ASSERT_TRUE(kb.next_line(line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(hooks.calls, 1);
  ASSERT_TRUE(kb.next_line(line));
  EXPECT_EQ(line, "b");
  EXPECT_EQ(hooks.calls, 1);

  hooks.answer = DisplayHooks::Wait::kContinue;
  ASSERT_TRUE(kb.next_line(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(hooks.calls, 2);

  // The rest of the partial line was kept.
  hooks.answer = DisplayHooks::Wait::kReadable;
  ASSERT_EQ(::write(p[1], "ial\n", 4), 4);
  ASSERT_TRUE(kb.next_line(line));
  EXPECT_EQ(line, "partial");
  EXPECT_EQ(hooks.calls, 3);
  ::close(p[1]);
  EXPECT_FALSE(kb.next_line(line));
  EXPECT_EQ(hooks.calls, 4);
  EXPECT_FALSE(kb.next_line(line));
  EXPECT_EQ(hooks.calls, 4) << "the end needs no more waiting";
  reset_textio();
  ::close(p[0]);
}

TEST(KeyboardTest, ResetStartsAfresh) {
  TempFile first("a\x1a\n");
  TempFile second("b\n");
  int fd1 = first.open(), fd2 = second.open();
  Keyboard kb(fd1);
  std::string line;
  EXPECT_FALSE(kb.next_line(line));
  kb.reset(fd2);
  ASSERT_TRUE(kb.next_line(line));
  EXPECT_EQ(line, "b");
  ::close(fd1);
  ::close(fd2);
}

// A read ends the pending console line, and the console is on the screen
// before every wait for the keyboard; lines typed ahead are taken without a
// flush.
TEST(KeyboardTest, ConsoleShownBeforeEveryWait) {
  StringSink sink;
  reset_textio(sink);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "1\n2\n", 4), 4);
  Keyboard kb(fds[0]);
  std::string line;
  console().list("ORDER?");
  kb.begin_read();
  EXPECT_EQ(sink.bytes, "ORDER?\r\n");
  EXPECT_EQ(sink.flushes, 0) << "before the read";
  ASSERT_TRUE(kb.next_line(line));  // waits: nothing was read yet
  EXPECT_EQ(sink.flushes, 1);
  console().list("AGAIN?");
  kb.begin_read();
  ASSERT_TRUE(kb.next_line(line));  // typed ahead
  EXPECT_EQ(line, "2");
  EXPECT_EQ(sink.flushes, 1) << "a line typed ahead";
  ::close(fds[1]);
  kb.begin_read();
  EXPECT_FALSE(kb.next_line(line));  // waits for the end
  EXPECT_EQ(sink.flushes, 2);
  ::close(fds[0]);
  reset_textio();
}

TEST(FileSourceTest, Lines) {
  const LinesCase cases[] = {
      {"1 2\r\n3 4\n", {"1 2", "3 4"}},
      {"1 2\rjunk\n3 4\r", {"1 2", "3 4"}},
      {"1 2\r\r\n\n3 4", {"1 2", "", "3 4"}},
      {"3 4", {"3 4"}},
      {"", {}},
      {"3 4\n\x1a", {"3 4"}},
      {"3 4\x1a", {"3 4"}},
      {std::string("3 4\n\x1a\x00\x1a", 7), {"3 4"}},
      {std::string("3 4\x00", 4), {"3 4"}},
      {"3 4\r\x1a", {"3 4"}},
      {"3 4\x1a\n5 6\n", {"3 4\x1a", "5 6"}},
      {" \x1a", {" "}},
      // across the 1024-byte buffer: a CR at its last byte, junk in the next
      {std::string(1023, '7') + "\rjunk\n8\n", {std::string(1023, '7'), "8"}},
      {std::string(1023, '7') + "\r\n8", {std::string(1023, '7'), "8"}},
      {kLong + "\n" + kLong, {kLong, kLong}},
      // padding longer than the buffer: none of it data at the end, all of
      // it before other bytes
      {"3 4\n" + std::string(5000, '\0'), {"3 4"}},
      {"3 4" + std::string(5000, '\x1a'), {"3 4"}},
      {std::string(3000, '\0') + "x\n5", {std::string(3000, '\0') + "x", "5"}},
      {std::string(2000, '\0') + "\n5", {std::string(2000, '\0'), "5"}},
  };
  for (const LinesCase& c : cases) {
    TempFile f(c.bytes);
    FileSource src(f.open(), "TRENDLN.INP");
    EXPECT_EQ(src.name(), "TRENDLN.INP");
    EXPECT_EQ(all_lines(src), c.lines) << c;
  }
}

TEST(FileSourceTest, ReadErrorFails) {
  char dir[] = "/tmp/source_test_dir_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int fd = -1;
  ASSERT_EQ(open_file(dir, Create::kNo, &fd), 0);
  FileSource folder(fd, dir);
  std::string line;
  try {
    folder.next_line(line);
    FAIL() << "read a folder";
  } catch (const Failure& e) {
    EXPECT_EQ(e.code(), kNotReadable);
    EXPECT_NE(e.report().find(std::string("READ(") + dir + ")"), std::string::npos) << e.report();
  }
  folder.close();
  ::rmdir(dir);

  TempFile f("1 2\n");
  FileSource write_only(f.open(O_WRONLY), "TRENDLN.INP");
  EXPECT_EQ(code_of([&] { write_only.next_line(line); }), kNotReadable);
}

// An open point file is closed by the end of a failed run; a closed one is
// no longer known there.
TEST(FileSourceTest, ClosedAtEndOfRun) {
  TempFile f("1 2\n");
  int fd = f.open();
  {
    FileSource closed(f.open(), "A");
    closed.close();
    closed.close();
  }
  FileSource src(fd, "TRENDLN.INP");
  EXPECT_TRUE(close_all_quietly());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "still open";
  src.close();
}

}  // namespace
}  // namespace textio
