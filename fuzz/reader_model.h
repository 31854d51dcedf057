// SPDX-License-Identifier: MIT
// A second, plain reading of the rules of list-directed input, for the reader
// fuzzer to hold textio's reader against.
//
// Where textio streams bytes and scans characters, this model first cuts the
// whole input into lines, cuts each line into lexemes (values, commas,
// slashes) and then walks the lexemes; numbers are converted by its own
// syntax check and strtod, integers by their digits.
#ifndef FUZZ_READER_MODEL_H_
#define FUZZ_READER_MODEL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fuzz {

enum class SourceKind { kPointFile, kKeyboard };

// The lines that a source yields from these bytes, up to its end.
//   point file: a line's data ends at its first CR or LF, what follows a CR
//     up to the LF is dropped, a last line needs no line end, and bytes 26
//     and 0 at the very end are not data;
//   keyboard: lines end at LF (a CR before it dropped); a line whose last
//     character is Ctrl-Z, or the end of the bytes, ends the input; a last
//     line without its LF counts unless it is empty.
std::vector<std::string> split_lines(std::string_view bytes, SourceKind kind);

// The outcome of one conversion or one read: 0 for a value, else the code.
// Real tokens: an optional sign, digits with an optional point (at least one
// digit), an optional exponent: E, e, D or d with an optional sign and
// digits, or a sign and digits alone. Written for strtod as mantissa, E, the
// exponent's sign and digits; longer than 100 characters is 6103, beyond the
// double range 6104.
int convert_real(std::string_view token, double* out);
// Integer tokens: [+-]digits, or base#digits with a base of 2..36 in
// decimal, 16 when left out; not one of these 6101; a value beyond
// 2147483647 6100.
int convert_integer(std::string_view token, int32_t* out);

using Slot = std::variant<int32_t, double>;

class ReaderModel {
 public:
  explicit ReaderModel(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // One list-directed read into `items` (their types fixed by the caller):
  // 0 with the values read, kEnd (-1) at the end of the input when the read
  // has the end-of-file branch, else the rejection code (6501 at the end).
  static constexpr int kEnd = -1;
  int read_list(std::vector<Slot>& items, bool eof_branch);
  // A one-character answer: 0 and *c, or 6501.
  int read_char(char* c);

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;  // the line that the next statement starts with
};

}  // namespace fuzz

#endif  // FUZZ_READER_MODEL_H_
