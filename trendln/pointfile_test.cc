// SPDX-License-Identifier: MIT
#include "trendln/pointfile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace trendln {
namespace {

// Lines from memory, as a point file yields them.
class Lines : public textio::WholeLineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  const std::string& name() const override { return name_; }

 protected:
  bool read_line(std::string& line, textio::Where) override {
    if (next_ == lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::string name_ = "TRENDLN.INP";
};

TEST(CountLeftOut, CountsToTheEndABadValueOrTheMost) {
  const std::string rest =
      " points: only the first 1000 are fitted; dataprep --thin 1000 or --bins 1000 brings a "
      "table down to 1000 points";
  struct Case {
    std::vector<std::string> lines;
    int64_t most;
    std::string want;
  } cases[] = {
      {{}, 100, "TRENDLN.INP holds 1001" + rest},
      {{"1 2", "3", "4", "5 6 7"}, 100, "TRENDLN.INP holds 1004" + rest},
      // An x alone at the end is no point, as for the loader.
      {{"1 2", "3"}, 100, "TRENDLN.INP holds 1002" + rest},
      {{"1 2", "abc", "3 4"}, 100, "TRENDLN.INP holds at least 1002" + rest},
      {{"1 2", "1 2", "1 2"}, 1004, "TRENDLN.INP holds 1004" + rest},
      {{"1 2", "1 2", "1 2"}, 1003, "TRENDLN.INP holds more than 1003" + rest},
  };
  for (const Case& c : cases) {
    Lines file(c.lines);
    // The 1001st point has been read: the count starts after it.
    EXPECT_EQ(count_left_out(file, 1001, c.most), c.want) << c.want;
  }
}

}  // namespace
}  // namespace trendln
