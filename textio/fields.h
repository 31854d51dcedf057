// SPDX-License-Identifier: MIT
// Number fields and layouts: how a record is composed.
//
// Exponent field of width w with d digits. The magnitude is first expanded to
// 16 significant decimal digits, then rounded half up to d digits: a double
// rounding, which differs from printf's single rounding. The text is a minus
// sign for a negative value, the point, d digits and the exponent part (E, the
// sign and two digits; for |e| >= 100 the sign and three digits without the
// letter), right-justified in w blanks. Zero (also -0) has d zeros and E+00.
// The 16 digits are the correctly rounded conversion; an exact tie there
// (2^-23 = 1.1920928955078125e-7) goes to the even digit, as in std::to_chars.
//   expfield(1.5, 16, 8)          -> "   .15000000E+01"
//   expfield(-0.25, 13, 7)        -> "-.2500000E+00"
//   expfield(12345.678, 13, 7)    -> " .1234568E+05"
//   expfield(9.999999999, 16, 8)  -> "   .10000000E+02"
//   expfield(0.123456785, 16, 8)  -> "   .12345679E+00"  (16 digits end in ...850)
//   expfield(1e120, 16, 8)        -> "   .10000000+121"
//   expfield(-2.5e-150, 13, 7)    -> "-.2500000-149"
// A text longer than w is w asterisks; NaN and infinities, which the program
// never writes, are w asterisks too, and so is any value when d < 1. A width
// w <= 0 appends nothing.
//   expfield(-1.5, 12, 7)         -> "************"  (needs 13)
//
// Integer field of width w: the digits, a minus sign for a negative value,
// right-justified; too long -> w asterisks.
//   intfield(2, 3) -> "  2";  intfield(-7, 3) -> " -7";  intfield(1000, 3) -> "***"
// A width w <= 0 appends nothing.
//
// Layouts are lists of elements. Composing walks the layout placing values in
// order; after the last value it carries on through literal texts, column skips
// and record breaks up to the next field or the end. Column skips add pending
// blanks, written only in front of later characters of the same record, so a
// record never ends in blanks that come from skips.
#ifndef TEXTIO_FIELDS_H_
#define TEXTIO_FIELDS_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textio {

// Digits of the 16-digit expansion before rounding to a field's d digits.
constexpr int kExpansionDigits = 16;

void append_expfield(std::string& out, double v, int w, int d);
// The same field written at `out`, which has room for w characters, for a
// caller that lays out its own buffer; returns out + w (out when w <= 0).
char* put_expfield(char* out, double v, int w, int d);
// The same by the general conversion alone, which put_expfield() takes for
// the values outside its direct reach: the bits it must match elsewhere.
char* put_expfield_general(char* out, double v, int w, int d);
std::string expfield(double v, int w, int d);
void append_intfield(std::string& out, int32_t v, int w);
std::string intfield(int32_t v, int w);

struct Lit {
  std::string_view text;
  bool operator==(const Lit& o) const { return text == o.text; }
};
struct Skip {
  int n;
  bool operator==(const Skip&) const = default;
};
struct Break {
  bool operator==(const Break&) const = default;
};
struct Exp {
  int w, d;
  bool operator==(const Exp&) const = default;
};
struct Int {
  int w;
  bool operator==(const Int&) const = default;
};
using Element = std::variant<Lit, Skip, Break, Exp, Int>;
using Layout = std::initializer_list<Element>;
using Value = std::variant<double, int32_t>;

// The records of one write of `layout` with `values`; always at least one
// record. The values should match the fields in kind and count (the program's
// layouts always do). Otherwise: a value of the wrong kind renders as the
// field's w asterisks; with fewer values than fields the write stops at the
// first field that has no value (the elements before it are carried out);
// values beyond the last field are ignored. A skip with n <= 0 adds nothing.
//   compose({Skip{9}, Lit{"X"}, Skip{20}, Lit{"Y"}}, {}) -> {"         X                    Y"}
//   compose({Skip{1}, Lit{"-"}, Break{}}, {})            -> {" -", ""}
//   compose({Skip{2}, Int{3}, Lit{"+"}, Skip{4}}, {7})   -> {"    7+"}
//   compose({Skip{1}, Exp{13, 7}}, {int32_t{2}})         -> {" *************"}
std::vector<std::string> compose(Layout layout, std::initializer_list<Value> values);
// The same into `records`, whose strings are reused (no allocation once grown).
void compose(std::vector<std::string>& records, Layout layout, std::initializer_list<Value> values);

}  // namespace textio

#endif  // TEXTIO_FIELDS_H_
