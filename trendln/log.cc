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
#include <filesystem>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "lsq/goodness.h"
#include "textio/files.h"
#include "textio/notice.h"
#include "trendln/command_line.h"
#include "trendln/pointfile.h"
#include "trendln/run.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using Json = nlohmann::ordered_json;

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

// Around the making and writing of a record. The JSON library's destructor
// allocates (it flattens nested values), so a std::bad_alloc while a record
// is made would end the program at the next destructor (std::terminate)
// rather than in the run's own report. Instead, an allocation that fails
// meanwhile gives back the reserve and is tried again; once the record is
// done the log ends with its message, and the session goes on without it.
// An allocation that fails with the reserve gone raises as usual.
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
  const size_t digits = text.size() - (d < 0 ? 1 : 0);
  if (digits > 15 && text.find_first_of(".e") == std::string_view::npos) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
    text = std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
  }
  return std::string(text);
}

// Writes `v` as one line. nlohmann gives the escaping of strings; numbers are
// std::to_chars's shortest round trip, which the library's own printing does
// not promise.
void put(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      const char* sep = "";
      for (const auto& item : v.items()) {
        out += sep;
        out += Json(item.key()).dump();
        out += ':';
        put(out, item.value());
        sep = ",";
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      const char* sep = "";
      for (const Json& e : v) {
        out += sep;
        put(out, e);
        sep = ",";
      }
      out += ']';
      return;
    }
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      if (!std::isfinite(d)) {
        out += "null";
        return;
      }
      out += number_text(d);
      return;
    }
    default:
      out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

void write_record(const Json& record) {
  if (g_log.fd < 0) return;
  std::string line;
  put(line, record);
  line += '\n';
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
  return std::string(buf.data(), std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%SZ", &tm));
}

// The point file's size and SHA-256, as it is on disk now; null when it
// cannot be read.
Json point_file() {
  Json file = {{"name", kPointFile}, {"size", nullptr}, {"sha256", nullptr}};
  // Only a regular file is hashed: a FIFO or a device has been read by the
  // loader and holds nothing more (or never ends), and must not be waited for.
  const int fd = ::open(kPointFile, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return file;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return file;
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
      return file;
    }
    if (got == 0) break;
    SHA256Update(&ctx, buf.data(), static_cast<size_t>(got));
    size += static_cast<uint64_t>(got);
  }
  ::close(fd);
  std::array<char, SHA256_DIGEST_STRING_LENGTH> hex{};
  SHA256End(&ctx, hex.data());
  file["size"] = size;
  file["sha256"] = hex.data();
  return file;
}

void write_start(std::optional<int32_t> points) {
  g_log.started = true;
  Json start = {{"record", "start"}, {"program", "trendln"}, {"version", g_log.version}};
  if (!g_log.git.empty()) start["git"] = g_log.git;
  start["time"] = g_log.time;
  start["point_file"] = point_file();
  start["points"] = points ? Json(*points) : Json(nullptr);
  write_record(start);
}

// Coefficients from the constant up.
using Coefficients = std::array<double, kMaxTerms>;

Json list(const Coefficients& c, int32_t m) {
  Json out = Json::array();
  for (int32_t k = 0; k <= m; ++k) out.push_back(c[static_cast<size_t>(k)]);
  return out;
}

bool same(const Coefficients& a, const Coefficients& b, int32_t m) {
  for (int32_t k = 0; k <= m; ++k) {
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
  Json fit = {{"record", "fit"},
              {"pass", ++g_log.passes},
              {"order", m},
              {"outcome", outcome_word(f.outcome)}};
  Coefficients shown{}, least_squares{};
  switch (f.shown) {
    case Shown::kNone:
      fit["shown"] = nullptr;
      break;
    case Shown::kNormalEquations:  // "specified" in the logs that scripts read
      fit["shown"] = "specified";
      shown = f.normal_coef;
      break;
    case Shown::kStable:
      fit["shown"] = "stable";
      for (int32_t j = 1; j <= m + 1; ++j) shown[static_cast<size_t>(m + 1 - j)] = f.coef(j);
      break;
  }
  const bool any = f.shown != Shown::kNone;
  if (stable) {
    for (int32_t k = 0; k <= m; ++k) {
      least_squares[static_cast<size_t>(k)] = complete.nearest[static_cast<size_t>(k)];
    }
    fit["coefficients"] = list(least_squares, m);
  }
  if (any && (!stable || !same(shown, least_squares, m))) {
    fit["shown_coefficients"] = list(shown, m);
  }
  if (f.normal_solved && (!any || !same(f.normal_coef, shown, m))) {
    fit["specified_coefficients"] = list(f.normal_coef, m);
  }
  if (stable) {
    Json intervals = Json::array();
    for (int32_t k = 0; k <= m; ++k) {
      const auto i = static_cast<size_t>(k);
      intervals.push_back({complete.lo[i], complete.hi[i]});
    }
    fit["intervals"] = intervals;
  }
  fit["condition_number"] = complete.cond > 0 ? Json(complete.cond) : Json(nullptr);
  if (any && stable) {
    static lsq::PointResiduals<kMaxPoints> scratch;
    const lsq::Goodness g = lsq::goodness(stable_solver(), m, scratch);
    fit["dof"] = g.dof;
    fit["rss"] = g.rss;
    fit["r2"] = g.r2;
    fit["adjusted_r2"] = g.adjusted_r2;
    fit["rms_error"] = g.rms;
    fit["max_abs_residual"] = g.max_residual;
    fit["max_residual_x"] = g.max_residual_x;
    fit["standard_errors"] = list(g.standard_error, m);
  }
  write_record(fit);
}

void log_end(const textio::RunEnd& end) {
  if (g_log.fd < 0) return;
  const RecordGuard guard;
  if (!g_log.started) write_start(std::nullopt);
  Json record = {{"record", "end"}};
  switch (end.how) {
    case textio::RunEnd::How::kNormal:
      record["how"] = "normal";
      break;
    case textio::RunEnd::How::kStop:
      record["how"] = "stop";
      break;
    case textio::RunEnd::How::kFailure:
      record["how"] = "failure";
      record["code"] = end.code;
      break;
    case textio::RunEnd::How::kSignal:
      record["how"] = "signal";
      record["signal"] = end.signal;
      break;
  }
  record["status"] = end.status;
  write_record(record);
  reset_log();
}

void reset_log() {
  if (g_log.fd >= 0) ::close(g_log.fd);
  g_log = Log{};
}

}  // namespace trendln
