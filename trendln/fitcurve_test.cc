// SPDX-License-Identifier: MIT
#include "trendln/fitcurve.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/failure.h"
#include "trendln/fit_testing.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using FitcurveTest = FitTest;

const std::string kPrompt = "WHAT ORDER EQUATION TO FIT THE CURVE: \r\n";
const std::string kTooLarge =
    "\r\nTHE ORDER IS LARGER THAN ALLOWED.  PLEASE\r\nRE-ENTER A NUMBER 15 OR LESS.\r\n\r\n";
const std::string kNegative =
    "\r\nTHE ORDER CANNOT BE NEGATIVE.  PLEASE\r\nRE-ENTER A NUMBER FROM 0 TO 15.\r\n\r\n";
const std::string kNotWhole =
    "\r\nTHE ORDER MUST BE A WHOLE NUMBER.  PLEASE\r\nRE-ENTER A NUMBER FROM 0 TO 15.\r\n\r\n";

TEST_F(FitcurveTest, OrderPromptTakesOnlyOrdersFrom0To15) {
  struct Case {
    const char* keys;
    int32_t order;
    std::string console;
  } cases[] = {
      {"15\n", 15, kPrompt},
      {"0\n", 0, kPrompt},
      {"16\n16\n15\n", 15, kPrompt + kTooLarge + kPrompt + kTooLarge + kPrompt},
      {"-1\n7\n", 7, kPrompt + kNegative + kPrompt},
      {"-2147483647\n2147483647\n1\n", 1, kPrompt + kNegative + kPrompt + kTooLarge + kPrompt},
      // An empty answer keeps the order, 0 before the first one.
      {",\n", 0, kPrompt},
      // ... and after a rejected one that rejected order: rejected again.
      {"16\n/\n2\n", 2, kPrompt + kTooLarge + kPrompt + kTooLarge + kPrompt},
      {"\n\n3 4\n", 3, kPrompt},
      // Answers that are not a whole number are asked again, each on its own
      // line, and leave the order as it was.
      {"five\n3.5\n3x\n2e0\n2\n", 2,
       kPrompt + kNotWhole + kPrompt + kNotWhole + kPrompt + kNotWhole + kPrompt + kNotWhole +
           kPrompt},
      {"99999999999\n-99999999999\n0*1\n2*3*1\n'4'\n(1,2)\n4\n", 4,
       kPrompt + kNotWhole + kPrompt + kNotWhole + kPrompt + kNotWhole + kPrompt + kNotWhole +
           kPrompt + kNotWhole + kPrompt + kNotWhole + kPrompt},
      // A bad value after a good one on the line: the read took the order.
      {"7 x\n", 7, kPrompt},
      // ... so that a null answer after it keeps the order read before it.
      {"16\nq\n,\n1\n", 1,
       kPrompt + kTooLarge + kPrompt + kNotWhole + kPrompt + kTooLarge + kPrompt},
  };
  for (const Case& c : cases) {
    restart();
    type(c.keys);
    ask_order();
    EXPECT_EQ(storage().fit.m, c.order) << c.keys;
    EXPECT_EQ(console_bytes(), c.console) << c.keys;
  }
}

TEST_F(FitcurveTest, OrderPromptAtTheEndOfTheInput) {
  type("16\nfive\n");
  try {
    ask_order();
    FAIL() << "no failure";
  } catch (const textio::Failure& e) {
    EXPECT_EQ(e.code(), textio::kEndOfFile);
  }
}

}  // namespace
}  // namespace trendln
