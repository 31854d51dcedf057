// SPDX-License-Identifier: MIT
#include "textio/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace textio {
namespace {

// Checks write_all by reading a temporary file back and comparing it with the three pieces joined,
// then by writing to a device that is full.
std::string written(std::string_view a, std::string_view b, std::string_view c) {
  char name[] = "/tmp/files_test_XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(write_all(fd, a, b, c));
  // One byte more than expected, so that surplus output makes the result longer instead of going
  // unseen.
  std::string back(a.size() + b.size() + c.size() + 1, '\0');
  // Reads from offset 0, though the writes have moved the descriptor's own position on.
  const ssize_t n = ::pread(fd, back.data(), back.size(), 0);
  ::close(fd);
  ::unlink(name);
  back.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return back;
}

TEST(WriteAllTest, PiecesGoOutInTurn) {
  const std::string big(200000, 'x');
  struct Case {
    std::string_view a, b, c;
  } cases[] = {
      {"one", "two", "three"}, {"", "", ""}, {"", "rest", ""}, {big, "\r\n", ""}, {"a", big, big},
  };
  for (const Case& c : cases) {
    std::string all(c.a);
    all.append(c.b).append(c.c);
    EXPECT_EQ(written(c.a, c.b, c.c), all)
        << c.a.size() << " + " << c.b.size() << " + " << c.c.size();
  }
}

TEST(WriteAllTest, AFullDeviceIsReported) {
  // Opening /dev/full succeeds; it is the write that fails with ENOSPC.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  int err = 0;
  EXPECT_FALSE(write_all(fd, "a", "b", "c", &err));
  EXPECT_EQ(err, ENOSPC);
  ::close(fd);
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

// The failure codes of an open, from the system's reasons.
TEST(OpenFileTest, ReasonsBecomeCodes) {
  char dir[] = "/tmp/files_test_dir_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string plain = std::string(dir) + "/plain";
  ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0644));
  int fd = -1;
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {std::string(dir) + "/missing", kFileNotFound},
      {plain + "/below", kFileNotFound},  // ENOTDIR: a file where a folder should be
      {std::string(dir) + "/no/such", kFileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_file(c.name.c_str(), Create::kNo, &fd), c.code) << c.name;
    EXPECT_EQ(open_for_reading(c.name.c_str(), &fd), c.code) << c.name;
  }
  // No descriptor free: in a child, which alone takes the limit.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit none{3, 3};
    ::setrlimit(RLIMIT_NOFILE, &none);
    int f = -1;
    _exit(open_file(plain.c_str(), Create::kNo, &f) == kTooManyFiles &&
                  open_for_reading(plain.c_str(), &f) == kTooManyFiles
              ? 0
              : 1);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "EMFILE";
  // A folder opens for reading (its read then fails), and is the same file
  // as itself under another name, not as another file.
  int a = -1, b = -1;
  ASSERT_EQ(open_for_reading(dir, &a), 0);
  ASSERT_EQ(open_for_reading((std::string(dir) + "/.").c_str(), &b), 0);
  EXPECT_TRUE(same_file(a, b));
  ::close(b);
  ASSERT_EQ(open_for_reading(plain.c_str(), &b), 0);
  EXPECT_FALSE(same_file(a, b));
  ::close(a);
  ::close(b);
  ::unlink(plain.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace textio
