// SPDX-License-Identifier: MIT
// What a fuzz target does when the code under test is wrong: say what was
// expected and what came, then abort, so that libFuzzer keeps the input.
#ifndef FUZZ_CHECK_H_
#define FUZZ_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] void fault(const std::string& what);

// Shows bytes with every byte that is not printable ASCII as \xNN.
std::string visible(std::string_view bytes);

// Reads little-endian fields from a fuzz input; past its end every byte is 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint64_t word(int bytes);
  // The rest of the input.
  std::string_view rest() const;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz

#endif  // FUZZ_CHECK_H_
