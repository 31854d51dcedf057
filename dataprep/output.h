// SPDX-License-Identifier: MIT
// Writing the point file so that it is never half written: the text goes to
// a temporary file in the same folder, which is renamed into place only when
// all of it is on disk. An existing file is replaced only when asked.
#ifndef DATAPREP_OUTPUT_H_
#define DATAPREP_OUTPUT_H_

#include <string>
#include <string_view>

namespace dataprep {

enum class Replace { kNo, kYes };

// True when `path` exists (as anything, also a dangling link).
bool exists(const std::string& path);

// True when `path` holds `text`; false with *error ("TRENDLN.INP exists; --force
// replaces it", or what the system refused), and then no file is left behind.
bool write_file(const std::string& path, std::string_view text, Replace replace,
                std::string* error);

}  // namespace dataprep

#endif  // DATAPREP_OUTPUT_H_
