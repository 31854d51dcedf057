// SPDX-License-Identifier: MIT
// Mapping at once the pages of memory that the program is about to fill.
//
// The first touch of a page of memory costs a fault, and in a virtual
// machine a fault costs several microseconds; one call that maps a run of
// pages costs a good deal less per page. For arrays that a pass is about to
// write over many pages. The call changes no byte: mapped pages read as
// zeros, as untouched ones do.
#ifndef TEXTIO_PAGES_H_
#define TEXTIO_PAGES_H_

#include <cstddef>

namespace textio {

// Below this many pages the call costs more than the faults it saves.
constexpr size_t kMinMappedPages = 8;

// Maps for writing the pages that [data, data + bytes) lies on, when they
// are at least kMinMappedPages; fewer are left to their faults. Pages that
// are mapped stay so (a second call costs a walk over them). Raises nothing;
// a kernel without the call (before Linux 5.14) changes nothing.
//   map_for_writing(a, 64 * 1024) -> a's 16 or 17 pages mapped
//   map_for_writing(a, 8000)      -> nothing done
void map_for_writing(const void* data, size_t bytes);

// How far an array has been mapped from its start, for an array that passes
// fill from the start to a point that grows: map_to(data, bytes) maps, as
// map_for_writing() does, what lies between the furthest point mapped so far
// and `bytes`, and nothing when `bytes` is not beyond it. Pages once mapped
// stay so, whatever the array holds later.
//   m.map_to(a, 64 KB) -> a's first 64 KB mapped;  m.map_to(a, 32 KB) -> nothing
class MappedPrefix {
 public:
  void map_to(const void* data, size_t bytes);

 private:
  size_t mapped_ = 0;
};

}  // namespace textio

#endif  // TEXTIO_PAGES_H_
