// SPDX-License-Identifier: MIT
#include "fuzz/check.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Stops the run with a message on stderr, makes bytes readable for such messages, and takes fields
// in order off the front of an input.
void fault(const std::string& what) {
  std::fprintf(stderr, "\nFUZZ FAULT: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string visible(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    // The backslash is escaped too, as \x5c, so a shown \x is never literal input.
    if (c >= ' ' && c < 0x7f && c != '\\') {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  return s;
}

uint64_t Bytes::word(int bytes) {
  uint64_t w = 0;
  // Bytes 34 12 give 0x1234.
  for (int i = 0; i < bytes; ++i) w |= uint64_t{byte()} << (8 * i);
  return w;
}

std::string_view Bytes::rest() const {
  const size_t at = pos_ < size_ ? pos_ : size_;
  return {reinterpret_cast<const char*>(data_) + at, size_ - at};
}

}  // namespace fuzz
