// SPDX-License-Identifier: MIT
#include "textio/processor.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

// The answers agree with the compiler's own check, which the program does
// not use (it costs every start a constructor) but a test may.
TEST(ProcessorTest, AgreesWithTheCompilersCheck) {
  __builtin_cpu_init();
  EXPECT_EQ(has_sse3(), __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ(has_fma_avx2(), __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2"));
}

}  // namespace
}  // namespace textio
