// SPDX-License-Identifier: MIT
// grfxdrvr: the plot and the display it draws on.
//
//   plot.h       grfxdrvr(), the plot of one fit
//   video.h      the six video primitives and the run's screen
//   screen.h     the screen as memory: raster, palette, text layer
//   textlayer.h  console text on the graphics screen
//   font.h       the 8 x 14 glyphs of that text
//   presenter.h  where the graphics screen is shown: window, terminal, none
//   state.h      the library's run-wide state, put back to its start
#ifndef GRFXDRVR_GRFXDRVR_H_
#define GRFXDRVR_GRFXDRVR_H_

#include "grfxdrvr/font.h"
#include "grfxdrvr/plot.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"
#include "grfxdrvr/state.h"
#include "grfxdrvr/textlayer.h"
#include "grfxdrvr/video.h"

#endif  // GRFXDRVR_GRFXDRVR_H_
