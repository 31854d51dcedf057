// SPDX-License-Identifier: MIT
// textio: records, number fields, reading and failure reports.
//
//   fields.h   exponent and integer fields, layouts
//   record.h   the console and the report file
//   source.h   the keyboard and the point file as line sources
//   reader.h   one-character answers and list-directed number input
//   failure.h  failure reports, statement positions, the plain stop
//   guard.h    guarded integers, arrays and floating-point checks
//   files.h    opening files, closing them at the end of a run
//   pages.h    mapping at once the pages that a pass is about to fill
//   notice.h   one-line notices on the standard error
//   interrupt.h  SIGINT, SIGTERM and SIGHUP end the run as at any end
//   display.h  the display's hooks into the console, keyboard and run
//   run.h      the top of a run
//   state.h    the library's run-wide state, put back to its start
#ifndef TEXTIO_TEXTIO_H_
#define TEXTIO_TEXTIO_H_

#include "textio/display.h"
#include "textio/failure.h"
#include "textio/fields.h"
#include "textio/files.h"
#include "textio/guard.h"
#include "textio/interrupt.h"
#include "textio/notice.h"
#include "textio/pages.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/run.h"
#include "textio/source.h"
#include "textio/state.h"

#endif  // TEXTIO_TEXTIO_H_
