// SPDX-License-Identifier: MIT
// The session log: a record of the run for scripts, beside the report file.
// With --log FILE (or TRENDLN_LOG=FILE) the run appends JSON Lines to FILE,
// one object a line: the start, one per fit pass, the end.
//
//   {"record":"start","program":"trendln","version":"1.0.0","git":"1a5a29a",
//    "time":"2026-12-23T15:26:22Z","point_file":{"name":"TRENDLN.INP",
//    "size":12,"sha256":"c08d8961...4c454bba"},"points":3}
//   {"record":"fit","pass":1,"order":1,"outcome":"equation","shown":"specified",
//    "coefficients":[1,2],"shown_coefficients":[1,1.9999999999999998],
//    "intervals":[[0.9999999999999999,1.0000000000000002],
//    [1.9999999999999998,2.0000000000000004]],"condition_number":2.8577380332496403,
//    "dof":1,"rss":1.105429575052089e-75,"r2":1,"adjusted_r2":1,
//    "rms_error":1.9195742366925093e-38,"max_abs_residual":2.350988701644575e-38,
//    "max_residual_x":0,"standard_errors":[3.0351133628637455e-38,2.350988701644575e-38]}
//   {"record":"end","how":"normal","status":0}
//   {"record":"end","how":"signal","signal":2,"status":130}     (Ctrl-C)
//
// A fit pass: "outcome" is "equation", "no unique fit", "not representable" or
// "singular"; "shown" is "specified" (the normal equations' solution) or
// "stable" (the stable solve's), null when no equation was shown. Coefficient
// lists run from the constant up: "coefficients" is the least-squares fit
// (the stable solve's, each the double nearest to the exact coefficient
// where the bound allows), when the stable solve had one;
// "shown_coefficients" the equation shown, when it is not those doubles;
// "specified_coefficients" the normal equations' solution, when it was had
// and not shown; "intervals" hold the exact least-squares coefficients
// ([lo, hi] per power, when the stable solve ran). The figures of the
// least-squares fit (lsq/goodness.h) come with an equation shown. Nothing of the
// log changes the session: the floating-point status flags are kept.
// The end: "how" is "normal", "stop" (the point file could not be opened),
// "failure" with the report's "code" ("F6501", "M6104"), or "signal" with
// its number; "status" is the exit status. A run that ends before its points
// are loaded has "points": null in its start record.
//
// Every number is the shortest decimal that reads back as the same double
// (17 significant digits at most); a figure that is not defined is null.
// Nothing of the log goes to the console or the report file. A log that
// cannot be opened or written is one line on the standard error, and the run
// goes on without it.
#ifndef TRENDLN_LOG_H_
#define TRENDLN_LOG_H_

#include <string>
#include <string_view>

#include "textio/run.h"

namespace trendln {

// Opens the log at `path` for appending and notes the time. The program's
// version and git description go into the start record ("git" only when not
// empty). An empty path opens no log. A path that names the point file or the
// report file is refused: the log would change the one and break the other.
void open_log(const std::string& path, std::string_view version, std::string_view git);

// The start record, once the points are loaded.
void log_start();

// The record of the fit pass in storage().fit, once its equation is chosen.
void log_fit();

// The end record (after the start record, when none was written yet); closes
// the log.
void log_end(const textio::RunEnd& end);

// No log open (quietly closed), nothing noted.
void reset_log();

}  // namespace trendln

#endif  // TRENDLN_LOG_H_
