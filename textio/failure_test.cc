// SPDX-License-Identifier: MIT
#include "textio/failure.h"

#include <gtest/gtest.h>

#include "textio/record.h"
#include "textio/state.h"

namespace textio {
namespace {

// Runs f, which must raise, and returns the failure.
template <class F>
Failure raised(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    // Returned by value, since the exception object is gone once the handler is left.
    return e;
  }
  // ADD_FAILURE marks the test as failed but lets it go on, so a value must still be returned.
  // Status -1 is one that none of the raising functions gives, so comparisons of it fail as well.
  ADD_FAILURE() << "nothing was raised";
  return Failure(Failure::Kind::kStop, -1, -1, "");
}

TEST(FailureTest, ReportsNameStatementFileAndMessage) {
  struct Case {
    const char* name;
    Failure failure;
    // Only the part after the position is compared in full, as the line number changes with every
    // edit above the case.
    std::string report_after_position;
    int status;
  } cases[] = {
      {"read of a point", raised([] { fail(kInvalidReal, Stmt::kRead, "TRENDLN.INP"); }),
       "run-time error F6103: READ(TRENDLN.INP)\r\n- invalid REAL\r\n", 1},
      {"full disk", raised([] { fail(kNoSpace, Stmt::kWrite, "TRENDLN.OUT"); }),
       "run-time error F6422: WRITE(TRENDLN.OUT)\r\n- no space left on device\r\n", 1},
      {"end of keyboard", raised([] { fail(kEndOfFile, Stmt::kRead, "CON"); }),
       "run-time error F6501: READ(CON)\r\n- end of file encountered\r\n", 1},
      {"open", raised([] { fail(kAccessDenied, Stmt::kOpen, "TRENDLN.OUT"); }),
       "run-time error F6414: OPEN(TRENDLN.OUT)\r\n- access not allowed\r\n", 1},
      {"close", raised([] { fail(kReadOnly, Stmt::kClose, "TRENDLN.OUT"); }),
       "run-time error F6421: CLOSE(TRENDLN.OUT)\r\n- file read-only or locked against writing\r\n",
       1},
      {"index check", raised([] { fail_check(kSubscriptRange); }),
       "run-time error F6096: $DEBUG\r\n- array subscript expression out of range\r\n", 1},
      {"overflow check", raised([] { fail_check(kIntegerOverflow); }),
       "run-time error F6099: $DEBUG\r\n- INTEGER overflow\r\n", 1},
      {"invalid", raised([] { fail_math(kInvalid); }),
       "run-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129},
      {"divide by 0", raised([] { fail_math(kDivideByZero); }),
       "run-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n", 131},
      {"overflow", raised([] { fail_math(kOverflow); }),
       "run-time error M6104: MATH\r\n- floating-point error: overflow\r\n", 132},
      {"power overflow", raised([] { fail_power(kPowerOverflow); }),
       "run-time error M6203: MATH\r\n- ** : OVERFLOW error\r\n", 1},
  };
  for (const Case& c : cases) {
    const std::string& r = c.failure.report();
    // "\r\ntextio(<line>) : " comes first: the module is this test's folder.
    std::string head = "\r\ntextio(";
    // Fatal assertions, because the steps below cut the report at places that exist only if the
    // head is right.
    ASSERT_EQ(r.substr(0, head.size()), head) << "case " << c.name;
    size_t pos = r.find(") : ");
    // Without this stop, npos + 4 would wrap round to 3 and the comparison would run on a
    // meaningless tail.
    ASSERT_NE(pos, std::string::npos) << "case " << c.name;
    // 4 is the length of ") : ", so the tail starts at "run-time error".
    EXPECT_EQ(r.substr(pos + 4), c.report_after_position) << "case " << c.name;
    EXPECT_EQ(c.failure.status(), c.status) << "case " << c.name;
  }
}

TEST(FailureTest, PositionIsTheCallersLine) {
  // The raising call must stay on the very next line. Anything put between the two, even a
  // comment, makes the expected number wrong.
  int line = __LINE__ + 1;
  Failure f = raised([] { fail_check(kSubscriptRange); });
  EXPECT_NE(f.report().find("textio(" + std::to_string(line) + ") : "), std::string::npos)
      << f.report();
}

TEST(FailureTest, NoPositionAfterTheEnd) {
  // The flag is shared by the whole process, so it is set back right after the raise and before
  // the comparison; otherwise later tests in this binary would get reports without positions.
  clear_position();
  Failure f = raised([] { fail(kNoSpace, Stmt::kClose, "TRENDLN.OUT"); });
  reset_position();
  // With no position, the report goes straight from CR LF to "run-time error", without module,
  // line or colon.
  EXPECT_EQ(f.report(),
            "\r\nrun-time error F6422: CLOSE(TRENDLN.OUT)\r\n- no space left on device\r\n");
}

TEST(FailureTest, PlainStopEndsPendingLineAndKeepsItPending) {
  StringSink sink;
  reset_textio(sink);
  console().list("TRENDLN.INP DOESN'T EXIST!");
  // An empty list write leaves a line pending, which is what stop() has to end.
  console().list();
  Failure f = raised([] { stop(); });
  EXPECT_EQ(f.kind(), Failure::Kind::kStop);
  EXPECT_EQ(f.status(), 0);
  EXPECT_EQ(f.report(), "");
  // Of the two line ends before "Stop", the second is the one stop() adds for the pending line.
  EXPECT_EQ(sink.bytes, "TRENDLN.INP DOESN'T EXIST!\r\n\r\nStop - Program terminated.\r\n");
  // The mark survives stop(), so the end of a run ends the console line once more.
  EXPECT_TRUE(console().pending());
  reset_textio();
}

}  // namespace
}  // namespace textio
