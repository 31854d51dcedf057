// SPDX-License-Identifier: MIT
#include "trendln/stable.h"

#include <immintrin.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

#include "textio/pages.h"
#include "textio/processor.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the QR and its bounds assume the x87 80-bit long double");

static_assert(kMaxTerms == kMaxOrder + 1 && kMaxFitPoints == kMaxPoints);

using Ld = long double;

// The unit roundoff of long double, and the constants of the error bounds.
constexpr Ld kUnit = 0x1p-64L;
// The QR's backward error is |dv_j| <= c N n u |v_j| for a small constant c;
// 16 leaves room for any reasonable accounting of it.
constexpr Ld kQrConstant = 16;
// Bounds are computed in long double and enlarged by this to cover their own
// rounding; the final bound is doubled.
constexpr Ld kSlack = 1 + 0x1p-40L;
constexpr Ld kSafety = 2;
// The corrected seminormal steps stop when every bound is below this share of
// the largest coefficient, when a step no longer shrinks the bound, or after
// kMaxPasses steps.
constexpr Ld kEnough = 0x1p-64L;
constexpr int kMaxPasses = 5;
// F must be this close to the identity for the bound to hold.
constexpr Ld kMaxEta = 0.5L;

constexpr Ld gamma(Ld k, Ld u) { return k * u / (1 - k * u); }

// The scaled variable of the loaded points: t = (x - c) / 2^xexp, and y
// taken as y / 2^yexp.
struct Scaling {
  double c = 0;
  int32_t xexp = 0, yexp = 0;
};

// The leading n x n block's bound on |F - I| (F = X'GX), or a value at or
// above kMaxEta when it cannot be had; also the Frobenius norms of X and V.
struct Conditioning {
  Ld eta = 0, xnorm = 0, vnorm = 0;
  std::array<Ld, kMaxTerms> xrow{};  // |row j of X|
};

// One pass over the points: g = V'(y - Vb) in wide precision and the
// residual sum of squares of b. The rounding of g is bounded in two parts: the
// residual's own, dr (a vector over the points, which reaches g through V'),
// and that of the products and sums that make g from it, which is a multiple
// (depending on the order) of size.
struct Pass {
  std::array<Wide, kMaxTerms> g{};
  Ld dr = 0;                         // |r - r*|, Euclidean, over the points
  std::array<Ld, kMaxTerms> size{};  // the sum of |t^j| |r| over the points
  Wide rss{};
};

// An order's corrected seminormal steps, kept between calls so that they can
// pause once the caller has what it asked (stable_fit_until()) and resume
// later into exactly the steps that an uninterrupted run takes.
// Its fit is in g_fits: while not done, the status decided so far (kFailed)
// with the condition number, the steps taken and the residual of the last
// one, unscaled. (All zeros at the start, as Work is.)
struct Refinement {
  bool begun = false;
  bool done = false;  // g_fits holds the complete fit
  bool can_pause = false;
  Conditioning k;
  std::array<Wide, kMaxTerms> b{};
  std::array<Ld, kMaxTerms> eb{};
  Ld last = 0;  // the worst bound of the step before
};

struct Work {
  bool ready = false;
  bool failed = false;  // the scaled points are not exact, or overflow
  int32_t n = 0;        // points
  int32_t distinct = 0;
  int32_t columns = 0;  // usable columns of the QR
  Scaling scaling;
  std::array<Wide, kMaxPoints> t{};
  std::array<double, kMaxPoints> y{};
  // The powers t^j in wide precision by repeated products, point by point.
  // Held as two arrays, the high and the low parts, so that the pass over the
  // terms of a point runs on whole vectors of them.
  std::array<double, static_cast<size_t>(kMaxPoints) * kMaxTerms> pw_hi{}, pw_lo{};
  std::array<double, static_cast<size_t>(kMaxPoints) * kMaxTerms> apw{};  // |t|^j, rounded up
  // The QR's work matrix, column-major with columns w.n long: as pairs of
  // doubles (SplitCells) or, where those cannot hold it, as extended values.
  std::array<double, static_cast<size_t>(kMaxPoints) * kMaxTerms> v_hi{}, v_lo{};
  std::array<Ld, static_cast<size_t>(kMaxPoints) * kMaxTerms> v{};
  Ld r[kMaxTerms][kMaxTerms]{};
  Ld x[kMaxTerms][kMaxTerms]{};  // the computed inverse of r
  Ld colnorm[kMaxTerms]{};       // |v_j| of the matrix before the QR
  double ymax = 0;               // the largest |y| as scaled
  // The rows of the arrays that map_work() mapped: pages once mapped stay so.
  int32_t mapped_points = 0, mapped_columns = 0;
  // The first step of every order starts from b = 0, so its residual is y
  // and its g = V'y: the same, term by term, for every order. It is had once,
  // for all usable columns, at the first fit that needs it.
  bool first_ready = false;
  Pass first;
  // The orders' steps: a pass that shows the stable fit of order m also
  // needs that of m - 1, and the user may come back to an order.
  std::array<Refinement, kMaxTerms> orders{};
};

// Work is all zeros until used, so that it costs no space in the program's
// file and no page of memory that a run does not touch; a member with another
// initial value would move all of its 680 KB into the file's data, loaded at
// every start. The fits, which have one (their status), live apart.
Work g_work;
// The orders' fits as far as their steps have gone (Refinement).
std::array<StableFit, kMaxTerms> g_fits;

// Saves the floating-point status flags and puts them back: the stable solve
// may overflow on the way to finding that it has no answer, and that must not
// show as a failure of the program's own statements.
class KeepFlags {
 public:
  KeepFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeepFlags() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetexceptflag(&saved_, FE_ALL_EXCEPT);
  }
  KeepFlags(const KeepFlags&) = delete;
  KeepFlags& operator=(const KeepFlags&) = delete;

 private:
  std::fexcept_t saved_{};
};

int32_t count_distinct(const double* x, int32_t n, double* xmin, double* xmax) {
  std::array<double, kMaxPoints> sorted{};
  std::copy(x, x + n, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + n);
  int32_t d = n > 0 ? 1 : 0;
  for (int32_t i = 1; i < n; ++i) d += sorted[i] != sorted[i - 1] ? 1 : 0;
  *xmin = n > 0 ? sorted[0] : 0;
  *xmax = n > 0 ? sorted[n - 1] : 0;
  return d;
}

// t = (x - c) / 2^e exactly, and y / 2^ey where that is exact.
void scale_points(Work& w, const Points& p, double xmin, double xmax) {
  Scaling& s = w.scaling;
  s.c = static_cast<double>((Ld{xmin} + xmax) / 2);
  const Ld half = std::max(Ld{xmax} - s.c, Ld{s.c} - xmin);
  s.xexp = 0;
  if (half > 0) std::frexp(half, &s.xexp);
  for (int32_t i = 0; i < w.n; ++i) {
    const Wide d = two_sum(p.x.data()[i], -s.c);
    w.t[i] = scale(d, -s.xexp);
    const Wide back = scale(w.t[i], s.xexp);
    if (!finite(d) || back.hi != d.hi || back.lo != d.lo) w.failed = true;
  }
  double ymax = 0;
  for (int32_t i = 0; i < w.n; ++i) ymax = std::max(ymax, std::fabs(p.y.data()[i]));
  s.yexp = 0;
  if (ymax > 0 && std::isfinite(ymax)) std::frexp(ymax, &s.yexp);
  for (int32_t i = 0; i < w.n; ++i) {
    const double yi = p.y.data()[i];
    if (std::ldexp(std::ldexp(yi, -s.yexp), s.yexp) != yi) s.yexp = 0;
  }
  w.ymax = 0;
  for (int32_t i = 0; i < w.n; ++i) {
    w.y[i] = std::ldexp(p.y.data()[i], -s.yexp);
    w.ymax = std::max(w.ymax, std::fabs(w.y[i]));
  }
}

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
  Ld get(int32_t i, int32_t j) const {
    const size_t at = static_cast<size_t>(j) * n + i;
    return Ld{hi[at]} + lo[at];
  }
  void set(int32_t i, int32_t j, Ld value) const {
    const size_t at = static_cast<size_t>(j) * n + i;
    hi[at] = static_cast<double>(value);
    lo[at] = static_cast<double>(value - hi[at]);
  }
};

struct ExtendedCells {
  Ld* cell;
  int32_t n;
  Ld get(int32_t i, int32_t j) const { return cell[static_cast<size_t>(j) * n + i]; }
  void set(int32_t i, int32_t j, Ld value) const { cell[static_cast<size_t>(j) * n + i] = value; }
};

// The powers of points i.. (kCount of them) side by side: each point's
// products are a chain, and chains side by side keep the processor busy
// where one would leave it waiting on each product in turn.
template <int kCount>
void powers_of(Work& w, int32_t i) {
  std::array<Wide, kCount> pw;
  std::array<double, kCount> at;
  std::array<size_t, kCount> row;
  for (int32_t p = 0; p < kCount; ++p) {
    row[p] = static_cast<size_t>(i + p) * kMaxTerms;
    at[p] = std::fabs(w.t[i + p].hi) * (1 + 0x1p-52);
    pw[p] = Wide{1, 0};
    w.pw_hi[row[p]] = 1;
    w.pw_lo[row[p]] = 0;
    w.apw[row[p]] = 1;
  }
  for (int32_t j = 1; j < w.columns; ++j) {
    for (int32_t p = 0; p < kCount; ++p) {
      pw[p] = mul(pw[p], w.t[i + p]);
      w.pw_hi[row[p] + j] = pw[p].hi;
      w.pw_lo[row[p] + j] = pw[p].lo;
      w.apw[row[p] + j] = w.apw[row[p] + j - 1] * at[p] * (1 + 0x1p-52);
    }
  }
}

void powers(Work& w) {
  int32_t i = 0;
  for (; i + 4 <= w.n; i += 4) powers_of<4>(w, i);
  for (; i < w.n; ++i) powers_of<1>(w, i);
}

// Calls op(std::integral_constant<int, kCount>{}, j) for the columns from..to-1
// in groups of up to kGroup: the columns of a group go through the points
// together, each still summed in order, so that their extended additions
// (whose latency would otherwise set the pace) run side by side and the
// values that they share are loaded once.
template <int kGroup, class Op>
void in_groups(int32_t from, int32_t to, Op op) {
  int32_t j = from;
  for (; j + kGroup <= to; j += kGroup) op(std::integral_constant<int, kGroup>{}, j);
  if constexpr (kGroup > 1) {
    if (j < to) in_groups<kGroup - 1>(j, to, op);
  }
}

// The sums of squares of columns j.. over all the points.
template <int kCount, class Cells>
void column_squares(const Cells& v, int32_t j, Ld* out) {
  std::array<Ld, kCount> s{};
  for (int32_t i = 0; i < v.n; ++i) {
    for (int32_t c = 0; c < kCount; ++c) {
      const Ld value = v.get(i, j + c);
      s[c] += value * value;
    }
  }
  for (int32_t c = 0; c < kCount; ++c) out[j + c] = s[c];
}

// The products of reflector k (u = v(k:, k)) with columns j.., times beta.
template <int kCount, class Cells>
void reflector_products(const Cells& v, int32_t k, int32_t j, Ld beta, Ld* s) {
  std::array<Ld, kCount> sum{};
  for (int32_t i = k; i < v.n; ++i) {
    const Ld u = v.get(i, k);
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
void reflect_and_multiply(const Cells& v, int32_t k, int32_t j, const Ld* s, Ld beta_next,
                          Ld* s_next) {
  std::array<Ld, kCount> sum{};
  const Ld head = v.get(k, k);
  for (int32_t c = 0; c < kCount; ++c) v.set(k, j + c, v.get(k, j + c) - s[j + c] * head);
  for (int32_t i = k + 1; i < v.n; ++i) {
    const Ld u = v.get(i, k);
    const Ld u_next = v.get(i, k + 1);
    for (int32_t c = 0; c < kCount; ++c) {
      const Ld reflected = v.get(i, j + c) - s[j + c] * u;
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
bool make_reflector(Work& w, const Cells& v, int32_t k, Ld norm2, Ld* beta) {
  const Ld norm = std::sqrt(norm2);
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  const Ld head = v.get(k, k);
  const Ld alpha = head > 0 ? -norm : norm;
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
    const Ld t = narrow(w.t[i]);
    Ld pw = 1;
    for (int32_t j = 0; j < w.columns; ++j) {
      v.set(i, j, pw);
      pw *= t;
    }
  }
  Ld squares[kMaxTerms]{};
  in_groups<4>(0, w.columns, [&](auto count, int32_t j) {
    column_squares<decltype(count)::value>(v, j, squares);
  });
  for (int32_t j = 0; j < w.columns; ++j) w.colnorm[j] = std::sqrt(squares[j]);
  // s: beta u' v_j of the reflector being applied, for the columns after it.
  Ld s[kMaxTerms]{}, s_next[kMaxTerms]{};
  Ld beta = 0;
  if (w.columns > 0 && !make_reflector(w, v, 0, squares[0], &beta)) w.columns = 0;
  in_groups<4>(1, w.columns, [&](auto count, int32_t j) {
    reflector_products<decltype(count)::value>(v, 0, j, beta, s);
  });
  for (int32_t k = 0; k + 1 < w.columns; ++k) {
    // Column k + 1 through reflector k, and its sum of squares below the
    // diagonal, which makes the next reflector.
    const int32_t next = k + 1;
    v.set(k, next, v.get(k, next) - s[next] * v.get(k, k));
    Ld norm2 = 0;
    for (int32_t i = next; i < n; ++i) {
      const Ld reflected = v.get(i, next) - s[next] * v.get(i, k);
      v.set(i, next, reflected);
      norm2 += reflected * reflected;
    }
    Ld beta_next = 0;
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

// The QR in SplitCells, or in ExtendedCells where a value could not be split
// exactly (a conversion underflowed or overflowed, or met an infinity); then
// X = R^-1.
bool g_split_cells = true;  // use_split_cells()

void factor(Work& w) {
  const int32_t columns = w.columns;
  constexpr int kInexactSplit = FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID;
  std::feclearexcept(FE_ALL_EXCEPT);
  if (g_split_cells) factor_in(w, SplitCells{w.v_hi.data(), w.v_lo.data(), w.n});
  if (!g_split_cells || std::fetestexcept(kInexactSplit) != 0) {
    w.columns = columns;
    factor_in(w, ExtendedCells{w.v.data(), w.n});
  }
  // X = R^-1 by columns: column j depends only on the leading j + 1 columns of R.
  for (int32_t j = 0; j < w.columns; ++j) {
    w.x[j][j] = 1 / w.r[j][j];
    for (int32_t i = j - 1; i >= 0; --i) {
      Ld s = 0;
      for (int32_t k = i + 1; k <= j; ++k) s += w.r[i][k] * w.x[k][j];
      w.x[i][j] = -s / w.r[i][i];
    }
  }
}

// Maps the pages of the n points' rows of an array at once: the run is about
// to write all of them.
template <class T, size_t kSize>
void map_rows(std::array<T, kSize>& a, int32_t n, size_t row_length) {
  textio::map_for_writing(a.data(), static_cast<size_t>(n) * row_length * sizeof(T));
}

// The rows of the work arrays that the points will use, mapped at once
// unless an earlier point set had them mapped already (mapping pages that are
// there is cheaper than a fault, but not free).
void map_work(Work& w) {
  if (w.n <= w.mapped_points && w.columns <= w.mapped_columns) return;
  w.mapped_points = std::max(w.n, w.mapped_points);
  w.mapped_columns = std::max(w.columns, w.mapped_columns);
  map_rows(w.t, w.n, 1);
  map_rows(w.y, w.n, 1);
  map_rows(w.v_hi, w.n, static_cast<size_t>(w.columns));
  map_rows(w.v_lo, w.n, static_cast<size_t>(w.columns));
  map_rows(w.pw_hi, w.n, kMaxTerms);
  map_rows(w.pw_lo, w.n, kMaxTerms);
  map_rows(w.apw, w.n, kMaxTerms);
}

void prepare() {
  // The QR reads the flags to know that its values were held exactly.
  const KeepFlags keep;
  Work& w = g_work;
  const Points& p = storage().points;
  // Field by field: the work arrays are written before they are read, and a
  // fresh Work would be a large temporary.
  w.ready = true;
  w.failed = false;
  w.first_ready = false;
  for (Refinement& o : w.orders) o.begun = false;
  w.n = p.n;
  double xmin = 0, xmax = 0;
  w.distinct = count_distinct(p.x.data(), p.n, &xmin, &xmax);
  w.columns = std::min(w.distinct, kMaxTerms);
  map_work(w);
  scale_points(w, p, xmin, xmax);
  if (!w.failed) {
    factor(w);
    powers(w);
  }
}

Conditioning conditioning(const Work& w, int32_t n) {
  Conditioning k;
  k.eta = 1;
  Ld x2 = 0, v2 = 0, z2 = 0, zabs2 = 0, dv2 = 0;
  const Ld qr = gamma(kQrConstant * w.n * w.columns, kUnit);
  for (int32_t i = 0; i < n; ++i) {
    Ld row2 = 0;
    for (int32_t j = i; j < n; ++j) row2 += w.x[i][j] * w.x[i][j];
    k.xrow[i] = std::sqrt(row2) * kSlack;
    x2 += row2;
    v2 += w.colnorm[i] * w.colnorm[i];
    // The powers of t were rounded to extended precision and raised by
    // repeated products: a relative error of at most 2i + 2 units.
    const Ld dv = (qr + gamma(2 * i + 2, kUnit)) * w.colnorm[i];
    dv2 += dv * dv;
    for (int32_t j = i; j < n; ++j) {
      Ld s = 0, sabs = 0;
      for (int32_t l = i; l <= j; ++l) {
        s += w.r[i][l] * w.x[l][j];
        sabs += std::fabs(w.r[i][l] * w.x[l][j]);
      }
      const Ld z = s - (i == j ? 1 : 0);
      z2 += z * z;
      zabs2 += sabs * sabs;
    }
  }
  k.xnorm = std::sqrt(x2) * kSlack;
  k.vnorm = std::sqrt(v2);
  const Ld zeta = (std::sqrt(z2) + gamma(n + 1, kUnit) * std::sqrt(zabs2)) * kSlack;
  if (!(zeta < kMaxEta) || !std::isfinite(k.xnorm)) return k;
  const Ld beta = std::sqrt(dv2) * k.xnorm / (1 - zeta) * kSlack;
  const Ld e = 2 * beta + beta * beta;
  k.eta = ((1 + zeta) * (1 + zeta) * (1 + e) - 1) * kSlack;
  if (!std::isfinite(k.eta)) k.eta = 1;
  return k;
}

// Wide values in vector lanes, the high parts in one vector and the low in
// another, with wide.h's add and mul lane by lane: the same operations in
// the same order, so the same bits, for the fused variant of the pass.
// (The compiler's own vector types: the intrinsics' ones carry attributes
// that a template argument drops.)
using Lanes4 = double __attribute__((vector_size(32)));
using Lanes2 = double __attribute__((vector_size(16)));

template <class V>
struct WideLanes {
  V hi, lo;
};

[[gnu::target("fma,avx2")]] inline Lanes4 fused_error(Lanes4 a, Lanes4 b, Lanes4 p) {
  return _mm256_fmsub_pd(a, b, p);
}
[[gnu::target("fma,avx2")]] inline Lanes2 fused_error(Lanes2 a, Lanes2 b, Lanes2 p) {
  return _mm_fmsub_pd(a, b, p);
}

template <class V>
[[gnu::target("fma,avx2"), gnu::always_inline]] inline WideLanes<V> lanes_mul(WideLanes<V> a,
                                                                              WideLanes<V> b) {
  const V p = a.hi * b.hi;
  const V t = fused_error(a.hi, b.hi, p) + (a.hi * b.lo + a.lo * b.hi);
  const V s = p + t;
  return {s, t - (s - p)};
}

template <class V>
[[gnu::target("fma,avx2"), gnu::always_inline]] inline WideLanes<V> lanes_add(WideLanes<V> a,
                                                                              WideLanes<V> b) {
  const V s1 = a.hi + b.hi, b1 = s1 - a.hi;
  const V e1 = (a.hi - (s1 - b1)) + (b.hi - b1);
  const V s2 = a.lo + b.lo, b2 = s2 - a.lo;
  const V e2 = (a.lo - (s2 - b2)) + (b.lo - b2);
  const V u = e1 + s2, h = s1 + u, l = u - (h - s1);
  const V v = l + e2, hi = h + v;
  return {hi, v - (hi - h)};
}

// The sums of pw[j] * b[j] over the even j and over the odd j below n - 1
// (n rounded down to even), in two lanes.
struct EvenOdd {
  Wide even, odd;
};

[[gnu::target("fma,avx2")]] EvenOdd fit_sums_avx(const double* pw_hi, const double* pw_lo,
                                                 const double* b_hi, const double* b_lo,
                                                 int32_t n) {
  WideLanes<Lanes2> sum{_mm_setzero_pd(), _mm_setzero_pd()};
  for (int32_t j = 0; j + 1 < n; j += 2) {
    const WideLanes<Lanes2> a{_mm_loadu_pd(pw_hi + j), _mm_loadu_pd(pw_lo + j)};
    const WideLanes<Lanes2> b{_mm_loadu_pd(b_hi + j), _mm_loadu_pd(b_lo + j)};
    sum = lanes_add(sum, lanes_mul(a, b));
  }
  alignas(16) double hi[2], lo[2];
  _mm_store_pd(hi, sum.hi);
  _mm_store_pd(lo, sum.lo);
  return {{hi[0], lo[0]}, {hi[1], lo[1]}};
}

// Lanes 0, 2, 1, 3 of a, in that order.
[[gnu::target("fma,avx2")]] inline Lanes4 middle_swapped(Lanes4 a) {
  return _mm256_permute4x64_pd(a, 0xd8);
}

// Term j of the powers of points i to i + 3.
[[gnu::target("fma,avx2")]] inline Lanes4 column_of_four(const double* pw, int32_t i, int32_t j) {
  const double* row = pw + static_cast<size_t>(i) * kMaxTerms + j;
  return _mm256_set_pd(row[3 * kMaxTerms], row[2 * kMaxTerms], row[kMaxTerms], row[0]);
}

// What a pass needs of each point's residual r: its parts, and |r| rounded
// up, one array each.
struct Residuals {
  std::array<double, kMaxPoints> hi, lo, size;
};

// The fit's values and residuals r = y - (even + odd) of eight points from
// i, in vector lanes. The fit's sums go two points to a vector (the even
// and odd sums of points i and i + 1 in the low and high two lanes of one,
// i + 2 and i + 3 in the next, and so on), each lane doing what
// fit_sums_avx() does; the sums are then gathered four points to a vector
// for the rest, so the bits are those of the point-by-point operations.
// Four vectors' chains of additions run side by side. b2 holds b's pairs
// twice: b[j], b[j + 1], b[j], b[j + 1] from index 2j.
[[gnu::target("fma,avx2")]] void residuals_of_eight_avx(const Work& w, int32_t i,
                                                        const double* b2_hi, const double* b2_lo,
                                                        Wide b_last, int32_t n, Residuals& r) {
  constexpr int kVectors = 4;
  const double* pw_hi = &w.pw_hi[static_cast<size_t>(i) * kMaxTerms];
  const double* pw_lo = &w.pw_lo[static_cast<size_t>(i) * kMaxTerms];
  WideLanes<Lanes4> sum[kVectors];
  for (auto& s : sum) s = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  for (int32_t j = 0; j + 1 < n; j += 2) {
    const WideLanes<Lanes4> b{_mm256_loadu_pd(b2_hi + 2 * j), _mm256_loadu_pd(b2_lo + 2 * j)};
    for (int v = 0; v < kVectors; ++v) {
      const double* hi = pw_hi + 2 * v * kMaxTerms + j;
      const double* lo = pw_lo + 2 * v * kMaxTerms + j;
      const WideLanes<Lanes4> a{_mm256_loadu2_m128d(hi + kMaxTerms, hi),
                                _mm256_loadu2_m128d(lo + kMaxTerms, lo)};
      sum[v] = lanes_add(sum[v], lanes_mul(a, b));
    }
  }
  const Lanes4 sign = _mm256_set1_pd(-0.0);
  for (int half = 0; half < 2; ++half) {
    const WideLanes<Lanes4>& low = sum[2 * half];
    const WideLanes<Lanes4>& high = sum[2 * half + 1];
    // (even of i, even of i + 2, even of i + 1, even of i + 3), then in order.
    WideLanes<Lanes4> even{middle_swapped(_mm256_unpacklo_pd(low.hi, high.hi)),
                           middle_swapped(_mm256_unpacklo_pd(low.lo, high.lo))};
    const WideLanes<Lanes4> odd{middle_swapped(_mm256_unpackhi_pd(low.hi, high.hi)),
                                middle_swapped(_mm256_unpackhi_pd(low.lo, high.lo))};
    const int32_t at = i + 4 * half;
    if (n % 2 == 1) {
      const WideLanes<Lanes4> a{column_of_four(w.pw_hi.data(), at, n - 1),
                                column_of_four(w.pw_lo.data(), at, n - 1)};
      const WideLanes<Lanes4> b{_mm256_set1_pd(b_last.hi), _mm256_set1_pd(b_last.lo)};
      even = lanes_add(even, lanes_mul(a, b));
    }
    const WideLanes<Lanes4> fit = lanes_add(even, odd);
    const WideLanes<Lanes4> res = lanes_add(
        WideLanes<Lanes4>{_mm256_loadu_pd(&w.y[static_cast<size_t>(at)]), _mm256_setzero_pd()},
        WideLanes<Lanes4>{-fit.hi, -fit.lo});
    _mm256_storeu_pd(&r.hi[static_cast<size_t>(at)], res.hi);
    _mm256_storeu_pd(&r.lo[static_cast<size_t>(at)], res.lo);
    _mm256_storeu_pd(&r.size[static_cast<size_t>(at)],
                     _mm256_andnot_pd(sign, res.hi) * _mm256_set1_pd(1 + 0x1p-52));
  }
}

// g[j] = add(g[j], mul(pw[j], r)) over the points in order, for j below
// 4 kVectors, and the residual sum of squares beside them. The sums stay in
// registers from point to point (in memory, each point would wait for the
// store of the one before). Lanes up to the next multiple of four are
// computed too and not used; what they raise in the flags, stable_fit()
// puts back.
template <int kVectors>
[[gnu::target("fma,avx2")]] void sum_products_avx(const Work& w, const Residuals& r, Pass& p) {
  WideLanes<Lanes4> g[kVectors];
  for (auto& gv : g) gv = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  Wide rss{};
  for (int32_t i = 0; i < w.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const Wide ri{r.hi[at], r.lo[at]};
    rss = add(rss, mul<true>(ri, ri));
    const WideLanes<Lanes4> rr{_mm256_set1_pd(ri.hi), _mm256_set1_pd(ri.lo)};
    const double* pw_hi = &w.pw_hi[at * kMaxTerms];
    const double* pw_lo = &w.pw_lo[at * kMaxTerms];
    for (int v = 0; v < kVectors; ++v) {
      const WideLanes<Lanes4> a{_mm256_loadu_pd(pw_hi + 4 * v), _mm256_loadu_pd(pw_lo + 4 * v)};
      g[v] = lanes_add(g[v], lanes_mul(a, rr));
    }
  }
  p.rss = rss;
  for (int v = 0; v < kVectors; ++v) {
    alignas(32) double hi[4], lo[4];
    _mm256_store_pd(hi, g[v].hi);
    _mm256_store_pd(lo, g[v].lo);
    for (int l = 0; l < 4; ++l) p.g[static_cast<size_t>(4 * v + l)] = Wide{hi[l], lo[l]};
  }
}

// The sizes: size[j] = the sum over the points, in order, of the double
// apw[j] |r| in extended precision. Each sum is kept in one register, four
// terms side by side: an extended value kept in memory from point to point
// would be stored and loaded at every one, and such a load waits for the
// store to finish.
void sum_sizes(const Work& w, const double* ar_of, int32_t n, std::array<Ld, kMaxTerms>& size) {
  in_groups<4>(0, n, [&](auto group, int32_t j) {
    constexpr int kCount = decltype(group)::value;
    std::array<Ld, kCount> s{};
    for (int32_t i = 0; i < w.n; ++i) {
      const double* a = &w.apw[static_cast<size_t>(i) * kMaxTerms + static_cast<size_t>(j)];
      for (int c = 0; c < kCount; ++c) s[c] += a[c] * ar_of[static_cast<size_t>(i)];
    }
    for (int c = 0; c < kCount; ++c) size[j + c] = s[c];
  });
}

// The pass with fused products, regrouped so that independent chains run
// side by side in vector lanes: the same operations on the same values in
// the same order as residual_pass_split(), and so the same bits.
[[gnu::target("fma,avx2")]] Pass residual_pass_fused(const Work& w,
                                                     const std::array<Wide, kMaxTerms>& b,
                                                     int32_t n, bool zero) {
  Pass p;
  std::array<double, kMaxTerms> b_hi{}, b_lo{};
  std::array<double, 2 * kMaxTerms> b2_hi{}, b2_lo{};
  for (int32_t j = 0; j < n; ++j) {
    b_hi[j] = b[j].hi;
    b_lo[j] = b[j].lo;
  }
  for (int32_t j = 0; j + 1 < n; j += 2) {
    for (int32_t k = 0; k < 4; ++k) {
      b2_hi[static_cast<size_t>(2 * j + k)] = b_hi[static_cast<size_t>(j + k % 2)];
      b2_lo[static_cast<size_t>(2 * j + k)] = b_lo[static_cast<size_t>(j + k % 2)];
    }
  }
  Residuals r;
  int32_t i = 0;
  if (zero) {
    for (; i < w.n; ++i) {
      r.hi[static_cast<size_t>(i)] = w.y[i];
      r.lo[static_cast<size_t>(i)] = 0;
      r.size[static_cast<size_t>(i)] = std::fabs(w.y[i]) * (1 + 0x1p-52);
    }
  }
  for (; i + 8 <= w.n; i += 8) {
    residuals_of_eight_avx(w, i, b2_hi.data(), b2_lo.data(), b[n - 1], n, r);
  }
  for (; i < w.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const EvenOdd sums = fit_sums_avx(&w.pw_hi[at * kMaxTerms], &w.pw_lo[at * kMaxTerms],
                                      b_hi.data(), b_lo.data(), n);
    Wide even = sums.even;
    if (n % 2 == 1) {
      even = add(even,
                 mul<true>(Wide{w.pw_hi[at * kMaxTerms + n - 1], w.pw_lo[at * kMaxTerms + n - 1]},
                           b[n - 1]));
    }
    const Wide res = sub(Wide{w.y[i], 0}, add(even, sums.odd));
    r.hi[at] = res.hi;
    r.lo[at] = res.lo;
    r.size[at] = std::fabs(res.hi) * (1 + 0x1p-52);
  }
  // The bound of the residuals' rounding: the fit as a sum of products with
  // the powers, each power within j wide units, the product and the sum
  // within n + 2 more, the subtraction one.
  Ld dr2 = 0;
  if (!zero) {
    std::array<double, kMaxTerms> ab{};
    for (int32_t j = 0; j < n; ++j) ab[j] = std::fabs(b[j].hi) * (1 + 0x1p-52);
    const Ld gr = gamma(3 * n + 4, kWideUnit);
    for (int32_t point = 0; point < w.n; ++point) {
      const double* apw = &w.apw[static_cast<size_t>(point) * kMaxTerms];
      double afit = 0;
      for (int32_t j = 0; j < n; ++j) afit += apw[j] * ab[j];
      const Ld dr = gr * (std::fabs(w.y[point]) + Ld{afit} * (1 + 0x1p-48L));
      dr2 += dr * dr;
    }
  }
  switch ((n + 3) / 4) {
    case 1:
      sum_products_avx<1>(w, r, p);
      break;
    case 2:
      sum_products_avx<2>(w, r, p);
      break;
    case 3:
      sum_products_avx<3>(w, r, p);
      break;
    default:
      sum_products_avx<4>(w, r, p);
      break;
  }
  for (int32_t j = n; j < kMaxTerms; ++j) p.g[j] = Wide{};
  sum_sizes(w, r.size.data(), n, p.size);
  p.dr = std::sqrt(dr2) * kSlack;
  return p;
}

// The pass with split products, point by point: residual_pass_fused()'s
// operations in their plainest order.
Pass residual_pass_split(const Work& w, const std::array<Wide, kMaxTerms>& b, int32_t n,
                         bool zero) {
  Pass p;
  std::array<double, kMaxTerms> ab{};
  for (int32_t j = 0; j < n; ++j) ab[j] = std::fabs(b[j].hi) * (1 + 0x1p-52);
  const Ld gr = gamma(3 * n + 4, kWideUnit);
  Ld dr2 = 0;
  std::array<double, kMaxPoints> ar_of;
  for (int32_t i = 0; i < w.n; ++i) {
    const double* pw_hi = &w.pw_hi[static_cast<size_t>(i) * kMaxTerms];
    const double* pw_lo = &w.pw_lo[static_cast<size_t>(i) * kMaxTerms];
    const double* apw = &w.apw[static_cast<size_t>(i) * kMaxTerms];
    auto pw = [&](int32_t j) { return Wide{pw_hi[j], pw_lo[j]}; };
    Wide r{w.y[i], 0};
    if (!zero) {
      Wide even{}, odd{};
      for (int32_t j = 0; j + 1 < n; j += 2) {
        even = add(even, mul(pw(j), b[j]));
        odd = add(odd, mul(pw(j + 1), b[j + 1]));
      }
      if (n % 2 == 1) even = add(even, mul(pw(n - 1), b[n - 1]));
      double afit = 0;
      for (int32_t j = 0; j < n; ++j) afit += apw[j] * ab[j];
      r = sub(Wide{w.y[i], 0}, add(even, odd));
      const Ld dr = gr * (std::fabs(w.y[i]) + Ld{afit} * (1 + 0x1p-48L));
      dr2 += dr * dr;
    }
    p.rss = add(p.rss, mul(r, r));
    for (int32_t j = 0; j < n; ++j) p.g[j] = add(p.g[j], mul(pw(j), r));
    ar_of[static_cast<size_t>(i)] = std::fabs(r.hi) * (1 + 0x1p-52);
  }
  sum_sizes(w, ar_of.data(), n, p.size);
  p.dr = std::sqrt(dr2) * kSlack;
  return p;
}

// Whether the passes use the fused multiply-add: where the processor has it,
// unless a test asks for the split products. Asked at the first pass, not
// while the program's constructors run.
enum class Products { kUnknown, kFused, kSplit };
Products g_products = Products::kUnknown;

Pass residual_pass(const Work& w, const std::array<Wide, kMaxTerms>& b, int32_t n, bool zero) {
  if (g_products == Products::kUnknown)
    g_products = textio::has_fma_avx2() ? Products::kFused : Products::kSplit;
  return g_products == Products::kFused ? residual_pass_fused(w, b, n, zero)
                                        : residual_pass_split(w, b, n, zero);
}

void to_x_powers(const Work& w, int32_t m, const std::array<Wide, kMaxTerms>& b,
                 const std::array<Ld, kMaxTerms>& eb, StableFit& fit) {
  const Scaling& s = w.scaling;
  std::array<Wide, kMaxTerms> q{}, a{};
  std::array<Ld, kMaxTerms> aq{}, eq{}, sa{}, se{};
  for (int32_t j = 0; j <= m; ++j) {
    const int32_t e = s.yexp - s.xexp * j;
    q[j] = scale(b[j], e);
    aq[j] = std::fabs(narrow(q[j]));
    // Scaling is exact unless the result is subnormal; then add what was lost.
    eq[j] = std::ldexp(eb[j], e) + (std::fabs(q[j].hi) < 0x1p-1000 ? 0x1p-1073L : 0);
  }
  const double c = s.c;
  const Ld ac = std::fabs(Ld{c});
  a[0] = q[m];
  sa[0] = aq[m];
  se[0] = eq[m];
  for (int32_t j = m - 1; j >= 0; --j) {
    const int32_t deg = m - j;  // the degree after this step
    for (int32_t k = deg; k >= 1; --k) {
      a[k] = sub(a[k - 1], mul(a[k], c));
      sa[k] = sa[k - 1] + ac * sa[k];
      se[k] = se[k - 1] + ac * se[k];
    }
    a[0] = sub(q[j], mul(a[0], c));
    sa[0] = aq[j] + ac * sa[0];
    se[0] = eq[j] + ac * se[0];
  }
  const Ld shift = gamma(3 * (m + 1), kWideUnit);
  for (int32_t k = 0; k <= m; ++k) {
    const Ld bound =
        kSafety * (se[k] + shift * sa[k] + 0x1p-100L * std::fabs(narrow(a[k]))) * kSlack;
    if (!finite(a[k]) || !std::isfinite(bound) || !std::isfinite(static_cast<double>(bound))) {
      fit.status = StableFit::Status::kFailed;
      return;
    }
    // The interval's ends rounded outward to doubles.
    const Wide low = sub(a[k], widen(bound));
    const Wide high = add(a[k], widen(bound));
    fit.lo[k] = low.lo < 0 ? std::nextafter(low.hi, -HUGE_VAL) : low.hi;
    fit.hi[k] = high.lo > 0 ? std::nextafter(high.hi, HUGE_VAL) : high.hi;
    fit.coef[k] = fit.lo[k] <= 0 && fit.hi[k] >= 0 ? 0 : a[k].hi;
    if (!std::isfinite(fit.lo[k]) || !std::isfinite(fit.hi[k])) {
      fit.status = StableFit::Status::kFailed;
      return;
    }
  }
}

// How far in magnitude (log2) the coefficients of the powers of t and their
// bounds can be from the values that the scaled points give, at any step:
// with |t| <= 1, |y| <= 2^64 (as scaled) and |X| <= 2^64, b and its bound
// grow by less than 2^160 a step from less than 2^214 after the first, and
// kMaxPasses - 1 steps follow it.
constexpr int32_t kStepReach = 900;

// Whether every step and the change to powers of x are certain to stay in the
// double range (so that the complete fit cannot fail where a part of it did
// not), from the scaled points alone. With |q_j| = |b_j| 2^(yexp - j xexp),
// the Taylor shift by c leaves each coefficient and bound at most
// 2^(m+1) max_j |q_j| max(1, |c|)^j.
bool cannot_fail(const Work& w, int32_t m, const Conditioning& k) {
  if (!(w.ymax <= 0x1p64) || !(k.xnorm <= 0x1p64L)) return false;
  int32_t cexp = 0;
  if (std::fabs(w.scaling.c) >= 1) std::frexp(w.scaling.c, &cexp);
  int32_t reach = 0;
  for (int32_t j = 0; j <= m; ++j) {
    reach = std::max(reach, w.scaling.yexp - j * w.scaling.xexp + j * cexp);
  }
  return kStepReach + reach + m + 1 <= 1000;
}

// The statuses that come before any step, and the conditioning.
void begin(const Work& w, int32_t m, Refinement& o, StableFit& fit) {
  o = Refinement{};
  o.begun = true;
  o.done = true;
  o.last = HUGE_VALL;
  fit = StableFit{};
  fit.m = m;
  const int32_t n = m + 1;
  if (w.distinct < n) {
    fit.status = StableFit::Status::kNoUniqueFit;
    return;
  }
  if (w.failed) return;
  if (w.columns < n) {
    fit.status = StableFit::Status::kIllConditioned;
    return;
  }
  o.k = conditioning(w, n);
  fit.cond = static_cast<double>(o.k.xnorm * o.k.vnorm);
  if (!(o.k.eta < kMaxEta)) {
    fit.status = StableFit::Status::kIllConditioned;
    return;
  }
  o.done = false;
  o.can_pause = cannot_fail(w, m, o.k);
}

const Pass& first_pass(Work& w) {
  if (!w.first_ready) {
    w.first = residual_pass(w, {}, w.columns, true);
    w.first_ready = true;
  }
  return w.first;
}

// The complete fit from the last step's coefficients and bounds.
void finish(const Work& w, Refinement& o, StableFit& fit) {
  fit.rss = scale(fit.rss, 2 * w.scaling.yexp);
  fit.status = StableFit::Status::kFit;
  to_x_powers(w, fit.m, o.b, o.eb, fit);
  o.done = true;
}

// One corrected seminormal step; at the last, the complete fit.
void step(Work& w, Refinement& o, StableFit& fit) {
  const int32_t n = fit.m + 1;
  const Conditioning& k = o.k;
  const Ld contraction = k.eta / (1 - k.eta);
  const int32_t pass = fit.passes + 1;
  const Pass later = pass == 1 ? Pass{} : residual_pass(w, o.b, n, false);
  const Pass& p = pass == 1 ? first_pass(w) : later;
  fit.rss = p.rss;
  // h = X'g and d = Xh, with bounds on their rounding.
  std::array<Ld, kMaxTerms> h{}, habs{}, d{}, dabs{};
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t l = 0; l <= i; ++l) {
      const Ld g = narrow(p.g[l]);
      h[i] += w.x[l][i] * g;
      habs[i] += std::fabs(w.x[l][i] * g);
    }
  }
  // The power (n products), the product with r and the sum over the points.
  const Ld gs = gamma(w.n + n + 4, kWideUnit);
  Ld h2 = 0, habs2 = 0, ds2 = 0;
  for (int32_t i = 0; i < n; ++i) {
    h2 += h[i] * h[i];
    habs2 += habs[i] * habs[i];
    const Ld ds = gs * p.size[i] * kSlack;  // |g - V'r| of the term
    ds2 += ds * ds;
  }
  // |X'(g* - g)|: the residual's rounding reaches it through VX, whose norm
  // is sqrt|F| <= sqrt(1 + eta); the rest through X.
  const Ld dgx = (std::sqrt(1 + k.eta) * p.dr + k.xnorm * std::sqrt(ds2)) * kSlack;
  const Ld big_h = (std::sqrt(h2) + gamma(n + 1, kUnit) * std::sqrt(habs2)) * kSlack + dgx;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = j; i < n; ++i) {
      d[j] += w.x[j][i] * h[i];
      dabs[j] += std::fabs(w.x[j][i]) * habs[i];
    }
  }
  Ld worst = 0, largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    o.b[j] = add(o.b[j], widen(d[j]));
    o.eb[j] = (k.xrow[j] * (contraction * big_h + dgx) + gamma(2 * n + 2, kUnit) * dabs[j] +
               kWideUnit * std::fabs(narrow(o.b[j]))) *
              kSlack;
    worst = std::max(worst, o.eb[j]);
    largest = std::max(largest, std::fabs(narrow(o.b[j])));
  }
  fit.passes = pass;
  if (!std::isfinite(worst)) {
    o.done = true;  // kFailed
    return;
  }
  if (pass > 1 && (worst <= kEnough * largest || worst > o.last * 0x1p-8L)) {
    finish(w, o, fit);
    return;
  }
  o.last = worst;
  if (pass == kMaxPasses) finish(w, o, fit);
}

// The fit of a refinement that has not ended, as it would end now.
StableFit so_far(const Work& w, const Refinement& o, const StableFit& steps) {
  StableFit fit = steps;
  fit.complete = false;
  fit.rss = scale(fit.rss, 2 * w.scaling.yexp);
  fit.status = StableFit::Status::kFit;
  to_x_powers(w, fit.m, o.b, o.eb, fit);
  return fit;
}

// Whether the passes pause as soon as they can; false runs every order's to
// its end at once, as a reference for the tests.
bool g_lazy = true;

}  // namespace

int32_t distinct_x() {
  if (!g_work.ready) prepare();
  return g_work.distinct;
}

namespace {

// The fit of order m, its steps paused as soon as `settled` (when given) says
// so and pausing is safe, else taken to their end.
StableFit refine(int32_t m, const std::function<bool(const StableFit&)>* settled) {
  const KeepFlags keep;
  Work& w = g_work;
  if (!w.ready) prepare();
  const auto i = static_cast<size_t>(m);
  Refinement& o = w.orders[i];
  if (!o.begun) begin(w, m, o, g_fits[i]);
  while (!o.done) {
    if (settled != nullptr && o.can_pause && g_fits[i].passes > 0) {
      const StableFit fit = so_far(w, o, g_fits[i]);
      if (fit.status == StableFit::Status::kFit && (*settled)(fit)) return fit;
    }
    step(w, o, g_fits[i]);
  }
  return g_fits[i];
}

}  // namespace

StableFit stable_fit(int32_t m) { return refine(m, nullptr); }

StableFit stable_fit_until(int32_t m, const std::function<bool(const StableFit&)>& settled) {
  return refine(m, g_lazy ? &settled : nullptr);
}

bool pause_when_settled(bool lazy) {
  const bool before = g_lazy;
  g_lazy = lazy;
  forget_stable_fits();
  return before;
}

void reset_stable() { g_work.ready = false; }

bool use_fused_products(bool fused) {
  const bool before = g_products == Products::kFused ||
                      (g_products == Products::kUnknown && textio::has_fma_avx2());
  g_products = fused && textio::has_fma_avx2() ? Products::kFused : Products::kSplit;
  forget_stable_fits();
  g_work.first_ready = false;
  return before;
}

bool use_split_cells(bool split) {
  const bool before = g_split_cells;
  g_split_cells = split;
  reset_stable();
  return before;
}

void forget_stable_fits() {
  for (Refinement& o : g_work.orders) o.begun = false;
}

Covariance covariance_factor(int32_t m) {
  Covariance out{};
  Work& w = g_work;
  if (!w.ready) prepare();
  const int32_t n = m + 1;
  if (n > w.columns) return out;
  // T[k][j]: the coefficient of x^k in ((x - c) / 2^xexp)^j.
  Ld t[kMaxTerms][kMaxTerms]{};
  const Ld c = w.scaling.c;
  for (int32_t j = 0; j < n; ++j) {
    const Ld scale = std::ldexp(1.0L, -w.scaling.xexp * j);
    Ld binomial = 1;  // C(j, k)
    for (int32_t k = j; k >= 0; --k) {
      t[k][j] = binomial * std::pow(-c, j - k) * scale;
      binomial = binomial * k / (j - k + 1);
    }
  }
  // TX, then (TX)(TX)'.
  Ld tx[kMaxTerms][kMaxTerms]{};
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t l = k; l <= j; ++l) tx[k][j] += t[k][l] * w.x[l][j];
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t l = 0; l < n; ++l) {
      Ld sum = 0;
      for (int32_t j = 0; j < n; ++j) sum += tx[k][j] * tx[l][j];
      out[static_cast<size_t>(k)][static_cast<size_t>(l)] = static_cast<double>(sum);
    }
  }
  return out;
}

}  // namespace trendln
