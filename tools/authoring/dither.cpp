// SPDX-License-Identifier: MIT
#include "authoring/dither.h"

#include <algorithm>
#include <array>

#include "machine/vga.h"

namespace tools {

namespace {

// The 6-bit DAC levels of the palette, as the two 8-bit forms in use.
int LevelOf(uint8_t v) {
  // Each row holds the two 8-bit spellings of one DAC level, and the row index is that level
  // (0..3). For example, 87 and 85 both give 1, and any other value such as 86 gives -1.
  constexpr std::array<std::array<uint8_t, 2>, 4> kLevels{{{0, 0}, {85, 87}, {170, 171}, {255, 255}}};
  for (size_t i = 0; i < kLevels.size(); ++i) {
    if (v == kLevels[i][0] || v == kLevels[i][1]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// This is a linear search over the 16 palette entries. Because only a strictly smaller distance
// replaces the best, ties go to the lower index, and i == 0 seeds the search.
int NearestIndex(float r, float g, float b) {
  int best = 0;
  float bestDistance = 0;
  for (int i = 0; i < 16; ++i) {
    const machine::Rgb& c = machine::kPalette[i];
    // Weighted by the eye's sensitivity to each primary.
    float dr = r - c.r, dg = g - c.g, db = b - c.b;
    float d = 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
    if (i == 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// Each channel is reduced to its level and then compared in the 0/85/170/255 form. So (87, 171, 0)
// matches whichever palette entry has the colour (85, 170, 0), and a value off the four levels in
// any channel gives -1 at once.
int ExactPaletteIndex(uint8_t r, uint8_t g, uint8_t b) {
  int lr = LevelOf(r), lg = LevelOf(g), lb = LevelOf(b);
  if (lr < 0 || lg < 0 || lb < 0) {
    return -1;
  }
  constexpr std::array<uint8_t, 4> kEight{0, 85, 170, 255};
  for (int i = 0; i < 16; ++i) {
    const machine::Rgb& c = machine::kPalette[i];
    if (c.r == kEight[lr] && c.g == kEight[lg] && c.b == kEight[lb]) {
      return i;
    }
  }
  return -1;
}

std::vector<uint8_t> DitherToPalette(const RgbImage& image) {
  const int w = image.width, h = image.height;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  // Error carried into the current and the next row, three channels per pixel.
  std::vector<float> current(static_cast<size_t>(w + 2) * 3), next(current.size());
  for (int y = 0; y < h; ++y) {
    // After the swap at the end of each row, this buffer holds the previous row's values, so it
    // must be cleared before it gathers error for the row below.
    std::fill(next.begin(), next.end(), 0.0f);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * w + x) * 3];
      int exact = ExactPaletteIndex(p[0], p[1], p[2]);
      // An exact pixel does not read its slot in current, so any error that was carried into it is
      // dropped.
      if (exact >= 0) {
        // Flat artwork stays as drawn; no error flows into or out of it.
        out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(exact);
        continue;
      }
      float* e = &current[static_cast<size_t>(x + 1) * 3];
      float want[3];
      for (int c = 0; c < 3; ++c) {
        // The clamp stops accumulated error from asking for a colour outside 0..255.
        want[c] = std::clamp(p[c] + e[c], 0.0f, 255.0f);
      }
      int index = NearestIndex(want[0], want[1], want[2]);
      out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(index);
      const machine::Rgb& got = machine::kPalette[index];
      float err[3] = {want[0] - got.r, want[1] - got.g, want[2] - got.b};
      for (int c = 0; c < 3; ++c) {
        // These are the Floyd-Steinberg weights: 7/16 to the right, and 3/16, 5/16 and 1/16 to the
        // lower left, below and lower right, using the padded slots. For example, a red error of
        // 32 sends 14, 6, 10 and 2.
        current[static_cast<size_t>(x + 2) * 3 + c] += err[c] * 7 / 16;
        next[static_cast<size_t>(x) * 3 + c] += err[c] * 3 / 16;
        next[static_cast<size_t>(x + 1) * 3 + c] += err[c] * 5 / 16;
        next[static_cast<size_t>(x + 2) * 3 + c] += err[c] * 1 / 16;
      }
    }
    std::swap(current, next);
  }
  return out;
}

}  // namespace tools
