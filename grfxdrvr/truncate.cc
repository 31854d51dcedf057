// SPDX-License-Identifier: MIT
#include "grfxdrvr/truncate.h"

namespace grfxdrvr {

int32_t truncate_by_doubles(long double v) { return textio::truncate_fitting(v); }

}  // namespace grfxdrvr
