// SPDX-License-Identifier: MIT
#include "grfxdrvr/probe.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

#include "grfxdrvr/pty_testing.h"

namespace grfxdrvr {
namespace {

// Checks ReplyParser on plain byte strings, and the whole probe on a pseudo-terminal that answers
// with a scripted reply. Each row of the table goes to fresh parsers in one piece, in two pieces
// and byte by byte, and expect_case() compares the outcome. In a row, `done` is the state before
// finish(); the other results are read after it, because finish() may still move held bytes to the
// typeahead. The size replies have a table of their own.
struct Case {
  const char* name;
  std::string input;
  bool kitty, sixel, done;
  std::string typeahead;  // after finish()
  bool cut;               // finish() found a reply cut off
};

// The last four rows stop in mid-sequence and show what finish() makes of held bytes: "\x1b[?62;"
// has '?' as its third byte, so it is dropped and counts as cut, while "\x1b[1;5" has '1' there
// and goes to the typeahead with `cut` false.
const Case cases[] = {
    {"sixel in DA1", "\x1b[?62;4;22c", false, true, true, "", false},
    {"no sixel in DA1", "\x1b[?62;22c", false, false, true, "", false},
    {"4 only as part of a number", "\x1b[?64;14;42c", false, false, true, "", false},
    {"sixel last", "\x1b[?1;2;4c", false, true, true, "", false},
    {"kitty OK, then DA1", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, "", false},
    {"kitty refuses", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", false, false, true, "", false},
    {"another image's OK", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", false, false, true, "", false},
    {"silence", "", false, false, false, "", false},
    {"type-ahead around the replies", "ab\x1b_Gi=31;OK\x1b\\c\x1b[?62;4c\r", true, true, true,
     "abc\r", false},
    {"an arrow key is the user's", "\x1b[A\x1b[?62c", false, false, true, "\x1b[A", false},
    {"Alt+x and a lone Escape", "\x1bx\x1b\x1b[?62c", false, false, true, "\x1bx\x1b", false},
    {"Escape [ then Enter", "\x1b[\r\x1b[?62c", false, false, true, "\x1b[\r", false},
    {"other replies are dropped", "\x1b[?1;0$y\x1b_Xyz\x1b\\\x1b[?62c", false, false, true, "",
     false},
    {"bytes after the reply", "\x1b[?62cxy", false, false, true, "xy", false},
    {"DA1 cut off", "q\x1b[?62;", false, false, false, "q", true},
    {"kitty reply cut off", "\x1b_Gi=31;O", false, false, false, "", true},
    {"a lone Escape at the deadline", "\x1b", false, false, false, "\x1b", false},
    {"a key sequence at the deadline", "\x1b[1;5", false, false, false, "\x1b[1;5", false},
};

// Size replies give the height before the width, so "6;18;9" must come out as cell_w 9 and cell_h
// 18; the sixel maximum gives the width first. Each input ends with a complete DA1 reply, so no
// bytes are held and the typeahead can be read without finish().
TEST(ReplyParser, TakesTheCellAndTextAreaSizes) {
  struct SizeCase {
    const char* name;
    std::string input;
    int cell_w, cell_h, area_w, area_h;
    std::string typeahead;
    int sixel_max_w = 0, sixel_max_h = 0;
  } size_cases[] = {
      {"largest sixel image", "\x1b[?2;0;1000;1000S\x1b[?62;4c", 0, 0, 0, 0, "", 1000, 1000},
      {"largest sixel image refused", "\x1b[?2;3;0S\x1b[?62;4c", 0, 0, 0, 0, ""},
      {"largest sixel image unknown", "\x1b[?2;1;0S\x1b[?62;4c", 0, 0, 0, 0, ""},
      {"both", "\x1b[6;18;9t\x1b[4;396;639t\x1b[?62c", 9, 18, 639, 396, ""},
      {"cell only, keys around", "a\x1b[6;13;6tb\x1b[?62c", 6, 13, 0, 0, "ab"},
      {"neither", "\x1b[?63;4c", 0, 0, 0, 0, ""},
      // Not a size reply: another kind, or not three numbers.
      {"other kind", "\x1b[8;24;80t\x1b[?62c", 0, 0, 0, 0, ""},
      {"two numbers", "\x1b[6;18t\x1b[?62c", 0, 0, 0, 0, ""},
  };
  for (const SizeCase& c : size_cases) {
    ReplyParser p;
    p.feed(c.input);
    EXPECT_TRUE(p.done()) << c.name;
    EXPECT_EQ(p.capabilities().cell_w, c.cell_w) << c.name;
    EXPECT_EQ(p.capabilities().cell_h, c.cell_h) << c.name;
    EXPECT_EQ(p.capabilities().area_w, c.area_w) << c.name;
    EXPECT_EQ(p.capabilities().area_h, c.area_h) << c.name;
    EXPECT_EQ(p.typeahead(), c.typeahead) << c.name;
    EXPECT_EQ(p.capabilities().sixel_max_w, c.sixel_max_w) << c.name;
    EXPECT_EQ(p.capabilities().sixel_max_h, c.sixel_max_h) << c.name;
  }
}

void expect_case(const Case& c, ReplyParser& p, const std::string& how) {
  EXPECT_EQ(p.done(), c.done) << c.name << how;
  const bool cut = p.finish();
  EXPECT_EQ(cut, c.cut) << c.name << how;
  EXPECT_EQ(p.capabilities().kitty, c.kitty) << c.name << how;
  EXPECT_EQ(p.capabilities().sixel, c.sixel) << c.name << how;
  EXPECT_EQ(p.typeahead(), c.typeahead) << c.name << how;
}

TEST(ReplyParser, TakesTheRepliesAndKeepsTheUsersBytes) {
  for (const Case& c : cases) {
    ReplyParser whole;
    whole.feed(c.input);
    expect_case(c, whole, " (in one read)");
    // The same bytes split in two at every place, as reads may deliver them.
    for (size_t at = 1; at < c.input.size(); ++at) {
      // When the split falls inside an escape sequence, the first feed() leaves its start in the
      // parser and the second must carry on from there. Both pieces are non-empty, so an empty
      // input gets no split.
      ReplyParser split;
      split.feed(std::string_view(c.input).substr(0, at));
      split.feed(std::string_view(c.input).substr(at));
      expect_case(c, split, " (split at " + std::to_string(at) + ")");
    }
    ReplyParser bytes;
    for (char ch : c.input) bytes.feed(std::string_view(&ch, 1));
    expect_case(c, bytes, " (byte by byte)");
  }
}

// The fake terminal answers once the DA1 query, the last one sent, has come in. The deadline is
// twice the time allowed below, so a probe that kept waiting after the DA1 reply would fail here.
TEST(ProbeTerminal, AnsweredProbeFindsTheProtocolsAndRestoresTheMode) {
  FakeTerminal term("\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c");
  ASSERT_TRUE(term.ok());
  termios before{};
  tcgetattr(term.slave(), &before);
  std::string typeahead;
  const auto start = std::chrono::steady_clock::now();
  const Capabilities caps = probe_terminal(term.slave(), term.slave(), &typeahead, 2000);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(caps.kitty);
  EXPECT_TRUE(caps.sixel);
  EXPECT_EQ(typeahead, "");
  EXPECT_LT(took, std::chrono::milliseconds(1000)) << "waited for the deadline after the reply";
  termios after{};
  tcgetattr(term.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(term.pending_input(), "");
  // An echo would reach the output through the fake terminal's reader thread, which needs a moment
  // to collect it before the bytes are compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(term.output(), kProbeQueries) << "only the queries, no echo of the replies";
}

TEST(ProbeTerminal, SilentTerminalGivesNothingAfterTheDeadline) {
  FakeTerminal term;
  ASSERT_TRUE(term.ok());
  std::string typeahead;
  const auto start = std::chrono::steady_clock::now();
  const Capabilities caps = probe_terminal(term.slave(), term.slave(), &typeahead, 200);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(caps.kitty);
  EXPECT_FALSE(caps.sixel);
  // The probe stops once less than a whole millisecond is left, so the bound sits a little under
  // the 200 ms deadline.
  EXPECT_GE(took, std::chrono::milliseconds(190));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST(ProbeTerminal, TypeAheadIsKeptAndNothingIsLeftForTheLineReader) {
  // The user typed before the probe began and between the replies.
  FakeTerminal term("3\x1b[?62;22c");
  ASSERT_TRUE(term.ok());
  // No line end follows, so line mode holds these bytes back. The probe gets them only after
  // turning ICANON off, and its TCSANOW change leaves input that is already queued in place.
  term.type("12");
  std::string typeahead;
  const Capabilities caps = probe_terminal(term.slave(), term.slave(), &typeahead, 2000);
  EXPECT_FALSE(caps.sixel);
  EXPECT_EQ(typeahead, "123");
  EXPECT_EQ(term.pending_input(), "");
}

}  // namespace
}  // namespace grfxdrvr
