// SPDX-License-Identifier: MIT
#include "textio/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace textio {

void map_for_writing(const void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise() takes the address of the page where the range starts.
  const auto begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(data) + bytes;
  // Counted from the page's start: with 4096-byte pages, 32700 bytes at offset 100 make 32800,
  // past the 32768 of 8 pages.
  if (bytes == 0 || end - begin < kMinMappedPages * page) return;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data, (void)bytes;
#endif
}

void MappedPrefix::map_to(const void* data, size_t bytes) {
  if (bytes <= mapped_) return;
  map_for_writing(static_cast<const char*>(data) + mapped_, bytes - mapped_);
  // The mark moves even when the step was too small to map: 16, 20, then 40 pages maps 16 and 20
  // and skips 4.
  mapped_ = bytes;
}

}  // namespace textio
