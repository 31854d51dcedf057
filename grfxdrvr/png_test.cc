// SPDX-License-Identifier: MIT
#include "grfxdrvr/png.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace grfxdrvr {
namespace {

// Tests the PNG code by round trips: a patterned screen is encoded, decoded and compared with the
// palette, and text chunks are read back from the encoded bytes. The saving tests work in
// temporary folders of their own, which they empty and remove at the end. One of them forks, so
// that a file-size limit applies to the child alone.
Screen sample_screen() {
  Screen s;
  // 7 and 16 share no factor, so any 16 pixels in a row hold each palette index once: 0, 7, 14, 5
  // and so on.
  for (int i = 0; i < kWidth * kHeight; ++i) s.pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  return s;
}

void expect_same_pixels(const Screen& s, const std::vector<Rgb>& rgb) {
  // The sizes must agree before the loop, which uses one index for both vectors.
  ASSERT_EQ(rgb.size(), s.pixels.size());
  for (size_t i = 0; i < rgb.size(); ++i) {
    const Rgb& want = kPalette[s.pixels[i]];
    ASSERT_TRUE(rgb[i].r == want.r && rgb[i].g == want.g && rgb[i].b == want.b)
        << "pixel " << i % kWidth << "," << i / kWidth << " index " << int{s.pixels[i]};
  }
}

TEST(Png, BytesDecodeToTheExactRasterInPaletteColours) {
  const Screen s = sample_screen();
  std::vector<Rgb> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(decode_png(png_bytes(s), &rgb, &w, &h));
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  expect_same_pixels(s, rgb);
}

TEST(Png, SizedPictureCarriesItsTexts) {
  const Screen s = sample_screen();
  const std::vector<PngText> texts = {{"Title", "trendln - order 2 fit"},
                                      {"Creation Time", "2026-12-23T15:00:00Z"}};
  const std::string bytes = png_bytes(s, 1280, 960, texts);
  std::vector<Rgb> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(decode_png(bytes, &rgb, &w, &h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  const std::vector<PngText> read = png_texts(bytes);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].key, "Title");
  EXPECT_EQ(read[0].text, "trendln - order 2 fit");
  EXPECT_EQ(read[1].key, "Creation Time");
  EXPECT_EQ(read[1].text, "2026-12-23T15:00:00Z");
  // The overload without a size passes no texts, so a valid PNG gives an empty list, just as bytes
  // without the signature do.
  EXPECT_TRUE(png_texts(png_bytes(s)).empty());
  EXPECT_TRUE(png_texts("not a picture").empty());
}

TEST(Png, PictureNames) {
  EXPECT_EQ(picture_name(1), "TRENDLN.PNG");
  EXPECT_EQ(picture_name(2), "TRENDLN-2.PNG");
  EXPECT_EQ(picture_name(12), "TRENDLN-12.PNG");
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Png, SaveNeverOverwritesAndReportsAFolderThatIsNotThere) {
  // mkdtemp() writes the folder's real name over the X's, so this must be a writable array.
  char dir[] = "/tmp/png_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  // A file of the first name that is not ours stays as it was.
  { std::ofstream(folder + "/TRENDLN.PNG") << "someone's"; }
  std::string name;
  ASSERT_TRUE(save_new_file(folder, "first", &name));
  EXPECT_EQ(name, "TRENDLN-2.PNG");
  ASSERT_TRUE(save_new_file(folder, "second", &name));
  EXPECT_EQ(name, "TRENDLN-3.PNG");
  EXPECT_EQ(slurp(folder + "/TRENDLN.PNG"), "someone's");
  EXPECT_EQ(slurp(folder + "/TRENDLN-2.PNG"), "first");
  EXPECT_EQ(slurp(folder + "/TRENDLN-3.PNG"), "second");

  // A marker value shows that a failed save leaves the caller's name alone.
  name = "unchanged";
  errno = 0;
  EXPECT_FALSE(save_new_file(folder + "/missing", "bytes", &name));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(name, "unchanged");
  // rmdir() removes only an empty folder, so the files go first.
  for (const char* f : {"TRENDLN.PNG", "TRENDLN-2.PNG", "TRENDLN-3.PNG"})
    std::remove((folder + "/" + f).c_str());
  rmdir(dir);
}

// A picture that cannot be written whole (beyond a file-size limit, in a
// child that alone takes it) is removed, never left cut.
TEST(Png, AFailedWriteLeavesNoPicture) {
  char dir[] = "/tmp/png_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Passing the size limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored, the write fails with EFBIG instead and save_new_file() gets to clean up.
    signal(SIGXFSZ, SIG_IGN);
    std::string name;
    errno = 0;
    // 4096 bytes cannot fit under the limit of 16, so the file is created but never completed.
    const bool saved = save_new_file(folder, std::string(4096, 'p'), &name);
    // The exit status carries the result to the parent: 0 only if the save failed and EFBIG
    // outlasted the removal of the file. _exit() keeps the child from running the test program's
    // own exit handlers.
    _exit(!saved && errno == EFBIG ? 0 : 1);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  EXPECT_FALSE(std::ifstream(folder + "/TRENDLN.PNG").good()) << "a cut picture was left";
  rmdir(dir);
}

TEST(Png, DecodeRejectsBytesThatAreNoPng) {
  std::vector<Rgb> rgb;
  int w = 0, h = 0;
  EXPECT_FALSE(decode_png("not a picture", &rgb, &w, &h));
  EXPECT_FALSE(decode_png("", &rgb, &w, &h));
}

}  // namespace
}  // namespace grfxdrvr
