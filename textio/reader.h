// SPDX-License-Identifier: MIT
// Reading answers and numbers.
//
// read_char: one line through a text field of width 1: the first character as
// typed (no blank skipped, no case changed), a blank for an empty line.
//   [yes] -> 'y';  [ N] -> ' ';  [] -> ' '
//
// read_list: list-directed input. Items are filled in order from tokens
// separated by blanks, tabs, a comma (with the blanks around it) or the end of a
// line (lines are read on as needed; empty lines are skipped). A comma straight
// after a comma, or first in the statement, is a null value: the item keeps its
// value. A slash ends the read: the rest keep theirs. r*v repeats v for r items,
// r* gives r nulls. After the last item the rest of the line is skipped.
//   int   [  +5  ] -> 5;  [5 7] -> 5;  [16#1F] -> 31;  [#1F] -> 31
//   int   [5.0] -> F6101;  [2147483648] -> F6100;  [,] or [/] -> unchanged
//   real  [1.5 2.5] -> 1.5, 2.5;  [1D2 -3.5E-1] -> 100, -0.35;  [1.5+3] -> 1500
//   real  [2*4] -> 4, 4;  [1.5,,2] -> 1.5, unchanged;  [abc] -> F6103
//   repeat [0*1] -> F6502;  [2*3*1] -> F6503;  quoted text or (1,2) -> F6504
// A real beyond the double range is F6104; an integer token longer than the
// 256-character token buffer is F6101, a real token longer than 100 is F6103.
// Rejections raise READ(source name) reports. The end of the input raises F6501,
// except with the end-of-file branch, where the read stops and returns kEnd.
//
// A ReadObserver, when given, is told what the read takes, as it takes it, for
// tools that explain a read (which text filled which item, where it stopped);
// the read itself is the same with or without one.
#ifndef TEXTIO_READER_H_
#define TEXTIO_READER_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "textio/failure.h"
#include "textio/source.h"

namespace textio {

constexpr int kTokenBuffer = 256;
constexpr int kRealTokenMax = 100;

using Item = std::variant<int32_t*, double*>;
enum class ReadEnd { kDone, kEnd };
enum class EofBranch { kNo, kYes };

// Each call comes while the source's current line is the one that holds the
// text; a column counts bytes of that line from 0.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  // A value token (also r*v, r*, a quoted text or a pair), before it is
  // converted: when the conversion rejects it, this was the last call.
  virtual void token(size_t column, std::string_view text) = 0;
  // A comma that gives a null value.
  virtual void null_comma(size_t column) = 0;
  // A slash, which ends the read.
  virtual void slash(size_t column) = 0;
  // The next item is given the last token's value (converted after this call)
  // or, for a null, left as it was.
  virtual void item(bool null) = 0;
};

char read_char(LineSource& src, Where where = Where::current());
ReadEnd read_list(LineSource& src, std::initializer_list<Item> items,
                  EofBranch eof = EofBranch::kNo, Where where = Where::current());
ReadEnd read_list(LineSource& src, std::initializer_list<Item> items, EofBranch eof,
                  ReadObserver* observer, Where where = Where::current());

}  // namespace textio

#endif  // TEXTIO_READER_H_
