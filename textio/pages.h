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

}  // namespace textio

#endif  // TEXTIO_PAGES_H_
