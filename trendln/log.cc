// SPDX-License-Identifier: MIT
#include "trendln/log.h"

#include <fcntl.h>
#include <sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lsq/goodness.h"
#include "textio/files.h"
#include "textio/notice.h"
#include "trendln/command_line.h"
#include "trendln/pointfile.h"
#include "trendln/run.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

// Memory set aside while the log is open, given back when an allocation of
// a record fails (see RecordGuard).
constexpr size_t kReserve = 64 * 1024;

struct Log {
  int fd = -1;
  std::string shown_path;  // for messages
  std::string version, git, time;
  bool started = false;
  int32_t passes = 0;
  std::unique_ptr<char[]> reserve;
  bool out_of_memory = false;  // the reserve was given back
};
Log g_log;

void say(const std::string& what) { textio::write_stderr(textio::notice_line(what)); }

// Around the making and writing of a record: an allocation that fails
// meanwhile gives back the reserve and is tried again; once the record is
// done the log ends with its message, and the session goes on without it.
// An allocation that fails with the reserve gone raises as anywhere in the
// run, which then ends with its own report.
class RecordGuard {
 public:
  RecordGuard() : previous_(std::set_new_handler(on_no_memory)) {}
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;
  ~RecordGuard() {
    std::set_new_handler(previous_);
    if (!g_log.out_of_memory || g_log.fd < 0) return;
    ::close(g_log.fd);
    g_log.fd = -1;
    // A std::bad_alloc going by ends the run, with its own report.
    if (std::uncaught_exceptions() > 0) return;
    say("cannot write the log '" + g_log.shown_path + "': " + std::strerror(ENOMEM) +
        "; the session goes on without it");
  }

 private:
  static void on_no_memory() {
    if (g_log.reserve == nullptr) {
      std::set_new_handler(nullptr);  // nothing left to give: operator new raises
      return;
    }
    g_log.reserve.reset();
    g_log.out_of_memory = true;
  }
  std::new_handler previous_;
};

// The shortest decimal that reads back as d. A whole number of more than 15
// digits is written in scientific form: as a long run of digits many readers
// (Python's among them) would take it for an integer, not a double.
//   0.1 -> "0.1"   2017 -> "2017"   2.848411955666592e+17 -> "2.848411955666592e+17"
std::string number_text(double d) {
  std::array<char, 32> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d);
  std::string_view text(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
  // The minus sign is not a digit. 2^60 comes out first as 1152921504606846976, 19 digits with no
  // point or exponent, and is rewritten as 1.152921504606847e+18.
  const size_t digits = text.size() - (d < 0 ? 1 : 0);
  if (digits > 15 && text.find_first_of(".e") == std::string_view::npos) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
    text = std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
  }
  return std::string(text);
}

// One record as it is written: a JSON object on one line, made as text.
// No tree of values is held (a JSON library's tree allocates in its
// destructor, which would turn a failed allocation into an abort), and
// numbers are std::to_chars's shortest round trip. Members and elements are
// separated as they come:
//   Line l; l.begin('{'); l.key("a"); l.number(0.5); l.key("b"); l.null(); l.end('}')
//     -> {"a":0.5,"b":null}
class Line {
 public:
  void begin(char bracket) {
    separate();
    text_ += bracket;
    first_ = true;
  }
  void end(char bracket) {
    text_ += bracket;
    first_ = false;
  }
  void key(std::string_view k) {
    string(k);
    text_ += ':';
    first_ = true;
  }
  // Only the program's own texts are written: ASCII, with the escapes of
  // JSON for '"', '\\' and control characters.
  void string(std::string_view v) {
    separate();
    text_ += '"';
    for (const char c : v) {
      switch (c) {
        case '"':
          text_ += "\\\"";
          break;
        case '\\':
          text_ += "\\\\";
          break;
        case '\b':
          text_ += "\\b";
          break;
        case '\f':
          text_ += "\\f";
          break;
        case '\n':
          text_ += "\\n";
          break;
        case '\r':
          text_ += "\\r";
          break;
        case '\t':
          text_ += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            constexpr std::string_view kHex = "0123456789abcdef";
            text_ += "\\u00";
            text_ += kHex[static_cast<unsigned char>(c) >> 4];
            text_ += kHex[static_cast<unsigned char>(c) & 15];
          } else {
            text_ += c;
          }
      }
    }
    text_ += '"';
  }
  // A number that is not finite is null.
  void number(double d) {
    separate();
    text_ += std::isfinite(d) ? number_text(d) : "null";
  }
  void integer(int64_t v) {
    separate();
    text_ += std::to_string(v);
  }
  void null() {
    separate();
    text_ += "null";
  }
  // The record with its line's end.
  std::string& done() {
    text_ += '\n';
    return text_;
  }

 private:
  void separate() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  std::string text_;
  bool first_ = true;
};

void write_record(Line& record) {
  if (g_log.fd < 0) return;
  const std::string& line = record.done();
  int err = 0;
  if (!textio::write_all(g_log.fd, line, &err)) {
    say("cannot write the log '" + g_log.shown_path + "': " + std::strerror(err) +
        "; the session goes on without it");
    ::close(g_log.fd);
    g_log.fd = -1;
  }
}

// Where a path leads: made absolute, through the symbolic links of its last
// part (also a dangling one, to the name it holds), its folders resolved as
// far as they exist. A file that is not there yet is known by this path.
std::filesystem::path resolved(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  constexpr int kMaxLinks = 40;
  for (int i = 0; i < kMaxLinks && fs::is_symlink(fs::symlink_status(p, ec)); ++i) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  const fs::path canonical = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : canonical;
}

// The log must not be the point file or the report file: compared by where
// the names lead (which holds for a file not made yet).
bool names_run_file(const std::string& path) {
  const std::filesystem::path log = resolved(path);
  for (const char* name : {kPointFile, kReportName}) {
    if (log == resolved(name)) return true;
  }
  return false;
}

// The same, by identity (device and inode) of the open log: a hard link.
bool is_run_file(int fd) {
  struct stat log {};
  if (::fstat(fd, &log) != 0) return false;
  for (const char* name : {kPointFile, kReportName}) {
    struct stat st {};
    if (::stat(name, &st) == 0 && st.st_dev == log.st_dev && st.st_ino == log.st_ino) return true;
  }
  return false;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  std::array<char, 32> buf{};
  if (::gmtime_r(&now, &tm) == nullptr) return "";
  // strftime returns the length it wrote, which sizes the string; a time such as
  // 2000-01-02T03:04:05Z takes 20 characters.
  return std::string(buf.data(), std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%SZ", &tm));
}

// The point file's size and SHA-256, as it is on disk now, as the members of
// its object; null when it cannot be read.
void put_point_file(Line& out) {
  out.begin('{');
  out.key("name");
  out.string(kPointFile);
  auto unread = [&out] {
    out.key("size");
    out.null();
    out.key("sha256");
    out.null();
    out.end('}');
  };
  // Only a regular file is hashed: a FIFO or a device has been read by the
  // loader and holds nothing more (or never ends), and must not be waited for.
  const int fd = ::open(kPointFile, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return unread();
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return unread();
  }
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  std::array<uint8_t, 65536> buf{};
  uint64_t size = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return unread();
    }
    if (got == 0) break;
    SHA256Update(&ctx, buf.data(), static_cast<size_t>(got));
    size += static_cast<uint64_t>(got);
  }
  ::close(fd);
  std::array<char, SHA256_DIGEST_STRING_LENGTH> hex{};
  SHA256End(&ctx, hex.data());
  out.key("size");
  out.integer(static_cast<int64_t>(size));
  out.key("sha256");
  out.string(hex.data());
  out.end('}');
}

// The beginning of a record: {"record":"KIND"
Line record(std::string_view kind) {
  Line out;
  out.begin('{');
  out.key("record");
  out.string(kind);
  return out;
}

void write_start(std::optional<int32_t> points) {
  g_log.started = true;
  Line start = record("start");
  start.key("program");
  start.string("trendln");
  start.key("version");
  start.string(g_log.version);
  if (!g_log.git.empty()) {
    start.key("git");
    start.string(g_log.git);
  }
  start.key("time");
  start.string(g_log.time);
  start.key("point_file");
  put_point_file(start);
  start.key("points");
  if (points) {
    start.integer(*points);
  } else {
    start.null();
  }
  start.end('}');
  write_record(start);
}

// Coefficients from the constant up.
using Coefficients = std::array<double, kMaxTerms>;

void put_list(Line& out, std::string_view key, const Coefficients& c, int32_t m) {
  out.key(key);
  out.begin('[');
  for (int32_t k = 0; k <= m; ++k) out.number(c[static_cast<size_t>(k)]);
  out.end(']');
}

bool same(const Coefficients& a, const Coefficients& b, int32_t m) {
  for (int32_t k = 0; k <= m; ++k) {
    // Exact comparison on purpose of the log: coefficients that differ in the last bit count as
    // different and are both recorded.
    if (a[static_cast<size_t>(k)] != b[static_cast<size_t>(k)]) return false;
  }
  return true;
}

const char* outcome_word(Outcome o) {
  switch (o) {
    case Outcome::kEquation:
      return "equation";
    case Outcome::kNoUniqueFit:
      return "no unique fit";
    case Outcome::kNotRepresentable:
      return "not representable";
    case Outcome::kSingular:
      return "singular";
  }
  return "";
}

}  // namespace

void open_log(const std::string& path, std::string_view version, std::string_view git) {
  reset_log();
  if (path.empty()) return;
  g_log.shown_path = shown_argument(path);
  g_log.version = version;
  g_log.git = git;
  g_log.time = utc_now();
  const std::string refused = "the log '" + g_log.shown_path +
                              "' would be the point file or the report file; the session goes "
                              "on without a log";
  if (names_run_file(path)) {
    say(refused);
    return;
  }
  g_log.reserve = std::make_unique<char[]>(kReserve);
  g_log.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
  if (g_log.fd < 0) {
    const int err = errno;
    say("cannot open the log '" + g_log.shown_path + "': " + std::strerror(err) +
        "; the session goes on without it");
  } else if (is_run_file(g_log.fd)) {
    ::close(g_log.fd);
    g_log.fd = -1;
    say(refused);
  }
}

void log_start() {
  if (g_log.fd < 0) return;
  const RecordGuard guard;
  write_start(storage().points.n);
}

void log_fit() {
  if (g_log.fd < 0) return;
  const RecordGuard guard;
  // Nothing of the log may change the session: what its arithmetic raises
  // (a sum of squares beyond the double range) is not left in the flags.
  const textio::KeepFlags keep;
  const Fit& f = storage().fit;
  const int32_t m = f.m;
  // The choice of the equation may have paused the stable fit's steps; the
  // log shows the complete fit.
  const StableFit complete = f.stable.complete ? f.stable : stable_fit(m);
  const bool stable = complete.status == StableFit::Status::kFit;
  Line fit = record("fit");
  fit.key("pass");
  fit.integer(++g_log.passes);
  fit.key("order");
  fit.integer(m);
  fit.key("outcome");
  fit.string(outcome_word(f.outcome));
  fit.key("shown");
  Coefficients shown{}, least_squares{};
  switch (f.shown) {
    case Shown::kNone:
      fit.null();
      break;
    case Shown::kNormalEquations:  // "specified" in the logs that scripts read
      fit.string("specified");
      shown = f.normal_coef;
      break;
    case Shown::kStable:
      fit.string("stable");
      for (int32_t j = 1; j <= m + 1; ++j) shown[static_cast<size_t>(m + 1 - j)] = f.coef(j);
      break;
  }
  const bool any = f.shown != Shown::kNone;
  if (stable) {
    for (int32_t k = 0; k <= m; ++k) {
      least_squares[static_cast<size_t>(k)] = complete.nearest[static_cast<size_t>(k)];
    }
    put_list(fit, "coefficients", least_squares, m);
  }
  if (any && (!stable || !same(shown, least_squares, m))) {
    put_list(fit, "shown_coefficients", shown, m);
  }
  if (f.normal_solved && (!any || !same(f.normal_coef, shown, m))) {
    put_list(fit, "specified_coefficients", f.normal_coef, m);
  }
  if (stable) {
    fit.key("intervals");
    fit.begin('[');
    for (int32_t k = 0; k <= m; ++k) {
      const auto i = static_cast<size_t>(k);
      fit.begin('[');
      fit.number(complete.lo[i]);
      fit.number(complete.hi[i]);
      fit.end(']');
    }
    fit.end(']');
  }
  fit.key("condition_number");
  if (complete.cond > 0) {
    fit.number(complete.cond);
  } else {
    fit.null();
  }
  if (any && stable) {
    static lsq::PointResiduals<kMaxPoints> scratch;
    const lsq::Goodness g = lsq::goodness(stable_solver(), m, scratch);
    fit.key("dof");
    fit.integer(g.dof);
    const std::pair<std::string_view, double> figures[] = {{"rss", g.rss},
                                                           {"r2", g.r2},
                                                           {"adjusted_r2", g.adjusted_r2},
                                                           {"rms_error", g.rms},
                                                           {"max_abs_residual", g.max_residual},
                                                           {"max_residual_x", g.max_residual_x}};
    for (const auto& [key, value] : figures) {
      fit.key(key);
      fit.number(value);
    }
    put_list(fit, "standard_errors", g.standard_error, m);
  }
  fit.end('}');
  write_record(fit);
}

void log_end(const textio::RunEnd& end) {
  if (g_log.fd < 0) return;
  const RecordGuard guard;
  if (!g_log.started) write_start(std::nullopt);
  Line out = record("end");
  out.key("how");
  switch (end.how) {
    case textio::RunEnd::How::kNormal:
      out.string("normal");
      break;
    case textio::RunEnd::How::kStop:
      out.string("stop");
      break;
    case textio::RunEnd::How::kFailure:
      out.string("failure");
      out.key("code");
      out.string(end.code);
      break;
    case textio::RunEnd::How::kSignal:
      out.string("signal");
      out.key("signal");
      out.integer(end.signal);
      break;
  }
  out.key("status");
  out.integer(end.status);
  out.end('}');
  write_record(out);
  reset_log();
}

void reset_log() {
  // Close before the assignment below, which overwrites the only copy of the descriptor.
  if (g_log.fd >= 0) ::close(g_log.fd);
  g_log = Log{};
}

}  // namespace trendln
