// SPDX-License-Identifier: MIT
#include "trendln/state.h"

#include "grfxdrvr/state.h"
#include "textio/state.h"
#include "trendln/log.h"
#include "trendln/powers.h"
#include "trendln/storage.h"

namespace trendln {

void reset_trendln() {
  reset_storage();
  forget_powers();
  reset_log();
}

void reset_run(textio::ByteSink& console_sink, int keyboard_fd) {
  // From the top down: the report file is closed by its owner before textio
  // forgets the open files, and the display's hooks go with the display.
  reset_trendln();
  grfxdrvr::reset_grfxdrvr();
  textio::reset_textio(console_sink, keyboard_fd);
}

}  // namespace trendln
