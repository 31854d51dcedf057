// SPDX-License-Identifier: MIT
// The residual pass in vector lanes with fused multiply-adds: the only code
// compiled for a processor beyond the baseline (FMA and AVX2), called only
// where textio::has_fma_avx2(). The same operations on the same values in the
// same order as the split pass (residual.h), so the same bits.
#ifndef LSQ_KERNELS_H_
#define LSQ_KERNELS_H_

#include <array>
#include <cstdint>

#include "lsq/residual.h"
#include "lsq/work.h"

namespace lsq {

// residual_pass() with fused products.
Pass residual_pass_fused(const Work& w, const std::array<Wide, kMaxTerms>& b, int32_t n, bool zero);

// screen_sums() in vector lanes with fused multiply-adds: the sums in
// another order, so their last bits may differ.
void screen_sums_fused(const Work& w, const ScreenTerms& t, double* f, double* s, double* sp);

}  // namespace lsq

#endif  // LSQ_KERNELS_H_
