// SPDX-License-Identifier: MIT
#include "textio/display.h"

namespace textio {
namespace {
DisplayHooks* g_hooks = nullptr;
}  // namespace

void set_display_hooks(DisplayHooks* hooks) { g_hooks = hooks; }

DisplayHooks* display_hooks() { return g_hooks; }

void restore_display() {
  DisplayHooks* hooks = g_hooks;
  // The pointer is cleared before the call, so a restore() that gets back here finds no hooks and
  // returns.
  g_hooks = nullptr;
  if (hooks != nullptr) hooks->restore();
}

}  // namespace textio
