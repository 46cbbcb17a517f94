// The window's scaler, rendered by SDL's software renderer into a surface:
// a known screen of colour blocks brought to the window sizes people use, and
// every edge checked for how many pixels it blends over.
#include <SDL.h>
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

// The screen drawn by the scaler onto a renderer's target of the given size.
Output Scale(const std::vector<uint32_t>& screen, int screenHeight, int width, int height, ScaleFilter filter) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           machine::kScreenWidth, screenHeight);
  EXPECT_NE(texture, nullptr) << SDL_GetError();
  Output out{width, height, {}};
  if (texture != nullptr) {
    SDL_UpdateTexture(texture, nullptr, screen.data(), machine::kScreenWidth * 4);
    host::sdl::Scaler scaler;
    const SDL_Rect from{0, 0, machine::kScreenWidth, screenHeight};
    const SDL_Rect to{0, 0, width, height};
    EXPECT_TRUE(scaler.Draw(renderer, texture, from, to, filter)) << SDL_GetError();
    out.pixels.resize(static_cast<size_t>(width) * height);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), width * 4), 0);
    scaler.Reset();
    SDL_DestroyTexture(texture);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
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

TEST(Scaler, FactorsAreTheSmallestThatCoverTheTarget) {
  struct Case {
    int width, height, x, y;
  };
  const Case cases[] = {{960, 720, 2, 2}, {720, 480, 1, 1}, {1280, 960, 2, 2}, {2560, 1440, 4, 3}, {100, 50, 1, 1}};
  for (const auto& c : cases) {
    const auto factors = host::sdl::SharpFactorsFor(720, 480, c.width, c.height);
    EXPECT_EQ(factors.x, c.x) << c.width;
    EXPECT_EQ(factors.y, c.y) << c.height;
  }
}

}  // namespace
