// SPDX-License-Identifier: MIT
// A text from a table, a point file or the command line as a message shows it:
// in double quotes, its control characters as \xNN so that they cannot act on
// the terminal.
//   33l.2 -> "33l.2";  a\x1b[2J -> "a\x1b[2J" (a backslash, an x, ...)
#ifndef DATAPREP_QUOTED_H_
#define DATAPREP_QUOTED_H_

#include <string>
#include <string_view>

namespace dataprep {

std::string quoted(std::string_view text);

}  // namespace dataprep

#endif  // DATAPREP_QUOTED_H_
