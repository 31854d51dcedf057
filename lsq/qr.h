// SPDX-License-Identifier: MIT
// The solver's QR: Householder QR of the Vandermonde matrix of t (columns 1,
// t, ..., t^(columns-1)) in extended precision, and X = R^-1. Its leading
// n x n block serves the fit of every order below n.
//   t {-1, 0, 1}, 3 columns -> R upper triangular with |R[0][0]| = sqrt(3),
//                              R X = I to a few units of the last place
#ifndef LSQ_QR_H_
#define LSQ_QR_H_

#include "lsq/work.h"

namespace lsq {

// w.r, w.x and w.colnorm from the w.n points' t; a column that leaves
// nothing below the diagonal ends the usable columns (w.columns). The work
// matrix is held as pairs of doubles where that is exact (split_cells), else
// as extended values; both give the same bits. Uses the flags: the caller
// keeps them.
void factor(Work& w, bool split_cells);

}  // namespace lsq

#endif  // LSQ_QR_H_
