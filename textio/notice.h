// SPDX-License-Identifier: MIT
// Notices: one line on the standard error about something that the console
// does not tell (points left out, a plot that cannot be shown, a name that
// is nearly right). The console and the report file are the same bytes with
// or without them; a notice is never a failure, and one that cannot be
// written is dropped.
//
// The console is flushed first, so that on a terminal the notice stands
// after what the console showed before it.
//   notice("TRENDLN.INP holds 1500 points") -> "trendln: TRENDLN.INP holds 1500 points\n"
#ifndef TEXTIO_NOTICE_H_
#define TEXTIO_NOTICE_H_

#include <string>
#include <string_view>

namespace textio {

constexpr std::string_view kNoticePrefix = "trendln: ";

// The program's name before a text of its own, as each of its messages on
// the standard error begins:
//   prefixed("--log needs a file name") -> "trendln: --log needs a file name"
std::string prefixed(std::string_view text);
// The notice's bytes: the prefix, the text, LF.
std::string notice_line(std::string_view text);

// Writes notice_line(text) to the standard error.
void notice(std::string_view text);

}  // namespace textio

#endif  // TEXTIO_NOTICE_H_
