// SPDX-License-Identifier: MIT
// Test support for the display: a console that keeps its bytes, a keyboard
// fed from a pipe, and a presenter that records what it was asked to show.
// Header only; included by the folder's tests.
#ifndef GRFXDRVR_DISPLAY_TESTING_H_
#define GRFXDRVR_DISPLAY_TESTING_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "grfxdrvr/presenter.h"
#include "grfxdrvr/screen.h"
#include "grfxdrvr/state.h"
#include "grfxdrvr/video.h"
#include "textio/record.h"
#include "textio/source.h"
#include "textio/state.h"

namespace grfxdrvr {

using CaptureSink = textio::StringSink;

class RecordingPresenter : public Presenter {
 public:
  void begin(const Screen& s, const PlotInfo& plot) override {
    ++begins;
    begun_order = plot.order;
    begun_mapping = plot.mapping;
    begun_mode = s.mode;
  }
  void placed(const PlotInfo& plot) override { placed_outside = plot.outside; }
  bool pass_console_text() const override { return pass; }
  bool shows_raster() const override { return shows; }
  bool wait(const Screen& s, int) override {
    ++waits;
    seen = std::make_unique<Screen>(s);
    return !continue_in_window;
  }
  void end() override { ++ends; }

  int begins = 0, waits = 0, ends = 0, begun_order = -1;
  int placed_outside = -1;  // the points outside, as placed() told them
  PlotMapping begun_mapping;
  Mode begun_mode = Mode::kText;
  bool pass = true;
  bool shows = true;
  bool continue_in_window = false;
  std::unique_ptr<Screen> seen;  // the screen as the last wait showed it
};

// Each test starts with the display in text mode, the console writing to
// `sink` and the recording presenter in use.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_grfxdrvr();
    textio::reset_textio(sink);
    use_presenter(&presenter);
  }
  void TearDown() override {
    reset_grfxdrvr();
    textio::reset_textio();
    if (read_fd_ >= 0) ::close(read_fd_);
    read_fd_ = -1;
  }
  // The keyboard reads `input` and then meets the end of its input.
  void type(std::string_view input) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    if (read_fd_ >= 0) ::close(read_fd_);
    read_fd_ = fds[0];
    textio::keyboard().reset(read_fd_);
  }

  CaptureSink sink;
  RecordingPresenter presenter;

 private:
  int read_fd_ = -1;
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_DISPLAY_TESTING_H_
