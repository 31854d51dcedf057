// SPDX-License-Identifier: MIT
#include "trendln/state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "grfxdrvr/presenter.h"
#include "grfxdrvr/video.h"
#include "textio/display.h"
#include "textio/guard.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

namespace fs = std::filesystem;

// A run that stops half way leaves state in every library; the one reset
// takes all of it back, so that the next run starts as the program does.
TEST(StateTest, OneResetTakesBackWhatARunLeaves) {
  char tmpl[] = "/tmp/trendln_state_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "keys1", std::ios::binary) << "a\nleft behind\n";
  std::ofstream(dir / "keys2", std::ios::binary) << "fresh\n";
  const int keys1 = ::open((dir / "keys1").c_str(), O_RDONLY);
  const int keys2 = ::open((dir / "keys2").c_str(), O_RDONLY);
  ASSERT_GE(keys1, 0);
  ASSERT_GE(keys2, 0);

  textio::StringSink before, after;
  reset_run(before, keys1);
  storage().report.open((dir / "TRENDLN.OUT").c_str());
  storage().report.list("A RECORD");
  storage().points.n = 3;
  storage().fit.m = 2;
  std::string line;
  ASSERT_TRUE(textio::keyboard().next_line(line));  // "left behind" stays buffered
  const std::unique_ptr<grfxdrvr::Presenter> none = grfxdrvr::make_null_presenter();
  grfxdrvr::use_presenter(none.get());
  grfxdrvr::egamode();
  textio::console().list("PENDING");
  volatile double zero = 0;
  volatile double nan = zero / zero;
  (void)nan;

  reset_run(after, keys2);
  EXPECT_FALSE(storage().report.is_open());
  EXPECT_EQ(storage().points.n, 0);
  EXPECT_EQ(storage().fit.m, 0);
  EXPECT_EQ(textio::display_hooks(), nullptr);
  EXPECT_EQ(grfxdrvr::screen().mode, grfxdrvr::Mode::kText);
  EXPECT_EQ(std::fetestexcept(textio::kFpFailFlags), 0);
  EXPECT_FALSE(textio::console().pending());
  ASSERT_TRUE(textio::keyboard().next_line(line));
  EXPECT_EQ(line, "fresh");
  textio::console().list("SHOWN");
  EXPECT_EQ(after.bytes, "SHOWN");
  // The report file was flushed and closed on the way.
  std::ifstream report(dir / "TRENDLN.OUT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(report), {}), " A RECORD\r\n");

  reset_run();
  ::close(keys1);
  ::close(keys2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace trendln
