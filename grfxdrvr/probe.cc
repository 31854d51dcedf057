// SPDX-License-Identifier: MIT
#include "grfxdrvr/probe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "textio/files.h"

namespace grfxdrvr {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kSixelAttribute = "4";
constexpr std::string_view kKittyId = "i=31";
constexpr std::string_view kKittyOk = "OK";

bool csi_final(char ch) { return ch >= 0x40 && ch <= 0x7e; }
bool csi_inner(char ch) { return ch >= 0x20 && ch <= 0x3f; }

// Whether `list`, split at `sep`, has an item equal to `item`.
bool has_item(std::string_view list, char sep, std::string_view item) {
  while (true) {
    const size_t end = list.find(sep);
    if (list.substr(0, end) == item) return true;
    if (end == std::string_view::npos) return false;
    list.remove_prefix(end + 1);
  }
}

using textio::write_all;

// The numbers of "ESC [ a ; b ; c t"; false unless there are exactly three.
bool three_numbers(std::string_view params, int* a, int* b, int* c) {
  int* out[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    const size_t end = params.find(';');
    if ((end == std::string_view::npos) != (i == 2)) return false;
    const std::string_view item = params.substr(0, end);
    if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != item.npos)
      return false;
    *out[i] = std::stoi(std::string(item));
    params.remove_prefix(i == 2 ? params.size() : end + 1);
  }
  return true;
}

}  // namespace

void ReplyParser::feed(std::string_view bytes) {
  for (char ch : bytes) take(ch);
}

void ReplyParser::take(char ch) {
  switch (state_) {
    case State::kGround:
      if (ch == kEsc) {
        held_ = ch;
        state_ = State::kEscape;
      } else {
        typeahead_ += ch;
      }
      return;
    case State::kEscape:
      if (ch == '[' || ch == '_') {
        held_ += ch;
        state_ = ch == '[' ? State::kCsi : State::kApc;
      } else if (ch == kEsc) {
        typeahead_ += held_;  // a lone Escape key, and another sequence starts
      } else {
        typeahead_ += held_ + ch;  // Alt+key and the like
        state_ = State::kGround;
      }
      return;
    case State::kCsi:
      if (csi_inner(ch)) {
        held_ += ch;
      } else if (csi_final(ch)) {
        held_ += ch;
        end_csi();
      } else {
        // Not a control sequence after all (Escape, '[', then Enter): the
        // user's bytes, and this one is read afresh.
        typeahead_ += held_;
        state_ = State::kGround;
        take(ch);
      }
      return;
    case State::kApc:
      if (ch == kEsc) {
        state_ = State::kApcEscape;
      } else {
        held_ += ch;
      }
      return;
    case State::kApcEscape:
      if (ch == '\\') {
        end_apc();
      } else {
        // The string was cut off by another sequence: drop what came of it.
        held_ = kEsc;
        state_ = State::kEscape;
        take(ch);
      }
      return;
  }
}

void ReplyParser::end_csi() {
  state_ = State::kGround;
  // ESC [ ... t is a window operation's reply (no key sends one); of them
  // ESC [ 6 ; h ; w t and ESC [ 4 ; h ; w t tell the sizes.
  if (held_.back() == 't') {
    int kind = 0, h = 0, w = 0;
    if (three_numbers(std::string_view(held_).substr(2, held_.size() - 3), &kind, &h, &w) &&
        (kind == 4 || kind == 6)) {
      (kind == 6 ? caps_.cell_w : caps_.area_w) = w;
      (kind == 6 ? caps_.cell_h : caps_.area_h) = h;
    }
    return;
  }
  // ESC [ ? ... is only ever a terminal's reply; a key sends ESC [ without '?'.
  if (held_.size() < 3 || held_[2] != '?') {
    typeahead_ += held_;
    return;
  }
  if (held_.back() == 'S') {
    // ESC [ ? 2 ; 0 ; w ; h S: the graphics geometry's maximum, status 0 (success).
    const std::string_view params = std::string_view(held_).substr(3, held_.size() - 4);
    int status = 0, w = 0, h = 0;
    if (params.substr(0, 2) == "2;" && three_numbers(params.substr(2), &status, &w, &h) &&
        status == 0) {
      caps_.sixel_max_w = w, caps_.sixel_max_h = h;
    }
    return;
  }
  if (held_.back() == 'c') {
    const std::string_view params = std::string_view(held_).substr(3, held_.size() - 4);
    caps_.sixel = has_item(params, ';', kSixelAttribute);
    done_ = true;
  }
}

void ReplyParser::end_apc() {
  state_ = State::kGround;
  const std::string_view body = std::string_view(held_).substr(2);
  if (body.empty() || body[0] != 'G') return;
  const size_t semi = body.find(';');
  if (semi == std::string_view::npos) return;
  if (has_item(body.substr(1, semi - 1), ',', kKittyId) && body.substr(semi + 1) == kKittyOk)
    caps_.kitty = true;
}

bool ReplyParser::finish() {
  const State state = state_;
  state_ = State::kGround;
  switch (state) {
    case State::kGround:
      return false;
    case State::kEscape:
      typeahead_ += held_;
      return false;
    case State::kCsi:
      // "ESC [" alone is taken for the start of the DA1 reply.
      if (held_.size() > 2 && held_[2] != '?') {
        typeahead_ += held_;
        return false;
      }
      return true;
    case State::kApc:
    case State::kApcEscape:
      return true;
  }
  return false;
}

Capabilities probe_terminal(int in_fd, int out_fd, std::string* typeahead, int deadline_ms) {
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) return {};
  termios quiet = saved;
  // Ctrl-C keeps working (ISIG stays), the replies are neither echoed nor
  // held back until a line end.
  quiet.c_lflag &= ~(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  tcsetattr(in_fd, TCSANOW, &quiet);

  write_all(out_fd, kProbeQueries);
  ReplyParser parser;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!parser.done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{in_fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[256];
    const ssize_t n = read(in_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    parser.feed(std::string_view(buf, n));
  }
  if (parser.finish()) tcflush(in_fd, TCIFLUSH);
  tcsetattr(in_fd, TCSANOW, &saved);
  typeahead->append(parser.typeahead());
  return parser.capabilities();
}

}  // namespace grfxdrvr
