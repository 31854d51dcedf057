#include "grfxdrvr/png.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace grfxdrvr {
namespace {

Screen sample_screen() {
  Screen s;
  for (int i = 0; i < kWidth * kHeight; ++i) s.pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  return s;
}

void expect_same_pixels(const Screen& s, const std::vector<Rgb>& rgb) {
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

TEST(Png, SaveWritesTheFileAndReportsAFolderThatIsNotThere) {
  char dir[] = "/tmp/png_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/" + kPictureFile;
  const Screen s = sample_screen();
  ASSERT_TRUE(save_png(s, path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<Rgb> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(decode_png(bytes.str(), &rgb, &w, &h));
  expect_same_pixels(s, rgb);

  EXPECT_FALSE(save_png(s, std::string(dir) + "/missing/" + kPictureFile));
  std::remove(path.c_str());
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
