// SPDX-License-Identifier: MIT
#include "trendln/storage.h"

namespace trendln {
namespace {
// Static storage, not a heap block made at start: a short run touches (and
// so pages in) only the few entries it uses.
Storage g_storage;
}  // namespace

Storage& storage() { return g_storage; }

void reset_storage() {
  g_storage.report.close_quietly();
  g_storage.points = Points{};
  g_storage.sums = PowerSums{};
  g_storage.fit = Fit{};
  g_storage.solver.reset();
  g_storage.solver.set_options({});
}

}  // namespace trendln
