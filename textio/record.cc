#include "textio/record.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <type_traits>
#include <vector>

#include "textio/guard.h"

namespace textio {
namespace {

class StdoutSink : public ByteSink {
 public:
  StdoutSink() : terminal_(::isatty(1) == 1) {
    // A closed pipe must not end the run: writes then fail with EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
  }
  void write(std::string_view bytes) override {
    buf_.append(bytes);
    if (buf_.size() >= kFlushAt) flush();
  }
  void flush() override {
    write_all(1, buf_);  // the console has no failure of its own
    buf_.clear();
  }
  bool is_terminal() const override { return terminal_; }

 private:
  static constexpr size_t kFlushAt = 8192;
  bool terminal_;
  std::string buf_;
};

// Element by element; values compare by their bits, so that 0 and -0 or two
// NaNs are not taken for each other.
template <class T>
bool same(const std::vector<T>& kept, std::initializer_list<T> now) {
  if (kept.size() != now.size()) return false;
  auto k = kept.begin();
  for (const T& n : now) {
    if (k->index() != n.index()) return false;
    if constexpr (std::is_same_v<T, Value>) {
      if (std::holds_alternative<double>(n) ? std::bit_cast<uint64_t>(std::get<double>(*k)) !=
                                                  std::bit_cast<uint64_t>(std::get<double>(n))
                                            : std::get<int32_t>(*k) != std::get<int32_t>(n))
        return false;
    } else if (!(*k == n)) {
      return false;
    }
    ++k;
  }
  return true;
}

}  // namespace

void Destination::list(std::string_view text, Where where) {
  static std::string rec;
  rec.assign(1, ' ');
  rec += text;
  record(rec, where);
}

void Destination::laid(Layout layout, std::initializer_list<Value> values, Where where) {
  // A session writes tens of thousands of records, most of them twice (to the
  // report file and to the console): the last composition is kept, and reused
  // when the same layout and values come again.
  static std::vector<std::string> records;
  static std::vector<Element> last_layout;
  static std::vector<Value> last_values;
  if (!same(last_layout, layout) || !same(last_values, values)) {
    compose(records, layout, values);
    last_layout.assign(layout.begin(), layout.end());
    last_values.assign(values.begin(), values.end());
  }
  for (const std::string& rec : records) record(rec, where);
}

void Console::record(std::string_view rec, Where where) {
  at(where);
  fpcheck(where);
  char cc = rec.empty() ? ' ' : rec[0];
  switch (cc) {
    case '0':
      emit(pending_ ? "\r\n\r\n" : "\r\n");
      break;
    case '1':
      emit("\r\n\f\b \r");
      break;
    case '+':
      emit("\r");
      break;
    default:
      if (pending_) emit("\r\n");
      break;
  }
  if (rec.size() > 1) emit(rec.substr(1));
  pending_ = true;
}

void Console::end_line() {
  if (!pending_) return;
  emit("\r\n");
  pending_ = false;
}

void Console::raw(std::string_view bytes) { emit(bytes); }

void Console::control(std::string_view bytes) {
  if (sink_->is_terminal()) sink_->write(bytes);
}

void Console::reset(ByteSink& sink) {
  sink_ = &sink;
  tap_ = nullptr;
  pending_ = false;
}

void Console::emit(std::string_view bytes) {
  if (tap_ != nullptr && !tap_->console_bytes(bytes)) return;
  sink_->write(bytes);
}

ByteSink& stdout_sink() {
  static StdoutSink sink;
  return sink;
}

Console& console() {
  static Console con(stdout_sink());
  return con;
}

ReportFile::~ReportFile() { close_quietly(); }

void ReportFile::open(const char* name, Where where) {
  at(where);
  close_quietly();
  int fd;
  int code = open_file(name, Create::kWhenMissing, &fd);
  if (code != 0) fail(code, Stmt::kOpen, name, where);
  fd_ = fd;
  cut_ = false;
  name_ = name;
  buf_.clear();
  buf_.reserve(kBufferSize);
  register_open(this);
}

void ReportFile::record(std::string_view rec, Where where) {
  at(where);
  fpcheck(where);
  if (fd_ < 0) fail(kReadOnly, Stmt::kWrite, name_, where);
  if (!cut_) {
    // The old content goes at the first record: a run that writes nothing
    // leaves the file as it was.
    // Only a regular file can be cut; a device such as /dev/null is written on.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
      fail(write_error_code(errno), Stmt::kWrite, name_, where);
    }
    cut_ = true;
  }
  buf_.append(rec);
  buf_.append("\r\n");
  if (buf_.size() >= kBufferSize) {
    int err;
    if (!flush_buffer(&err)) fail(write_error_code(err), Stmt::kWrite, name_, where);
  }
}

bool ReportFile::flush_buffer(int* err) {
  bool ok = write_all(fd_, buf_, err);
  buf_.clear();
  return ok;
}

void ReportFile::close(Where where) {
  at(where);
  if (fd_ < 0) return;
  int err = 0;
  bool ok = flush_buffer(&err);
  int fd = fd_;
  fd_ = -1;
  unregister_open(this);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) fail(write_error_code(err), Stmt::kClose, name_, where);
}

bool ReportFile::close_quietly() {
  if (fd_ < 0) return true;
  int err;
  bool ok = flush_buffer(&err);
  int fd = fd_;
  fd_ = -1;
  unregister_open(this);
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace textio
