// SPDX-License-Identifier: MIT
// Fuzz target: list-directed input and one-character answers, from the point
// file and from the keyboard, on any bytes and any line lengths.
//
// Input: a flags byte (bit 0: the keyboard rather than the point file; bit 1:
// the reads have the end-of-file branch; bits 2 to 4: one to eight items), a
// byte of item types (bit k set: item k is a real, else a 32-bit integer), a
// byte of statement kinds (bit s set: statement s, of the first eight, is a
// one-character answer), then the bytes of the source.
// The reads are made one after another until the end of the input or a
// rejection, and every one is held against the model (reader_model.h): the
// same outcome (values, the end-of-file branch, or the same code with its
// exact report), the same value in every item (bit for bit, those left
// unchanged too), and the floating-point status flags as they were.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/reader_model.h"
#include "textio/failure.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"
#include "textio/state.h"

namespace {

constexpr int kMaxStatements = 64;
constexpr int kCharStatements = 8;  // statements that the kinds byte can name
// The values that items hold before the first read: a read that leaves an
// item alone must leave these.
constexpr int32_t kIntStart = -77;
constexpr double kRealStart = -0.0;

class Discard : public textio::ByteSink {
 public:
  void write(std::string_view) override {}
};

Discard& discard() {
  static Discard d;
  return d;
}

// A file in memory holding `bytes`, positioned at its start.
// The input as a file, in memory: one memory file for the whole run,
// rewritten for each input, and a new descriptor of it for the source to
// own and close. Making and dropping a memory file per input cost a fifth
// of the target's time (the kernel frees its inode at the last close).
int memory_file(std::string_view bytes) {
  static const int file = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (file < 0) fuzz::fault("memfd_create failed");
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n =
        ::pwrite(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) fuzz::fault("write to the memory file failed");
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(file, static_cast<off_t>(bytes.size())) != 0 || ::lseek(file, 0, SEEK_SET) != 0) {
    fuzz::fault("cannot rewind the memory file");
  }
  const int fd = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) fuzz::fault("cannot open the memory file again");
  return fd;
}

std::string_view message(int code) {
  switch (code) {
    case 6100:
      return "INTEGER overflow on input";
    case 6101:
      return "invalid INTEGER";
    case 6103:
      return "invalid REAL";
    case 6104:
      return "REAL math overflow";
    case 6500:
      return "file not open for reading or file locked";
    case 6501:
      return "end of file encountered";
    case 6502:
      return "positive integer expected in repeat field";
    case 6503:
      return "multiple repeat field";
    case 6504:
      return "invalid number in list-directed input";
  }
  return "?";
}

std::string show(const std::vector<fuzz::Slot>& items) {
  std::string s;
  for (const fuzz::Slot& slot : items) {
    char buf[48];
    if (const auto* i = std::get_if<int32_t>(&slot)) {
      std::snprintf(buf, sizeof buf, " %d", *i);
    } else {
      std::snprintf(buf, sizeof buf, " %a", std::get<double>(slot));
    }
    s += buf;
  }
  return s;
}

bool same(const std::vector<fuzz::Slot>& a, const std::vector<fuzz::Slot>& b) {
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].index() != b[k].index()) return false;
    if (const auto* i = std::get_if<int32_t>(&a[k])) {
      if (*i != std::get<int32_t>(b[k])) return false;
    } else if (std::bit_cast<uint64_t>(std::get<double>(a[k])) !=
               std::bit_cast<uint64_t>(std::get<double>(b[k]))) {
      return false;  // bit for bit: -0 is not 0
    }
  }
  return true;
}

// The report a rejection must give: this file's statement, the source's name.
void check_report(const textio::Failure& f, int code, const std::string& source, int line) {
  char head[64];
  std::snprintf(head, sizeof head, "\r\nfuzz(%d) : run-time error F%04d: READ(", line, code);
  const std::string want = head + source + ")\r\n- " + std::string(message(code)) + "\r\n";
  if (f.kind() != textio::Failure::Kind::kFile || f.status() != 1 || f.report() != want) {
    fuzz::fault("report [" + fuzz::visible(f.report()) + "], status " + std::to_string(f.status()) +
                "; [" + fuzz::visible(want) + "] expected");
  }
}

// read_list takes its items as a braced list; this makes one of the vector.
template <size_t... K>
textio::ReadEnd read_items(textio::LineSource& src, const std::vector<textio::Item>& items,
                           textio::EofBranch eof, textio::Where here, std::index_sequence<K...>) {
  return textio::read_list(src, {items[K]...}, eof, here);
}

textio::ReadEnd read_items(textio::LineSource& src, const std::vector<textio::Item>& items,
                           textio::EofBranch eof, textio::Where here) {
  switch (items.size()) {
    case 1:
      return read_items(src, items, eof, here, std::make_index_sequence<1>());
    case 2:
      return read_items(src, items, eof, here, std::make_index_sequence<2>());
    case 3:
      return read_items(src, items, eof, here, std::make_index_sequence<3>());
    case 4:
      return read_items(src, items, eof, here, std::make_index_sequence<4>());
    case 5:
      return read_items(src, items, eof, here, std::make_index_sequence<5>());
    case 6:
      return read_items(src, items, eof, here, std::make_index_sequence<6>());
    case 7:
      return read_items(src, items, eof, here, std::make_index_sequence<7>());
    default:
      return read_items(src, items, eof, here, std::make_index_sequence<8>());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t flags = in.byte();
  const uint8_t types = in.byte();
  const uint8_t kinds = in.byte();
  const std::string_view bytes = in.rest();
  const bool from_keyboard = (flags & 1) != 0;
  const bool eof_branch = (flags & 2) != 0;
  const size_t n_items = static_cast<size_t>((flags >> 2) & 7) + 1;

  textio::reset_textio(discard());
  const int fd = memory_file(bytes);
  textio::Keyboard keyboard(fd);
  std::optional<textio::FileSource> file;  // owns fd and closes it
  if (!from_keyboard) file.emplace(fd, "TRENDLN.INP");
  textio::LineSource& src = from_keyboard ? static_cast<textio::LineSource&>(keyboard) : *file;
  fuzz::ReaderModel model(fuzz::split_lines(
      bytes, from_keyboard ? fuzz::SourceKind::kKeyboard : fuzz::SourceKind::kPointFile));

  std::vector<int32_t> ints(n_items, kIntStart);
  std::vector<double> reals(n_items, kRealStart);
  std::vector<textio::Item> items;
  std::vector<fuzz::Slot> want;
  for (size_t k = 0; k < n_items; ++k) {
    const bool real = ((types >> k) & 1) != 0;
    if (real) {
      items.emplace_back(&reals[k]);
      want.emplace_back(kRealStart);
    } else {
      items.emplace_back(&ints[k]);
      want.emplace_back(kIntStart);
    }
  }
  auto got = [&] {
    std::vector<fuzz::Slot> g;
    for (size_t k = 0; k < n_items; ++k) {
      if (std::holds_alternative<double*>(items[k])) {
        g.emplace_back(reals[k]);
      } else {
        g.emplace_back(ints[k]);
      }
    }
    return g;
  };

  for (int s = 0; s < kMaxStatements; ++s) {
    const bool answer = s < kCharStatements && ((kinds >> s) & 1) != 0;
    // Made only for a fault's message: a string per statement was a tenth
    // of the target's allocations.
    const auto what = [&] {
      return "statement " + std::to_string(s) + (answer ? " (answer)" : "");
    };
    const textio::Where here = textio::Where::current();
    int want_code = 0;
    try {
      if (answer) {
        char want_c = 0;
        want_code = model.read_char(&want_c);
        std::feclearexcept(FE_ALL_EXCEPT);
        const char c = textio::read_char(src, here);
        if (want_code != 0) fuzz::fault(what() + ": an answer, the end expected");
        if (c != want_c) fuzz::fault(what() + ": answer [" + fuzz::visible({&c, 1}) + "]");
        continue;
      }
      want_code = model.read_list(want, eof_branch);
      // The model's own conversions may have set flags.
      std::feclearexcept(FE_ALL_EXCEPT);
      const textio::ReadEnd end = read_items(
          src, items, eof_branch ? textio::EofBranch::kYes : textio::EofBranch::kNo, here);
      const int got_code = end == textio::ReadEnd::kEnd ? fuzz::ReaderModel::kEnd : 0;
      if (got_code != want_code) {
        fuzz::fault(what() + ": outcome " + std::to_string(got_code) + ", " +
                    std::to_string(want_code) + " expected");
      }
    } catch (const textio::Failure& f) {
      if (want_code <= 0) fuzz::fault(what() + ": unexpected [" + fuzz::visible(f.report()) + "]");
      check_report(f, want_code, src.name(), static_cast<int>(here.line()));
    }
    if (!same(got(), want)) {
      fuzz::fault(what() + ": values" + show(got()) + ";" + show(want) + " expected");
    }
    if (std::fetestexcept(FE_ALL_EXCEPT) != 0)
      fuzz::fault(what() + ": floating-point flags left set");
    if (want_code != 0) break;
  }
  if (from_keyboard) ::close(fd);
  return 0;
}
