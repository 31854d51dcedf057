// SPDX-License-Identifier: MIT
#include "fuzz/reader_model.h"

#include <cmath>
#include <cstdlib>

namespace fuzz {
namespace {

// Turns raw bytes into lines, lines into lexemes and lexemes into typed values, with failures
// returned as numeric codes. split_lines makes the kind of line list that a ReaderModel is built
// on; read_list and read_char then share the cursor next_, which moves a whole line at a time, so
// what a read leaves unused on its last line is not seen by the next. read_list lexes a line,
// decides whether a comma separates or stands for a null, and sends value texts to convert_integer
// or convert_real by the type the slot already holds.
constexpr char kCtrlZ = 26;
constexpr size_t kTokenLimit = 256;
constexpr size_t kRealLimit = 100;
constexpr uint64_t kLargest = 2147483647;
constexpr int kEndOfFile = 6501, kIntegerInput = 6100, kInvalidInteger = 6101, kInvalidReal = 6103,
              kRealOverflow = 6104, kRepeatCount = 6502, kMultipleRepeat = 6503, kListNumber = 6504;

struct Lexeme {
  enum Kind { kValue, kComma, kSlash } kind;
  std::string_view text;  // within the line lexed, which outlives it
};

// A delimiter closes the value before it, then adds its own lexeme if it is a comma or slash:
// "1,,2/" gives value 1, comma, comma, value 2, slash.
std::vector<Lexeme> lex(const std::string& line) {
  std::vector<Lexeme> out;
  size_t start = 0, i = 0;
  auto flush = [&] {
    // Empty stretches add nothing, so a value's text has at least one character and read_list can
    // look at t[0].
    if (i > start) out.push_back({Lexeme::kValue, std::string_view(line).substr(start, i - start)});
  };
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == ',' || c == '/') {
      flush();
      if (c == ',') out.push_back({Lexeme::kComma, {}});
      if (c == '/') out.push_back({Lexeme::kSlash, {}});
      start = i + 1;
    }
  }
  flush();
  return out;
}

bool all_decimal(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int digit_in_base(char c, int base) {
  // 99 is above the highest base, 36, so a character that is no digit or letter ends as -1.
  int d = 99;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// The value of digits that are all valid in `base`: 0, 6100 when too large.
int digits_value(std::string_view digits, int base, int64_t* v) {
  uint64_t m = 0;
  for (char c : digits) {
    m = m * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_in_base(c, base));
    // Tested after each digit, so m is at most 2147483647 before the next multiplication and
    // cannot wrap 64 bits, however long the text.
    if (m > kLargest) return kIntegerInput;
  }
  *v = static_cast<int64_t>(m);
  return 0;
}

}  // namespace

std::vector<std::string> split_lines(std::string_view bytes, SourceKind kind) {
  std::vector<std::string> lines;
  if (kind == SourceKind::kPointFile) {
    size_t at = 0;
    while (at < bytes.size()) {
      const size_t lf = bytes.find('\n', at);
      std::string_view raw = bytes.substr(at, lf == std::string_view::npos ? lf : lf - at);
      const size_t cr = raw.find('\r');
      std::string line(raw.substr(0, cr));
      // A CR also ends the line's data, so padding is stripped only when neither CR nor LF was
      // found.
      if (lf == std::string_view::npos && cr == std::string_view::npos) {
        // The last line, without its line end: its end-of-file padding goes.
        while (!line.empty() && (line.back() == kCtrlZ || line.back() == '\0')) line.pop_back();
        // "1\n" followed by a lone byte 26 gives one line; an empty line closed by LF is still
        // kept.
        if (!line.empty()) lines.push_back(line);
        break;
      }
      lines.push_back(line);
      if (lf == std::string_view::npos) break;
      at = lf + 1;
    }
    return lines;
  }
  size_t at = 0;
  for (;;) {
    const size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) {
      std::string last(bytes.substr(at));
      if (!last.empty() && last.back() != kCtrlZ) lines.push_back(last);
      return lines;
    }
    std::string line(bytes.substr(at, lf - at));
    // The CR goes first, so that a Ctrl-Z typed just before CR LF is seen as the last character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == kCtrlZ) return lines;
    lines.push_back(line);
    at = lf + 1;
  }
}

int convert_real(std::string_view t, double* out) {
  if (t.size() > kRealLimit) return kInvalidReal;
  size_t i = 0;
  auto run_of_digits = [&] {
    const size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return t.substr(from, i - from);
  };
  // Rebuilt in strtod's spelling: "1.5D+3" becomes "1.5E+3", and "2-3" becomes "2E-3", which is
  // 0.002.
  std::string c;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
  std::string_view whole = run_of_digits();
  std::string_view fraction;
  bool point = false;
  if (i < t.size() && t[i] == '.') {
    point = true;
    ++i;
    fraction = run_of_digits();
  }
  if (whole.empty() && fraction.empty()) return kInvalidReal;
  c += std::string(whole) + (point ? "." : "") + std::string(fraction);
  if (i < t.size()) {
    const char letter = t[i];
    std::string sign;
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) sign = t[i++];
    } else if (letter == '+' || letter == '-') {
      sign = t[i++];
    } else {
      return kInvalidReal;
    }
    std::string_view exponent = run_of_digits();
    if (exponent.empty() || i != t.size()) return kInvalidReal;
    c += "E" + sign + std::string(exponent);
  }
  const double v = std::strtod(c.c_str(), nullptr);
  // The syntax check lets no "inf" through to strtod, so an infinity here means overflow; a value
  // too small is accepted as strtod gives it.
  if (std::isinf(v)) return kRealOverflow;
  *out = v;
  return 0;
}

int convert_integer(std::string_view t, int32_t* out) {
  int64_t v = 0;
  const size_t hash = t.find('#');
  if (hash != std::string_view::npos) {
    std::string_view base_text = t.substr(0, hash), digits = t.substr(hash + 1);
    int base = 16;
    if (!base_text.empty()) {
      // Leading zeros are allowed; a long run of digits is no base anyway.
      const size_t first = base_text.find_first_not_of('0');
      // All zeros become "0", as substr would throw on npos; base 0 is then rejected below.
      // "0016#FF" keeps "16" and gives 255.
      std::string_view significant =
          first == std::string_view::npos ? std::string_view("0") : base_text.substr(first);
      if (!all_decimal(base_text) || significant.size() > 2) return kInvalidInteger;
      base = std::atoi(std::string(significant).c_str());
    }
    if (base < 2 || base > 36 || digits.empty()) return kInvalidInteger;
    // Checked before converting, so a bad digit gives 6101 even where the digits before it are
    // already too large.
    for (char c : digits) {
      if (digit_in_base(c, base) < 0) return kInvalidInteger;
    }
    const int code = digits_value(digits, base, &v);
    if (code != 0) return code;
    *out = static_cast<int32_t>(v);
    return 0;
  }
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  if (t.empty() || !all_decimal(t)) return kInvalidInteger;
  // The sign is applied after the range check, so -2147483648 gives 6100 too.
  const int code = digits_value(t, 10, &v);
  if (code != 0) return code;
  *out = static_cast<int32_t>(negative ? -v : v);
  return 0;
}

int ReaderModel::read_char(char* c) {
  if (next_ == lines_.size()) return kEndOfFile;
  // Takes the whole line, though just its first character is used; an empty line answers as a
  // blank.
  const std::string& line = lines_[next_++];
  *c = line.empty() ? ' ' : line[0];
  return 0;
}

int ReaderModel::read_list(std::vector<Slot>& items, bool eof_branch) {
  size_t item = 0;
  bool after_value = false;  // a comma after a value separates; any other is a null
  int64_t repeats = 0;
  std::string_view repeated;  // within the current line

  // Fills the next item from a value text ("" keeps it): 0 or the code.
  auto fill = [&](std::string_view text) -> int {
    // Callers make sure that item is below items.size(). Slots filled before a failing one keep
    // their new values.
    Slot& slot = items[item++];
    if (text.empty()) return 0;
    if (text[0] == '\'' || text[0] == '(') return kListNumber;
    if (auto* i = std::get_if<int32_t>(&slot)) return convert_integer(text, i);
    return convert_real(text, &std::get<double>(slot));
  };

  while (item < items.size()) {
    // Reached only while items are unfilled, so a read satisfied by the last line succeeds; blank
    // lines are passed over.
    if (next_ == lines_.size()) return eof_branch ? kEnd : kEndOfFile;
    const std::vector<Lexeme> lexemes = lex(lines_[next_++]);
    for (const Lexeme& l : lexemes) {
      if (item == items.size()) break;
      // A slash ends the read with success, and the remaining items keep their old values.
      if (l.kind == Lexeme::kSlash) return 0;
      if (l.kind == Lexeme::kComma) {
        // For "1,,2" the first comma separates and the second skips an item. The flag carries over
        // line ends, so a comma opening the line after a value still separates.
        if (!after_value) {
          const int code = fill("");
          if (code != 0) return code;
        }
        after_value = false;
        continue;
      }
      after_value = true;
      const std::string_view t = l.text;
      if (t[0] == '\'' || t[0] == '(') return kListNumber;
      // This comes before the '*' is looked for, so the limit covers count and value together.
      if (t.size() > kTokenLimit) {
        return std::holds_alternative<int32_t>(items[item]) ? kInvalidInteger : kInvalidReal;
      }
      const size_t star = t.find('*');
      if (star == std::string_view::npos) {
        const int code = fill(t);
        if (code != 0) return code;
        continue;
      }
      int32_t count;
      // The count follows the integer rules, base form included: "16#A*1" repeats ten times, and
      // "*5" gives 6101 for its empty count.
      const int count_code = convert_integer(t.substr(0, star), &count);
      if (count_code != 0) return count_code;
      if (count <= 0) return kRepeatCount;
      repeated = t.substr(star + 1);
      if (repeated.find('*') != std::string_view::npos) return kMultipleRepeat;
      // Repeats beyond the last item are dropped, and "3*" with no value leaves three items
      // unchanged.
      for (repeats = count; repeats > 0 && item < items.size(); --repeats) {
        const int code = fill(repeated);
        if (code != 0) return code;
      }
    }
  }
  return 0;
}

}  // namespace fuzz
