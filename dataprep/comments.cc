// SPDX-License-Identifier: MIT
#include "dataprep/comments.h"

namespace dataprep {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string strip_comments(std::string_view text, char comment, std::vector<Comment>* comments) {
  if (comment == 0) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool quoted = false;  // within a quoted cell, which may go on over lines
  int line = 1;
  for (size_t i = 0; i < text.size();) {
    // One line: its data up to the line end (LF, CR LF or CR), then that end.
    size_t end = i;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    size_t cut = end;
    bool after_blank = true;  // the start of a line counts as after a blank
    for (size_t k = i; k < end; ++k) {
      const char c = text[k];
      if (c == '"') quoted = !quoted;
      if (!quoted && c == comment && after_blank) {
        cut = k;
        break;
      }
      after_blank = is_blank(c);
    }
    // The blanks before a comment go with it: before a note after a row they
    // would be a delimiter, and make an empty last cell, in a table of tabs.
    size_t kept = cut;
    if (cut < end) {
      while (kept > i && is_blank(text[kept - 1])) --kept;
    }
    out.append(text.substr(i, kept - i));
    if (cut < end)
      comments->push_back(Comment{line, std::string(text.substr(cut + 1, end - cut - 1))});
    size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    out.append(text.substr(end, next - end));
    i = next;
    ++line;
  }
  return out;
}

}  // namespace dataprep
