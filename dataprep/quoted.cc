// SPDX-License-Identifier: MIT
#include "dataprep/quoted.h"

#include <algorithm>

#include "trendln/command_line.h"

namespace dataprep {
namespace {

// Prepares text for a message: the size settles whether to cut, the cut falls on a character
// boundary, and what is left goes to shown_argument in the pieces between byte-order marks, which
// are spelled out here.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string quoted(std::string_view text) { return quoted(text, text.size()); }

std::string quoted(std::string_view text, size_t size, Whole whole) {
  // A size smaller than the text at hand is raised to it, so the message does not name too few
  // bytes.
  if (whole == Whole::kSize) size = std::max(size, text.size());
  // With kMore even a short text counts as cut: "ab" with size 2 ends in ..." (more than 2 bytes).
  const bool cut = size > kQuotedMax || whole == Whole::kMore;
  if (cut) {
    // Cut before a character, not inside one.
    size_t end = std::min(text.size(), kQuotedMax);
    while (end > 0 && end < text.size() && is_continuation(text[end])) --end;
    text = text.substr(0, end);
  }
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    const size_t bom = text.find(kByteOrderMark, at);
    const size_t end = bom == std::string_view::npos ? text.size() : bom;
    shown += trendln::shown_argument(text.substr(at, end - at));
    if (bom == std::string_view::npos) break;
    shown += "\\xef\\xbb\\xbf";
    at = bom + kByteOrderMark.size();
  }
  std::string q = "\"" + shown;
  if (!cut) return q + "\"";
  q += "...\" (";
  q += whole == Whole::kMore ? "more than " : "";
  return q + std::to_string(size) + " bytes)";
  return q;
}

}  // namespace dataprep
