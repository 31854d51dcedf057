// SPDX-License-Identifier: MIT
// Asking the terminal which image protocols it speaks.
//
// The queries: the kitty graphics query (a 1 x 1 image, a=q, that a kitty
// terminal answers "OK" to without showing anything), the size of a cell and
// of the text area in pixels (XTWINOPS 16 and 14, which many terminals answer
// and others ignore), and then DA1, which every terminal answers; terminals
// answer in order, so the DA1 reply is the last. Sixel is attribute 4 in the
// DA1 reply. The replies come back on the
// terminal's input mixed with whatever the user types meanwhile: the parser
// takes exactly the replies and keeps the user's bytes, in order, so that
// none of them is lost and no reply reaches the line reader.
#ifndef GRFXDRVR_PROBE_H_
#define GRFXDRVR_PROBE_H_

#include <string>
#include <string_view>

namespace grfxdrvr {

// The kitty query, the cell and text area sizes, the largest sixel image
// (XTSMGRAPHICS: CSI ? 2 ; 1 S, which xterm answers), then DA1.
constexpr std::string_view kProbeQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[?2;1S\x1b[c";
// How long the terminal has to answer.
constexpr int kProbeDeadlineMs = 500;

struct Capabilities {
  bool kitty = false;  // answered the kitty query with OK
  bool sixel = false;  // attribute 4 in the DA1 reply
  // Pixels of a cell (CSI 6 ; h ; w t) and of the text area (CSI 4 ; h ; w t);
  // 0 when the terminal did not tell.
  int cell_w = 0, cell_h = 0;
  int area_w = 0, area_h = 0;
  // The largest sixel image in pixels (CSI ? 2 ; 0 ; w ; h S); 0 when the
  // terminal did not tell.
  int sixel_max_w = 0, sixel_max_h = 0;
};

// Splits the terminal's input into replies and the user's bytes. Feed it the
// bytes as they are read, in pieces of any size:
//   "\x1b[?62;4;22c"                         -> sixel, done
//   "\x1b_Gi=31;OK\x1b\\" "\x1b[?62;22c"     -> kitty, done
//   "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\" ...   -> not kitty
//   "ab\x1b[?1;2c\r"                         -> typeahead "ab\r", done
//   "\x1b[A" (an arrow key)                  -> typeahead "\x1b[A"
//   "\x1b[6;18;9t" "\x1b[4;396;639t"         -> cells 9 x 18, area 639 x 396
//   "\x1b[?2;0;1000;1000S"                   -> sixel images up to 1000 x 1000
// Other replies of the terminal (CSI ? ... and CSI ... t sequences, APC
// strings) are dropped.
class ReplyParser {
 public:
  void feed(std::string_view bytes);
  // The DA1 reply arrived: nothing more is to come.
  bool done() const { return done_; }
  const Capabilities& capabilities() const { return caps_; }
  // The user's bytes among the replies.
  const std::string& typeahead() const { return typeahead_; }
  // No more input is awaited (the deadline passed): a held escape sequence
  // that can only be a reply's start is dropped, any other goes to the
  // typeahead. True when a reply was cut off, so the rest of it may still be
  // on its way and the input should be flushed.
  bool finish();

 private:
  enum class State { kGround, kEscape, kCsi, kApc, kApcEscape };
  void take(char ch);
  void end_csi();
  void end_apc();
  State state_ = State::kGround;
  std::string held_;  // the escape sequence being read
  std::string typeahead_;
  Capabilities caps_;
  bool done_ = false;
};

// Sends the queries to `out_fd` and reads the replies from `in_fd` (a
// terminal) for at most `deadline_ms`, with echo and line editing off for that
// time only; the terminal's mode is restored before it returns. The user's
// bytes read meanwhile are appended to `typeahead`. A terminal that does not
// answer gives no capabilities.
Capabilities probe_terminal(int in_fd, int out_fd, std::string* typeahead,
                            int deadline_ms = kProbeDeadlineMs);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_PROBE_H_
