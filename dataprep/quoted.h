// SPDX-License-Identifier: MIT
// A text from a table, a point file or the command line as a message shows it:
// in double quotes, its control characters as \xNN so that they cannot act on
// the terminal, and a byte-order mark as \xef\xbb\xbf so that it is seen. A
// text longer than kQuotedMax bytes is cut there, with its size named.
//   33l.2 -> "33l.2";  a\x1b[2J -> "a\x1b[2J" (a backslash, an x, ...)
//   a cell of 50,000,000 ones -> "1111111111111111111111111111111111111111..."
//                                (50000000 bytes)
#ifndef DATAPREP_QUOTED_H_
#define DATAPREP_QUOTED_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dataprep {

constexpr size_t kQuotedMax = 40;

std::string quoted(std::string_view text);
// The same for a text of which only the first part is at hand: `size` is the
// size of the whole, or with kMore, the whole is more than `size` bytes.
enum class Whole { kSize, kMore };
std::string quoted(std::string_view text, size_t size, Whole whole = Whole::kSize);

}  // namespace dataprep

#endif  // DATAPREP_QUOTED_H_
