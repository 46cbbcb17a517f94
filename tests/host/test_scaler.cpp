// SPDX-License-Identifier: MIT
// The window's scaler: known screens of colour stripes brought to the window
// sizes people use, every edge checked for how many pixels it blends over,
// and a change of a few rows redone as the whole picture would be.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/scaler.h"
#include "machine/vga.h"

namespace {

using host::ScaleFilter;

// Colours whose blends never equal one of them, so a blended pixel shows.
constexpr std::array<uint32_t, 4> kColours{0xFF000000, 0xFFFFFFFF, 0xFFFF5555, 0xFF0000AA};

// Stripes 2 to 5 pixels wide (narrow as the strokes of the reader's letters),
// each a colour different from its neighbours: upright stripes (edges across
// every row) or lying ones (edges across every column), so that each edge is
// measured across itself.
enum class Stripes { Upright, Lying };

std::vector<uint32_t> StripeScreen(int width, int height, Stripes stripes) {
  std::vector<int> columns, rows;
  for (int x = 0, block = 0; x < width; ++block) {
    for (int i = 0; i < 2 + block % 4 && x < width; ++i, ++x) columns.push_back(block);
  }
  for (int y = 0, block = 0; y < height; ++block) {
    for (int i = 0; i < 2 + (block * 3) % 4 && y < height; ++i, ++y) rows.push_back(block);
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[y * width + x] = kColours[(stripes == Stripes::Upright ? columns[x] : rows[y]) % 4];
    }
  }
  return pixels;
}

bool Pure(uint32_t pixel) {
  for (const uint32_t colour : kColours) {
    if ((pixel | 0xFF000000) == colour) return true;
  }
  return false;
}

struct Output {
  int width, height;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The screen as the scaler brings it to the given size.
Output Scale(const std::vector<uint32_t>& screen, int screenHeight, int width, int height, ScaleFilter filter) {
  host::sdl::Scaler scaler;
  scaler.Configure(machine::kScreenWidth, screenHeight, width, height, filter);
  Output out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  scaler.Scale(screen.data(), 0, screenHeight - 1, out.pixels.data());
  return out;
}

// The longest run of blended pixels across the stripes' edges: along the
// rows for upright stripes, along the columns for lying ones.
int WidestBlend(const Output& out, Stripes stripes) {
  int widest = 0;
  auto walk = [&](int count, auto pixelAt) {
    int run = 0;
    for (int i = 0; i < count; ++i) {
      run = Pure(pixelAt(i)) ? 0 : run + 1;
      widest = std::max(widest, run);
    }
  };
  if (stripes == Stripes::Upright) {
    for (int y = 0; y < out.height; ++y) walk(out.width, [&](int x) { return out.At(x, y); });
  } else {
    for (int x = 0; x < out.width; ++x) walk(out.height, [&](int y) { return out.At(x, y); });
  }
  return widest;
}

TEST(Scaler, SharpEdgesBlendOverAtMostOnePixel) {
  struct Case {
    int screenHeight, width, height;
  };
  const Case cases[] = {
      {480, 960, 720},    // the default 4:3 window
      {480, 1280, 960},   // --scale 2
      {480, 1000, 700},   // a window resized by hand
      {400, 960, 720},    // the text screen in the default window
      {480, 1920, 1440},  // full screen, 4:3 inside a large monitor
  };
  for (const auto& c : cases) {
    for (const Stripes stripes : {Stripes::Upright, Stripes::Lying}) {
      const std::vector<uint32_t> screen = StripeScreen(machine::kScreenWidth, c.screenHeight, stripes);
      const Output sharp = Scale(screen, c.screenHeight, c.width, c.height, ScaleFilter::Sharp);
      EXPECT_LE(WidestBlend(sharp, stripes), 1) << c.width << "x" << c.height;
      // The one-step bilinear filter smears the same edges wider.
      const Output linear = Scale(screen, c.screenHeight, c.width, c.height, ScaleFilter::Linear);
      EXPECT_GE(WidestBlend(linear, stripes), 2) << c.width << "x" << c.height;
    }
  }
}

TEST(Scaler, WholeNumberSizesAreExact) {
  // Both kinds of stripes at once: a checkered screen.
  std::vector<uint32_t> screen = StripeScreen(machine::kScreenWidth, 480, Stripes::Upright);
  const std::vector<uint32_t> lying = StripeScreen(machine::kScreenWidth, 480, Stripes::Lying);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] ^= lying[i] & 0x00FFFFFF;
  for (const auto& [fx, fy] : {std::pair{1, 1}, {2, 2}, {3, 2}}) {
    const Output sharp = Scale(screen, 480, machine::kScreenWidth * fx, 480 * fy, ScaleFilter::Sharp);
    bool exact = true;
    for (int y = 0; y < sharp.height && exact; ++y) {
      for (int x = 0; x < sharp.width && exact; ++x) {
        exact = (sharp.At(x, y) | 0xFF000000) == screen[(y / fy) * machine::kScreenWidth + x / fx];
      }
    }
    EXPECT_TRUE(exact) << fx << "x" << fy;
  }
}

// A change of a few rows (the pointer moving) redoes a few rows of the
// window, and they come out as a whole new picture would.
TEST(Scaler, ChangedRowsRedoOnlyTheirPartOfTheWindow) {
  for (const ScaleFilter filter : {ScaleFilter::Sharp, ScaleFilter::Nearest, ScaleFilter::Linear}) {
    std::vector<uint32_t> screen = StripeScreen(machine::kScreenWidth, 480, Stripes::Upright);
    host::sdl::Scaler scaler;
    scaler.Configure(machine::kScreenWidth, 480, 960, 720, filter);
    std::vector<uint32_t> out(960 * 720);
    const auto whole = scaler.Scale(screen.data(), 0, 479, out.data());
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.last, 719);
    for (int y = 300; y < 308; ++y) {
      for (int x = 400; x < 408; ++x) screen[y * machine::kScreenWidth + x] = kColours[(x + y) % 4];
    }
    const auto rows = scaler.Scale(screen.data(), 300, 307, out.data());
    EXPECT_GE(rows.first, 448);  // row 300 of 480 is row 450 of 720
    EXPECT_LE(rows.last, 463);
    EXPECT_EQ(out, Scale(screen, 480, 960, 720, filter).pixels) << static_cast<int>(filter);
  }
}

}  // namespace
