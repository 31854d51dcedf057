// SPDX-License-Identifier: MIT
// The display's hooks into the text run.
//
// A display in graphics mode takes part in the run at three places, and all
// three go through the one DisplayHooks object it installs:
//   - console bytes: the graphics screen shows the console text;
//   - the keyboard wait: a plot window must stay responsive while the program
//     waits for a line, so the wait may run the display's event loop;
//   - the restore: a failure gives the text screen back before its report is
//     written, so that the report can be read.
// No hooks are installed in text mode. They are the run's, not one console's
// or keyboard's: every Console and Keyboard consults the installed ones.
#ifndef TEXTIO_DISPLAY_H_
#define TEXTIO_DISPLAY_H_

#include <string_view>

namespace textio {

class DisplayHooks {
 public:
  virtual ~DisplayHooks() = default;
  // Sees the console's bytes; returns whether they also go to the console's
  // sink (false when the display shows the text itself).
  virtual bool console_bytes(std::string_view bytes) = 0;
  // Called by a keyboard read whenever no typed line is at hand, before it
  // blocks on `fd`; may run the display's event loop until then. kReadable
  // once fd has data (or its end); kContinue when the user continued in the
  // display, and the read yields an empty line without taking from fd.
  enum class Wait { kReadable, kContinue };
  virtual Wait keyboard_wait(int fd) = 0;
  // Gives the text screen back; the hooks are already taken down then.
  virtual void restore() = 0;
};

// Installs `hooks` for the run (nullptr: none). The caller keeps ownership.
void set_display_hooks(DisplayHooks* hooks);
DisplayHooks* display_hooks();

// Takes the hooks down and calls their restore(); nothing when none are
// installed. Before a failure report and at the end of a run.
void restore_display();

}  // namespace textio

#endif  // TEXTIO_DISPLAY_H_
