// SPDX-License-Identifier: MIT
// For tests: what a piece of code raises.
#ifndef TEXTIO_FAILURE_TESTING_H_
#define TEXTIO_FAILURE_TESTING_H_

#include "textio/failure.h"

namespace textio {

// The code of the failure that f raises, or 0 when it raises none.
template <class F>
int code_of(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.code();
  }
  return 0;
}

}  // namespace textio

#endif  // TEXTIO_FAILURE_TESTING_H_
