// SPDX-License-Identifier: MIT
#include "dataprep/comments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dataprep {
namespace {

// Passes whole texts through strip_comments and checks both the text that remains and the line and
// content of the comments cut out, over different line ends, quotes and comment characters.
TEST(StripCommentsTest, Cases) {
  struct Case {
    const char* what;
    std::string text;
    char comment;
    std::string want;
    std::vector<std::pair<int, std::string>> comments;
  } cases[] = {
      {"lines and notes", "# T v\n1 2 # ok\n3 4\n", '#', "\n1 2\n3 4\n", {{1, " T v"}, {2, " ok"}}},
      {"after blanks and tabs, every line end",
       " \t#a\r\n1\t#b\r3#c\n",
       '#',
       "\r\n1\r3#c\n",
       {{1, "a"}, {2, "b"}}},
      {"a last line without its end", "1 2\n#end", '#', "1 2\n", {{2, "end"}}},
      {"after a delimiter or within a cell it is text",
       "x,y\n1,#N/A\n2,a#b\n",
       '#',
       "x,y\n1,#N/A\n2,a#b\n",
       {}},
      {"within quotes, over lines too",
       "\"a # b\",1\n\"c\n# d\",2 # e\n",
       '#',
       "\"a # b\",1\n\"c\n# d\",2\n",
       {{3, " e"}}},
      {"another character", "% x y\n1 2 % n\n# 3\n", '%', "\n1 2\n# 3\n", {{1, " x y"}, {2, " n"}}},
      {"none", "# 1 2\n", 0, "# 1 2\n", {}},
  };
  for (const Case& c : cases) {
    // Fresh for each case, because strip_comments appends without clearing.
    std::vector<Comment> got;
    EXPECT_EQ(strip_comments(c.text, c.comment, &got), c.want) << c.what;
    std::vector<std::pair<int, std::string>> pairs;
    pairs.reserve(got.size());
    // Comment has no operator==, so its fields are copied into pairs that can be compared.
    for (const Comment& k : got) pairs.emplace_back(k.line, k.text);
    EXPECT_EQ(pairs, c.comments) << c.what;
  }
}

}  // namespace
}  // namespace dataprep
