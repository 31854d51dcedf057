// SPDX-License-Identifier: MIT
// The shared storage of a run: the point set, the power sums, the fitting
// storage and the open report file. It is fixed for the whole run; the point
// set and the power sums are written once by the loader, the fitting storage by
// every fit pass.
#ifndef TRENDLN_STORAGE_H_
#define TRENDLN_STORAGE_H_

#include <array>
#include <cstdint>

#include "grfxdrvr/plot.h"
#include "inverse/inverse.h"
#include "textio/guard.h"
#include "textio/record.h"
#include "trendln/stable.h"

namespace trendln {

// Storing a result: the arithmetic of an expression is carried in extended
// precision (Ext) and the result rounded once, to the double it is stored in.
using textio::Ext;
using textio::store;

// The point set and the curve are handed to the plot as they are: their
// tables and limits (1000 points, 500 samples) are the plot's.
using grfxdrvr::CurveTable;
using grfxdrvr::kMaxPoints;
using grfxdrvr::kSamples;
using grfxdrvr::PointTable;
// The same for the matrices and the determinant routine.
using inverse::kMatrixSize;
using inverse::Matrix;

constexpr int kMaxOrder = 15;
constexpr int kPowSums = 100;  // power-sum tables are indexed 0..100
constexpr int kMaxPower = 30;  // of which 0..30 are filled
constexpr int kCoefficients = 100;

using PowSumTable = textio::Array<double, 0, kPowSums>;
using CoefficientTable = textio::Array<double, 1, kCoefficients>;

struct Points {
  PointTable x, y;
  int32_t n = 0;
  double ysum = 0;
};

struct PowerSums {
  PowSumTable xpowsum, xypowsum;
  // Power sums whose arithmetic overflowed: an order that needs one of them
  // cannot be fitted, lower orders still can.
  textio::Array<bool, 0, kPowSums> xpow_overflow, xypow_overflow;
};

// How a fit pass ended, and which equation it showed.
enum class Outcome { kEquation, kNoUniqueFit, kNotRepresentable, kSingular };
enum class Shown { kNone, kNormalEquations, kStable };

struct Fit {
  int32_t m = 0;  // the order
  Matrix normal, work;
  CoefficientTable coef;
  double det_normal = 0, det = 0;
  // The notice of a singular normal-equation matrix, held until the pass
  // knows that it shows no equation.
  inverse::Singular notice = inverse::Singular::kNo;
  bool normal_solved = false;
  std::array<double, kMaxTerms> normal_coef{};  // index k: x^k, when solved
  // The stable fit as far as the choice of the equation refined it: when
  // the normal equations' solution was shown, possibly paused (complete false).
  StableFit stable;
  Outcome outcome = Outcome::kEquation;
  Shown shown = Shown::kNone;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double step = 0, running_x = 0, calc_y = 0;
  CurveTable curvex, curvey;
};

struct Storage {
  Points points;
  PowerSums sums;
  Fit fit;
  textio::ReportFile report;
  // The stable solve of the points, and what it keeps between fit passes
  // (trendln/stable.h loads it). Its work arrays are zeros until a solve
  // uses them: static storage that costs no space in the program's file.
  lsq::Workspace<kMaxPoints> solver_arrays;
  lsq::Solver solver{solver_arrays};
};

// The run's storage. reset_storage() returns it to the start state (all zero,
// report file closed, the solver with no points); runs in a process reset it
// through state.h.
Storage& storage();
void reset_storage();

}  // namespace trendln

#endif  // TRENDLN_STORAGE_H_
