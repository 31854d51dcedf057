// SPDX-License-Identifier: MIT
#include "textio/notice.h"

#include "textio/record.h"
#include "textio/run.h"

namespace textio {

std::string prefixed(std::string_view text) {
  std::string line(kNoticePrefix);
  // Appended in place, since before C++26 std::string has no operator+ that takes a string_view.
  line += text;
  return line;
}

// The text goes in unchanged, so a newline inside it would start a second line without the prefix.
std::string notice_line(std::string_view text) { return prefixed(text) + '\n'; }

void notice(std::string_view text) {
  console().flush();
  write_stderr(notice_line(text));
}

}  // namespace textio
