// SPDX-License-Identifier: MIT
// dataprep: the program that makes and checks trendln's point file.
//
//   number.h   numbers in table cells; numbers and points for the point file
//   table.h    CSV, TSV, semicolon- and blank-separated tables, split into rows
//   convert.h  from a table to the points, the messages of bad rows, advice
//   output.h   writing a file whole or not at all, never over one unasked
//   check.h    a point file read as trendln reads it, held against its lines
//   entry.h    points typed at the keyboard
//   quoted.h   texts of files and the command line as messages show them
#ifndef DATAPREP_DATAPREP_H_
#define DATAPREP_DATAPREP_H_

#include "dataprep/check.h"
#include "dataprep/convert.h"
#include "dataprep/entry.h"
#include "dataprep/number.h"
#include "dataprep/output.h"
#include "dataprep/quoted.h"
#include "dataprep/table.h"

#endif  // DATAPREP_DATAPREP_H_
