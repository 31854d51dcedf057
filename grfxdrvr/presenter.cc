// SPDX-License-Identifier: MIT
#include "grfxdrvr/presenter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "grfxdrvr/choice.h"
#include "grfxdrvr/terminal.h"
#include "grfxdrvr/window.h"
#include "textio/interrupt.h"
#include "textio/notice.h"

namespace grfxdrvr {
namespace {

// Picks where a plot is shown and passes the presenter calls on to it. run_facts() reads the
// environment, presenter_kinds() turns those facts into an ordered list, and
// FallbackPresenter::begin() opens the first kind it can. From then until end(), calls go through
// active_, which otherwise points at the null presenter. chosen_presenter_shows_nothing() consults
// the same list without opening anything.
class NullPresenter : public Presenter {
 public:
  void begin(const Screen&, const PlotInfo&) override {}
  bool wait(const Screen&, int) override { return true; }
  void end() override {}
};

// The facts of the run that choose the presenter.
struct Facts {
  std::optional<std::string> setting;  // TRENDLN_DISPLAY
  bool desktop = false;
  std::optional<std::string> term;  // TERM
};

// Null stands for unset, apart from set but empty. The pointer is good only while the optional
// keeps its string.
const char* c_str(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

// Tries the kinds in order at begin() and shows the screen through the first
// that can be had; when none can, a notice on the standard error tells why.
class FallbackPresenter : public Presenter {
 public:
  explicit FallbackPresenter(Facts facts)
      : facts_(std::move(facts)),
        kinds_(presenter_kinds(c_str(facts_.setting), facts_.desktop, c_str(facts_.term))) {}

  void begin(const Screen& screen, const PlotInfo& plot) override {
    Failed failed;
    for (Kind kind : kinds_) {
      if (kind == Kind::kWindow) {
        if (window_.open(screen, plot)) {
          active_ = &window_;
          return;
        }
        failed.window = true;
      }
      // Built only when tried: it keeps a whole screen of its own.
      if (kind == Kind::kTerminal) {
        // The terminal is built on the first try and reused if begin() runs again.
        if ((terminal_ ? *terminal_ : terminal_.emplace()).open()) {
          active_ = &*terminal_;
          return;
        }
        failed.terminal = true;
      }
      if (kind == Kind::kNone) break;
    }
    active_ = &none_;
    const std::string why =
        not_shown_text(c_str(facts_.setting), facts_.desktop, c_str(facts_.term), failed);
    if (!why.empty()) textio::notice(why);
  }
  void placed(const PlotInfo& plot) override { active_->placed(plot); }
  bool pass_console_text() const override { return active_->pass_console_text(); }
  // Compares addresses, because NullPresenter itself inherits true. The answer therefore counts
  // only after begin() has chosen.
  bool shows_raster() const override { return active_ != &none_; }
  bool wait(const Screen& screen, int fd) override { return active_->wait(screen, fd); }
  void end() override {
    active_->end();
    active_ = &none_;
  }

 private:
  // Must stay declared before kinds_: members are initialized in this order, and kinds_ is
  // computed from facts_.
  Facts facts_;
  std::vector<Kind> kinds_;
  Window window_;
  std::optional<Terminal> terminal_;
  NullPresenter none_;
  // Points into this same object, so a copied or moved presenter would still refer to the old
  // one's members.
  Presenter* active_ = &none_;
};

}  // namespace

bool readable_within(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  // An interrupted poll gives false unless the signal asks the run to end, so a caller can simply
  // loop.
  return ready > 0 || (ready < 0 && errno != EINTR) || textio::pending_signal() != 0;
}

std::unique_ptr<Presenter> make_null_presenter() { return std::make_unique<NullPresenter>(); }

namespace {

Facts run_facts() {
  // Copies the value, since a later change to the environment may invalidate getenv()'s pointer.
  auto env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return value;
  };
  return Facts{env("TRENDLN_DISPLAY"),
               has_desktop(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")), env("TERM")};
}

}  // namespace

std::unique_ptr<Presenter> choose_presenter() {
  return std::make_unique<FallbackPresenter>(run_facts());
}

bool chosen_presenter_shows_nothing() {
  const Facts facts = run_facts();
  const std::vector<Kind> kinds =
      presenter_kinds(c_str(facts.setting), facts.desktop, c_str(facts.term));
  // One window or terminal in the list makes this false; an empty list would give true.
  return std::all_of(kinds.begin(), kinds.end(), [](Kind k) { return k == Kind::kNone; });
}

}  // namespace grfxdrvr
