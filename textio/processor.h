// SPDX-License-Identifier: MIT
// What the processor offers beyond the x86-64 baseline, for the code paths
// chosen at run time.
//
// Taken at the first call from what the C library's loader found at start
// (<sys/platform/x86.h>), or asked with cpuid where that cannot be had (clang
// builds), and remembered: the compiler's own check (__builtin_cpu_supports)
// links a constructor that asks a dozen questions at every start of the
// program, and in a virtual machine each question leaves the machine (about
// a microsecond each here). Neither call raises anything or touches the
// floating-point status.
#ifndef TEXTIO_PROCESSOR_H_
#define TEXTIO_PROCESSOR_H_

namespace textio {

// SSE3, for fisttp (a truncation that leaves the x87 control word alone).
bool has_sse3();

// FMA and AVX2 with the system saving the vector registers (XCR0: the SSE
// and AVX states), for fused multiply-adds in vector lanes.
bool has_fma_avx2();

}  // namespace textio

#endif  // TEXTIO_PROCESSOR_H_
