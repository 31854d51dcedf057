// SPDX-License-Identifier: MIT
// Whole files for the test harnesses: the end-to-end and fault-injection
// runs and the run fuzz target write their inputs and read their outputs so.
#ifndef TESTS_E2E_FILES_H_
#define TESTS_E2E_FILES_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace e2e {

// Writes `bytes` as the whole file at path, with the permissions `mode`;
// false when that fails.
bool write_file(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// The bytes of a file, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

}  // namespace e2e

#endif  // TESTS_E2E_FILES_H_
