// SPDX-License-Identifier: MIT
#include "textio/pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace textio {
namespace {

// How many pages of [p, p + pages) are in memory.
size_t resident(const char* p, size_t pages) {
  std::vector<unsigned char> in(pages);
  EXPECT_EQ(mincore(const_cast<char*>(p), pages * static_cast<size_t>(getpagesize()), in.data()),
            0);
  size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

TEST(PagesTest, ManyPagesAreMappedAtOnceAndFewAreLeft) {
#ifndef MADV_POPULATE_WRITE
  GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#else
  const auto page = static_cast<size_t>(getpagesize());
  const struct {
    size_t offset, bytes;  // the range within a fresh mapping of 32 pages
    size_t resident;       // pages in memory after the call
  } cases[] = {
      {0, 16 * page, 16},                    // whole pages
      {100, 16 * page, 17},                  // a range that starts inside a page
      {0, (kMinMappedPages - 1) * page, 0},  // too few: left to their faults
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    void* m = mmap(nullptr, 32 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    char* p = static_cast<char*>(m);
    map_for_writing(p + c.offset, c.bytes);
    EXPECT_EQ(resident(p, 32), c.resident) << "offset " << c.offset << ", bytes " << c.bytes;
    for (size_t i = 0; i < 32 * page; ++i) {
      if (p[i] != 0) {
        ADD_FAILURE() << "byte " << i << " is not zero";
        break;
      }
    }
    munmap(m, 32 * page);
  }
#endif
}

// A prefix grows: each call maps only what lies beyond the furthest point.
TEST(PagesTest, APrefixMapsOnlyWhatItHasNotMapped) {
#ifndef MADV_POPULATE_WRITE
  GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#else
  const auto page = static_cast<size_t>(getpagesize());
  void* m = mmap(nullptr, 64 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  char* p = static_cast<char*>(m);
  MappedPrefix prefix;
  const struct {
    size_t bytes, resident;
  } steps[] = {
      {16 * page, 16},
      {8 * page, 16},   // short of the mark: nothing
      {20 * page, 16},  // 4 pages more: too few, left to the faults of the pass
      {40 * page, 36},  // the 20 beyond the mark; the 4 below it stay the pass's
  };
  for (const auto& s : steps) {
    prefix.map_to(p, s.bytes);
    EXPECT_EQ(resident(p, 64), s.resident) << "after map_to " << s.bytes / page << " pages";
  }
  munmap(m, 64 * page);
#endif
}

}  // namespace
}  // namespace textio
