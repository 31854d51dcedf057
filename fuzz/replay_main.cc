// SPDX-License-Identifier: MIT
// Runs a fuzz target once on each input, without libFuzzer: every test build
// replays the seed corpora and the kept reproducers of past faults this way.
// Arguments are files or folders (whose regular files are taken in name
// order; names that begin with a dot, such as .keep, are not inputs). A fault
// aborts, as it does under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present only in the replays: a target may check every input where
// libFuzzer's runs check a sample (run_fuzzer.cc).
extern "C" const int trendln_fuzz_replay = 1;

namespace {

std::vector<std::filesystem::path> inputs(const char* arg) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  if (fs::is_directory(arg)) {
    for (const auto& entry : fs::directory_iterator(arg)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
  } else {
    files.emplace_back(arg);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  int count = 0;
  for (int a = 1; a < argc; ++a) {
    for (const auto& file : inputs(argv[a])) {
      std::ifstream f(file, std::ios::binary);
      if (!f) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 2;
      }
      const std::vector<char> bytes((std::istreambuf_iterator<char>(f)),
                                    std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  }
  std::printf("%d inputs replayed\n", count);
  return 0;
}
