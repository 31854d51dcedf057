// SPDX-License-Identifier: MIT
// One-character answers and list-directed number input.
#include "textio/reader.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#if defined(__SSE2_MATH__)
#include <xmmintrin.h>
#endif

#include "textio/guard.h"

namespace textio {
namespace {

constexpr int64_t kInt32Max = 2147483647;
constexpr int kMinBase = 2;
constexpr int kMaxBase = 36;
constexpr int kDefaultBase = 16;  // the base of [#1F], whose base is left out

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool ends_token(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// A quoted text or a complex pair: never a number.
bool is_text_or_complex(std::string_view t) { return !t.empty() && (t[0] == '\'' || t[0] == '('); }

int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return kMaxBase;  // a digit in no base
}

// The magnitude of digits in a base: 0 and *v, or the failure code. Leading
// zeros are fine; the value is held at kInt32Max + 1 once it is too large, so
// long runs of digits cannot overflow the accumulator.
int magnitude(std::string_view digits, int base, int64_t* v) {
  if (digits.empty()) return kInvalidInteger;
  int64_t m = 0;
  bool too_large = false;
  for (char c : digits) {
    int d = digit_value(c);
    if (d >= base) return kInvalidInteger;
    m = m * base + d;
    if (m > kInt32Max) {
      too_large = true;
      m = kInt32Max + 1;
    }
  }
  if (too_large) return kIntegerInput;
  *v = m;
  return 0;
}

// [+-]digits, base#digits or #digits: 0 and *out, or the failure code.
int to_integer(std::string_view t, int32_t* out) {
  int64_t m;
  size_t hash = t.find('#');
  if (hash != std::string_view::npos) {
    int base = kDefaultBase;
    if (hash > 0) {
      int64_t b;
      std::string_view bt = t.substr(0, hash);
      for (char c : bt) {
        if (!is_digit(c)) return kInvalidInteger;
      }
      if (magnitude(bt, 10, &b) != 0 || b < kMinBase || b > kMaxBase) return kInvalidInteger;
      base = static_cast<int>(b);
    }
    int code = magnitude(t.substr(hash + 1), base, &m);
    if (code != 0) return code;
    *out = static_cast<int32_t>(m);
    return 0;
  }
  bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && is_sign(t[0])) t.remove_prefix(1);
  for (char c : t) {
    if (!is_digit(c)) return kInvalidInteger;
  }
  int code = magnitude(t, 10, &m);
  if (code != 0) return code;
  *out = static_cast<int32_t>(negative ? -m : m);
  return 0;
}

// Rewrites a real token in the syntax of from_chars into c (room for the
// token and one more character), *size its length: D becomes E, the exponent
// that is only a sign and digits ([1.5+3]) gets its E, and a plus sign in
// front goes (from_chars takes none). False when the token is not a real.
bool c_syntax(std::string_view t, char* c, size_t* size) {
  size_t i = 0, n = 0;
  auto digits = [&] {
    size_t count = 0;
    while (i < t.size() && is_digit(t[i])) {
      c[n++] = t[i++];
      ++count;
    }
    return count;
  };
  if (i < t.size() && is_sign(t[i])) {
    if (t[i] == '-') c[n++] = '-';
    ++i;
  }
  size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    c[n++] = t[i++];
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  *size = n;
  if (i == t.size()) return true;
  char e = t[i];
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    ++i;
    c[n++] = 'E';
    if (i < t.size() && is_sign(t[i])) c[n++] = t[i++];
  } else if (is_sign(e)) {
    c[n++] = 'E';
    c[n++] = t[i++];
  } else {
    return false;
  }
  const bool exponent = digits() > 0;
  *size = n;
  return exponent && i == t.size();
}

// The floating-point status flags, as a conversion must leave them: the
// conversion may raise inexact or underflow, which belong to reading, not to
// the program's arithmetic, so they are put back before the next guarded
// statement tests them. from_chars computes in SSE arithmetic only, so only
// its status register can change: reading it is cheap, and it is written
// back only when it changed (saving and restoring the whole floating-point
// state takes more time than the conversion itself).
#if defined(__SSE2_MATH__)
class ConversionFlags {
 public:
  ConversionFlags() : csr_(_mm_getcsr()) {}
  ~ConversionFlags() {
    if (_mm_getcsr() != csr_) _mm_setcsr(csr_);
  }
  ConversionFlags(const ConversionFlags&) = delete;
  ConversionFlags& operator=(const ConversionFlags&) = delete;

 private:
  unsigned int csr_;
};
#else
using ConversionFlags = KeepFlags;
#endif

// A real token: 0 and *out, or the failure code. from_chars gives the
// nearest double to the decimal, as the C library's strtod does, in a
// fraction of its time.
int to_real(std::string_view t, double* out) {
  char c[kRealTokenMax + 1];
  size_t n = 0;
  if (t.size() > static_cast<size_t>(kRealTokenMax) || !c_syntax(t, c, &n)) return kInvalidReal;
  double v = 0;
  fast_float::from_chars_result r;
  {
    const ConversionFlags keep;
    r = fast_float::from_chars(c, c + n, v);
  }
  // Every text that c_syntax passes is a number that from_chars reads whole.
  if (r.ec != std::errc() || r.ptr != c + n) return kInvalidReal;
  if (std::isinf(v)) return kRealOverflow;
  *out = v;
  return 0;
}

// Converts a value token into an item: 0, or the failure code.
int convert_into(std::string_view t, const Item& item) {
  if (is_text_or_complex(t)) return kListNumber;
  if (auto* i = std::get_if<int32_t*>(&item)) {
    int32_t v;
    int code = to_integer(t, &v);
    if (code == 0) **i = v;
    return code;
  }
  double v;
  int code = to_real(t, &v);
  if (code == 0) *std::get<double*>(item) = v;
  return code;
}

int type_code(const Item& item) {
  return std::holds_alternative<int32_t*>(item) ? kInvalidInteger : kInvalidReal;
}

// One read statement: its place in the source's current line, a piece of
// it at a time (more()), so that no line is held whole.
class Statement {
 public:
  Statement(LineSource& src, Where where) : src_(src), where_(where) {}

  [[noreturn]] void reject(int code) {
    if (token_taken_) {
      ValuePlace place{src_.line_number(), token_column_, std::string(last_.substr(0, kShownValue)),
                       token_size_};
      src_.note_rejected_value(std::move(place));
    }
    fail(code, Stmt::kRead, src_.name(), where_);
  }

  // Moves to the next character that is not a blank, a tab or a line end,
  // reading lines as needed; false at the end of the input.
  bool skip_blanks() {
    for (;;) {
      if (piece_.empty()) {
        if (have_line_) piece_ = src_.more(where_);
        if (piece_.empty()) {
          if (!src_.next_line(where_)) return false;
          have_line_ = true;
          continue;
        }
      }
      size_t i = 0;
      while (i < piece_.size() && (piece_[i] == ' ' || piece_[i] == '\t')) ++i;
      advance(i);
      if (!piece_.empty()) return true;
    }
  }
  char peek() const { return piece_[0]; }
  size_t column() const { return src_.column(); }
  void take() { advance(1); }

  // The token from here to the next separator, slash or line end; of one
  // longer than the token buffer, its first kTokenBuffer + 1 characters
  // (enough to reject it), and the rest is not read. The text stays valid
  // while no more of the line is read.
  std::string_view token() {
    token_column_ = src_.column();
    token_taken_ = true;
    size_t i = 0;
    while (i < piece_.size() && !ends_token(piece_[i])) ++i;
    if (i < piece_.size()) {
      // The usual case: the token ends within the piece.
      last_ = piece_.substr(0, i);
      token_size_ = i;
      advance(i);
      return last_;
    }
    // The token reaches the end of the piece: collected across pieces.
    constexpr size_t kKept = static_cast<size_t>(kTokenBuffer) + 1;
    collected_.assign(piece_.substr(0, std::min(i, kKept)));
    token_size_ = i;
    advance(i);
    while (collected_.size() < kKept) {
      piece_ = src_.more(where_);
      if (piece_.empty()) break;  // the line's end ends the token
      i = 0;
      while (i < piece_.size() && !ends_token(piece_[i])) ++i;
      collected_.append(piece_.substr(0, std::min(i, kKept - collected_.size())));
      token_size_ += i;
      advance(i);
      if (!piece_.empty()) break;
    }
    last_ = collected_;
    return last_;
  }

 private:
  void advance(size_t n) {
    src_.take(n);
    piece_.remove_prefix(n);
  }
  LineSource& src_;
  Where where_;
  std::string_view piece_;  // the rest of the source's last piece
  bool have_line_ = false;
  std::string collected_;  // a token that spans pieces
  std::string_view last_;  // the last token
  size_t token_column_ = 0, token_size_ = 0;
  bool token_taken_ = false;
};

// What came last, for telling a separating comma from a null value.
enum class After { kStart, kValue, kComma };

}  // namespace

char read_char(LineSource& src, Where where) {
  fpcheck(where);
  src.begin_read(where);
  if (!src.next_line(where)) fail(kEndOfFile, Stmt::kRead, src.name(), where);
  // The rest of the line is passed over by the next read of the source.
  const std::string_view first = src.more(where);
  return first.empty() ? ' ' : first[0];
}

ReadEnd read_list(LineSource& src, std::initializer_list<Item> items, EofBranch eof, Where where) {
  return read_list(src, items, eof, nullptr, where);
}

ReadEnd read_list(LineSource& src, std::initializer_list<Item> items, EofBranch eof,
                  ReadObserver* observer, Where where) {
  fpcheck(where);
  src.begin_read(where);
  Statement st(src, where);
  After after = After::kStart;
  int64_t repeats = 0;  // items still to take the repeated value
  // The repeated value, empty for repeated nulls: a view of the current line,
  // which stays while repeats are left (a line is read only when none is).
  std::string_view repeated;

  for (const Item& item : items) {
    while (repeats == 0) {
      if (!st.skip_blanks()) {
        if (eof == EofBranch::kYes) return ReadEnd::kEnd;
        st.reject(kEndOfFile);
      }
      char c = st.peek();
      if (c == '/') {
        if (observer) observer->slash(st.column());
        return ReadEnd::kDone;
      }
      if (c == ',') {
        const size_t column = st.column();
        st.take();
        // The comma that follows a value (after any blanks or line ends) is
        // that value's separator; any other comma is a null value.
        bool null = after != After::kValue;
        after = After::kComma;
        if (null) {
          if (observer) observer->null_comma(column);
          repeats = 1;
          repeated = {};
        }
        continue;
      }
      const size_t column = st.column();
      std::string_view t = st.token();
      if (observer) observer->token(column, t);
      after = After::kValue;
      if (is_text_or_complex(t)) st.reject(kListNumber);
      if (t.size() > static_cast<size_t>(kTokenBuffer)) st.reject(type_code(item));
      size_t star = t.find('*');
      if (star == std::string_view::npos) {
        repeats = 1;
        repeated = t;
        break;
      }
      int32_t r;
      int code = to_integer(t.substr(0, star), &r);
      if (code != 0) st.reject(code);
      if (r <= 0) st.reject(kRepeatCount);
      std::string_view value = t.substr(star + 1);
      if (value.find('*') != std::string_view::npos) st.reject(kMultipleRepeat);
      repeats = r;
      repeated = value;
    }
    --repeats;
    if (observer) observer->item(repeated.empty());
    if (!repeated.empty()) {
      int code = convert_into(repeated, item);
      if (code != 0) st.reject(code);
    }
  }
  return ReadEnd::kDone;
}

}  // namespace textio
