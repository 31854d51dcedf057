// SPDX-License-Identifier: MIT
// The run-wide state of grfxdrvr, and the one way to put all of it back.
//
// A run leaves state behind in this library: the run's screen, the plot
// order and mapping, the presenter of the graphics period and the one forced
// by use_presenter() (video.h), and what was learnt of the terminal at its
// first plot (terminal.h). Whatever runs more than once in a process starts
// each run with reset_grfxdrvr(); a piece of state added to the library is
// added there. (The SDL2 library, once loaded, stays loaded: it is the
// process's, not the run's.)
#ifndef GRFXDRVR_STATE_H_
#define GRFXDRVR_STATE_H_

namespace grfxdrvr {

// The start state of a run: text mode without a presenter end(), the
// display's hooks taken down, no forced presenter, plot order 0 and the
// unit mapping, the screen cleared, the terminal not yet asked.
void reset_grfxdrvr();

}  // namespace grfxdrvr

#endif  // GRFXDRVR_STATE_H_
