// SPDX-License-Identifier: MIT
#include "dataprep/quoted.h"

#include "trendln/command_line.h"

namespace dataprep {

// Sets quotes around the text; quotes inside it get no special treatment here.
std::string quoted(std::string_view text) {
  std::string q = "\"";
  q += trendln::shown_argument(text);
  q += '"';
  return q;
}

}  // namespace dataprep
