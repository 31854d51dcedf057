// SPDX-License-Identifier: MIT
#include "grfxdrvr/scale.h"

#include <algorithm>
#include <cstdint>

namespace grfxdrvr {
namespace {

struct Weight {
  int source, weight;
};

// For each of `out` positions along an axis of `in` source pixels: the source
// pixels it covers and by how much. On an axis of in x out units, source j
// spans [j out, (j + 1) out) and output i spans [i in, (i + 1) in), so the
// weights of an output position add up to `in`.
std::vector<std::vector<Weight>> weights(int in, int out) {
  std::vector<std::vector<Weight>> all(out);
  for (int i = 0; i < out; ++i) {
    const int64_t lo = int64_t{i} * in, hi = lo + in;
    for (int64_t j = lo / out; j < in && j * out < hi; ++j) {
      const int64_t overlap = std::min(hi, (j + 1) * out) - std::max(lo, j * out);
      if (overlap > 0) all[i].push_back({static_cast<int>(j), static_cast<int>(overlap)});
    }
  }
  return all;
}

}  // namespace

std::vector<Rgb> scaled_rgb(const Screen& screen, int w, int h) {
  const auto across = weights(kWidth, w), down = weights(kHeight, h);
  const uint32_t whole = uint32_t{kWidth} * kHeight;
  std::vector<Rgb> out(static_cast<size_t>(w) * h);
  std::vector<uint32_t> row(static_cast<size_t>(kWidth) * 3);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (const Weight& k : down[y]) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb& c = kPalette[screen.at(x, k.source)];
        uint32_t* acc = &row[static_cast<size_t>(x) * 3];
        acc[0] += c.r * k.weight, acc[1] += c.g * k.weight, acc[2] += c.b * k.weight;
      }
    }
    for (int x = 0; x < w; ++x) {
      uint32_t sum[3] = {whole / 2, whole / 2, whole / 2};
      for (const Weight& j : across[x]) {
        const uint32_t* acc = &row[static_cast<size_t>(j.source) * 3];
        for (int ch = 0; ch < 3; ++ch) sum[ch] += acc[ch] * j.weight;
      }
      out[static_cast<size_t>(y) * w + x] = {static_cast<uint8_t>(sum[0] / whole),
                                             static_cast<uint8_t>(sum[1] / whole),
                                             static_cast<uint8_t>(sum[2] / whole)};
    }
  }
  return out;
}

}  // namespace grfxdrvr
