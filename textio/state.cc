// SPDX-License-Identifier: MIT
#include "textio/state.h"

#include "textio/display.h"
#include "textio/failure.h"
#include "textio/files.h"
#include "textio/guard.h"
#include "textio/interrupt.h"
#include "textio/source.h"

namespace textio {

// Puts the library back piece by piece: files close first, while the hooks, console sink and
// keyboard descriptor are still the ended run's.
void reset_textio(ByteSink& console_sink, int keyboard_fd) {
  close_all_quietly();
  set_display_hooks(nullptr);
  console().reset(console_sink);
  keyboard().reset(keyboard_fd);
  reset_position();
  fpclear();
  release_end_signals();
}

}  // namespace textio
