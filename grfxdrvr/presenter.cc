#include "grfxdrvr/presenter.h"

namespace grfxdrvr {
namespace {

class NullPresenter : public Presenter {
 public:
  void begin(const Screen&, int) override {}
  bool wait(const Screen&, int) override { return true; }
  void end() override {}
};

}  // namespace

std::unique_ptr<Presenter> make_null_presenter() { return std::make_unique<NullPresenter>(); }

std::unique_ptr<Presenter> choose_presenter() { return make_null_presenter(); }

}  // namespace grfxdrvr
