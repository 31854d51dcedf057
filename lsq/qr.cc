// SPDX-License-Identifier: MIT
#include "lsq/qr.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace lsq {
namespace {

// The QR's work matrix in one of two forms; both hold the same extended
// values, and its columns are w.n long, one after the other (so that a few
// points touch a page or two, not one page a column).
//
// Each value as the sum of two doubles, hi + lo: the processor loads and
// stores an extended value in memory many times slower than a double (it
// does little else in the QR), while the sum of two doubles and the split of
// a value into them are exact. They are exact while no value overflows the
// double range or comes so near 0 that lo underflows (hi + lo holds 64 bits
// down to 2^-958); factor() checks that with the flags and otherwise does the
// work again in ExtendedCells.
// (The two parts in two arrays: side by side, the compiler would join their
// stores into one vector store, which waits for both to be moved over from
// the extended registers.)
struct SplitCells {
  double* hi;
  double* lo;
  int32_t n;
  Ext get(int32_t i, int32_t j) const {
    const size_t at = static_cast<size_t>(j) * n + i;
    return Ext{hi[at]} + lo[at];
  }
  void set(int32_t i, int32_t j, Ext value) const {
    const size_t at = static_cast<size_t>(j) * n + i;
    hi[at] = static_cast<double>(value);
    lo[at] = static_cast<double>(value - hi[at]);
  }
};

struct ExtendedCells {
  Ext* cell;
  int32_t n;
  Ext get(int32_t i, int32_t j) const { return cell[static_cast<size_t>(j) * n + i]; }
  void set(int32_t i, int32_t j, Ext value) const { cell[static_cast<size_t>(j) * n + i] = value; }
};

// The powers of points i.. (kCount of them) side by side: each point's
// products are a chain, and chains side by side keep the processor busy
// where one would leave it waiting on each product in turn.

// The sums of squares of columns j.. over all the points.
template <int kCount, class Cells>
void column_squares(const Cells& v, int32_t j, Ext* out) {
  std::array<Ext, kCount> s{};
  for (int32_t i = 0; i < v.n; ++i) {
    for (int32_t c = 0; c < kCount; ++c) {
      const Ext value = v.get(i, j + c);
      s[c] += value * value;
    }
  }
  for (int32_t c = 0; c < kCount; ++c) out[j + c] = s[c];
}

// The products of reflector k (u = v(k:, k)) with columns j.., times beta.
template <int kCount, class Cells>
void reflector_products(const Cells& v, int32_t k, int32_t j, Ext beta, Ext* s) {
  std::array<Ext, kCount> sum{};
  for (int32_t i = k; i < v.n; ++i) {
    const Ext u = v.get(i, k);
    for (int32_t c = 0; c < kCount; ++c) sum[c] += u * v.get(i, j + c);
  }
  for (int32_t c = 0; c < kCount; ++c) s[j + c] = sum[c] * beta;
}

// Reflector k, I - beta u u', applied to columns j.. (s: beta u' v_j), and
// in the same pass over the points the products of the next reflector
// (column k + 1, already reflected) with the new values, times its beta,
// into s_next: the reflected values are used as they are made instead of
// being loaded again (an extended load is slow), each product still taken
// of the same rounded value and summed in order.
template <int kCount, class Cells>
void reflect_and_multiply(const Cells& v, int32_t k, int32_t j, const Ext* s, Ext beta_next,
                          Ext* s_next) {
  std::array<Ext, kCount> sum{};
  const Ext head = v.get(k, k);
  for (int32_t c = 0; c < kCount; ++c) v.set(k, j + c, v.get(k, j + c) - s[j + c] * head);
  for (int32_t i = k + 1; i < v.n; ++i) {
    const Ext u = v.get(i, k);
    const Ext u_next = v.get(i, k + 1);
    for (int32_t c = 0; c < kCount; ++c) {
      const Ext reflected = v.get(i, j + c) - s[j + c] * u;
      v.set(i, j + c, reflected);
      sum[c] += u_next * reflected;
    }
  }
  for (int32_t c = 0; c < kCount; ++c) s_next[j + c] = sum[c] * beta_next;
}

// Column k's reflector from its sum of squares below the diagonal: false
// when the column leaves nothing there. u = v(k:, k) - alpha e_k takes the
// place of the column; the reflector is I - beta u u'.
template <class Cells>
bool make_reflector(Work& w, const Cells& v, int32_t k, Ext norm2, Ext* beta) {
  const Ext norm = std::sqrt(norm2);
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  const Ext head = v.get(k, k);
  const Ext alpha = head > 0 ? -norm : norm;
  v.set(k, k, head - alpha);
  *beta = 1 / (norm * (norm + std::fabs(head)));
  w.r[k][k] = alpha;
  return true;
}

// Householder QR of the Vandermonde matrix of t, columns 0..columns-1; a
// column that leaves nothing below the diagonal ends the usable columns.
// Each reflector's products with the columns after it are had in the pass
// that applies the reflector before it.
template <class Cells>
void factor_in(Work& w, const Cells& v) {
  const int32_t n = w.n;
  for (int32_t i = 0; i < n; ++i) {
    const Ext t = narrow(w.t(i));
    Ext pw = 1;
    for (int32_t j = 0; j < w.columns; ++j) {
      v.set(i, j, pw);
      pw *= t;
    }
  }
  Ext squares[kMaxTerms]{};
  in_groups<4>(0, w.columns, [&](auto count, int32_t j) {
    column_squares<decltype(count)::value>(v, j, squares);
  });
  for (int32_t j = 0; j < w.columns; ++j) w.colnorm[j] = std::sqrt(squares[j]);
  // s: beta u' v_j of the reflector being applied, for the columns after it.
  Ext s[kMaxTerms]{}, s_next[kMaxTerms]{};
  Ext beta = 0;
  if (w.columns > 0 && !make_reflector(w, v, 0, squares[0], &beta)) w.columns = 0;
  in_groups<4>(1, w.columns, [&](auto count, int32_t j) {
    reflector_products<decltype(count)::value>(v, 0, j, beta, s);
  });
  for (int32_t k = 0; k + 1 < w.columns; ++k) {
    // Column k + 1 through reflector k, and its sum of squares below the
    // diagonal, which makes the next reflector.
    const int32_t next = k + 1;
    v.set(k, next, v.get(k, next) - s[next] * v.get(k, k));
    Ext norm2 = 0;
    for (int32_t i = next; i < n; ++i) {
      const Ext reflected = v.get(i, next) - s[next] * v.get(i, k);
      v.set(i, next, reflected);
      norm2 += reflected * reflected;
    }
    Ext beta_next = 0;
    if (!make_reflector(w, v, next, norm2, &beta_next)) {
      w.columns = next;
      break;
    }
    // Two columns at a time: with their two products and the two reflectors'
    // values that is all the extended registers hold.
    in_groups<2>(next + 1, w.columns, [&](auto count, int32_t j) {
      reflect_and_multiply<decltype(count)::value>(v, k, j, s, beta_next, s_next);
    });
    std::copy(s_next, s_next + w.columns, s);
  }
  for (int32_t k = 0; k < w.columns; ++k) {
    for (int32_t j = k + 1; j < w.columns; ++j) w.r[k][j] = v.get(k, j);
  }
}

}  // namespace

// The QR in SplitCells, or in ExtendedCells where a value could not be split
// exactly (a conversion underflowed or overflowed, or met an infinity).

void factor(Work& w, bool split_cells) {
  const int32_t columns = w.columns;
  constexpr int kInexactSplit = FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID;
  std::feclearexcept(FE_ALL_EXCEPT);
  if (split_cells) factor_in(w, SplitCells{w.v_hi.data(), w.v_lo.data(), w.n});
  if (!split_cells || std::fetestexcept(kInexactSplit) != 0) {
    w.columns = columns;
    factor_in(w, ExtendedCells{w.v.data(), w.n});
  }
  // X = R^-1 by columns: column j depends only on the leading j + 1 columns of R.
  for (int32_t j = 0; j < w.columns; ++j) {
    w.x[j][j] = 1 / w.r[j][j];
    for (int32_t i = j - 1; i >= 0; --i) {
      Ext s = 0;
      for (int32_t k = i + 1; k <= j; ++k) s += w.r[i][k] * w.x[k][j];
      w.x[i][j] = -s / w.r[i][i];
    }
  }
}

}  // namespace lsq
