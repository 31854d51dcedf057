// SPDX-License-Identifier: MIT
#include "grfxdrvr/presenter.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "grfxdrvr/choice.h"
#include "grfxdrvr/terminal.h"
#include "grfxdrvr/window.h"
#include "textio/interrupt.h"

namespace grfxdrvr {
namespace {

class NullPresenter : public Presenter {
 public:
  void begin(const Screen&, const PlotInfo&) override {}
  bool wait(const Screen&, int) override { return true; }
  void end() override {}
};

// Tries the kinds in order at begin() and shows the screen through the first
// that can be had.
class FallbackPresenter : public Presenter {
 public:
  explicit FallbackPresenter(std::vector<Kind> kinds) : kinds_(std::move(kinds)) {}

  void begin(const Screen& screen, const PlotInfo& plot) override {
    for (Kind kind : kinds_) {
      if (kind == Kind::kWindow && window_.open(screen, plot)) {
        active_ = &window_;
        return;
      }
      // Built only when tried: it keeps a whole screen of its own.
      if (kind == Kind::kTerminal && (terminal_ ? *terminal_ : terminal_.emplace()).open()) {
        active_ = &*terminal_;
        return;
      }
      if (kind == Kind::kNone) break;
    }
    active_ = &none_;
  }
  void placed(const PlotInfo& plot) override { active_->placed(plot); }
  bool pass_console_text() const override { return active_->pass_console_text(); }
  bool shows_raster() const override { return active_ != &none_; }
  bool wait(const Screen& screen, int fd) override { return active_->wait(screen, fd); }
  void end() override {
    active_->end();
    active_ = &none_;
  }

 private:
  std::vector<Kind> kinds_;
  Window window_;
  std::optional<Terminal> terminal_;
  NullPresenter none_;
  Presenter* active_ = &none_;
};

}  // namespace

bool readable_within(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  return ready > 0 || (ready < 0 && errno != EINTR) || textio::pending_signal() != 0;
}

std::unique_ptr<Presenter> make_null_presenter() { return std::make_unique<NullPresenter>(); }

std::unique_ptr<Presenter> choose_presenter() {
  const bool desktop = has_desktop(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  return std::make_unique<FallbackPresenter>(
      presenter_kinds(std::getenv("TRENDLN_DISPLAY"), desktop, std::getenv("TERM")));
}

}  // namespace grfxdrvr
