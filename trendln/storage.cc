#include "trendln/storage.h"

#include <memory>

namespace trendln {
namespace {
std::unique_ptr<Storage> g_storage = std::make_unique<Storage>();
}  // namespace

Storage& storage() { return *g_storage; }

void reset_storage() {
  g_storage->report.close_quietly();
  g_storage = std::make_unique<Storage>();
}

}  // namespace trendln
