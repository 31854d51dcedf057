// SPDX-License-Identifier: MIT
#include "dataprep/comments.h"

#include <cstring>

#include "dataprep/table.h"

namespace dataprep {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view CommentStripper::strip(std::string_view line, std::string* comment,
                                        bool* had_comment) {
  *had_comment = false;
  if (comment_ == 0) return line;
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  // Most lines hold neither a quote nor the comment character.
  if (std::memchr(line.data(), comment_, end) == nullptr &&
      std::memchr(line.data(), '"', end) == nullptr) {
    return line;
  }
  size_t cut = end;
  bool after_blank = true;  // the start of a line counts as after a blank
  for (size_t k = 0; k < end; ++k) {
    const char c = line[k];
    if (c == '"') quoted_ = !quoted_;
    if (!quoted_ && c == comment_ && after_blank) {
      cut = k;
      break;
    }
    after_blank = is_blank(c);
  }
  if (cut == end) return line;
  // The blanks before a comment go with it: before a note after a row they
  // would be a delimiter, and make an empty last cell, in a table of tabs.
  size_t kept = cut;
  while (kept > 0 && is_blank(line[kept - 1])) --kept;
  *had_comment = true;
  if (comment != nullptr) comment->assign(line.substr(cut + 1, end - cut - 1));
  kept_.assign(line.substr(0, kept));
  kept_.append(line.substr(end));
  return kept_;
}

std::string strip_comments(std::string_view text, char comment, std::vector<Comment>* comments) {
  if (comment == 0) return std::string(text);
  std::string out;
  out.reserve(text.size());
  CommentStripper stripper(comment);
  int line = 1;
  for (size_t i = 0; i < text.size(); ++line) {
    const size_t len = internal::line_length(text, i);
    std::string note;
    bool had = false;
    out.append(stripper.strip(text.substr(i, len), &note, &had));
    if (had) comments->push_back(Comment{line, std::move(note)});
    i += len;
  }
  return out;
}

}  // namespace dataprep
