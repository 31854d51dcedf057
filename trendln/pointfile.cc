// SPDX-License-Identifier: MIT
#include "trendln/pointfile.h"

namespace trendln {

// Fills x, then y, in one list read; a read that ends any way but kDone gives false.
bool read_point(textio::LineSource& file, double& x, double& y, textio::ReadObserver* observer,
                textio::Where where) {
  return textio::read_list(file, {&x, &y}, textio::EofBranch::kYes, observer, where) ==
         textio::ReadEnd::kDone;
}

}  // namespace trendln
