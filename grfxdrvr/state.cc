// SPDX-License-Identifier: MIT
#include "grfxdrvr/state.h"

#include "grfxdrvr/terminal.h"
#include "grfxdrvr/video.h"

namespace grfxdrvr {

// Delegates the whole reset, video state first, then the terminal's class-wide state.
void reset_grfxdrvr() {
  reset_video();
  Terminal::reset();
}

}  // namespace grfxdrvr
