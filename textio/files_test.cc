// SPDX-License-Identifier: MIT
#include "textio/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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
