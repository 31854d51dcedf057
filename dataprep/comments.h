// SPDX-License-Identifier: MIT
// Comments in tables: gnuplot's .dat files, instrument logs and many other
// tables hold lines that begin with a comment character (# by default), and
// some end their rows with a note after one.
//
// strip_comments cuts every comment out of the text and keeps the lines
// where they were, so that line numbers stay those of the file. A comment
// begins at the comment character at the start of a line (after any blanks)
// or after a blank or a tab, outside quotes; a comment character straight
// after a delimiter or within a cell (#N/A, "#1") is text. The blanks before
// a comment go with it. A line that was only a comment becomes an empty line,
// which is no row.
//   "# T v\n1 2 # ok\n3 4\n", '#' -> "\n1 2\n3 4\n", comments {1 " T v"}, {2 " ok"}
//   "x,y\n1,#N/A\n", '#'         -> unchanged
//   "\"a # b\",1\n", '#'          -> unchanged
//   any text, comment 0          -> unchanged
#ifndef DATAPREP_COMMENTS_H_
#define DATAPREP_COMMENTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace dataprep {

constexpr char kDefaultComment = '#';

struct Comment {
  int line = 0;      // from 1
  std::string text;  // after the comment character, without the line end
};

// The text without its comments; *comments gets each comment in line order.
// `comment` 0: no comments, the text as it is.
std::string strip_comments(std::string_view text, char comment, std::vector<Comment>* comments);

// The same a line at a time (each with its line end), for a text read in
// blocks: a quoted cell may go on over lines.
class CommentStripper {
 public:
  explicit CommentStripper(char comment) : comment_(comment) {}
  // The line without its comment (a view of the line itself, or of a copy
  // held until the next call); the comment's text to *comment when there is
  // one and comment is not null.
  std::string_view strip(std::string_view line, std::string* comment, bool* had_comment);
  // Within a quoted cell that goes on over lines.
  bool in_quotes() const { return quoted_; }

 private:
  char comment_;
  bool quoted_ = false;
  std::string kept_;
};

}  // namespace dataprep

#endif  // DATAPREP_COMMENTS_H_
