// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "display/drawing.h"
#include "machine/vga.h"

namespace {

using display::GetPixel;
using machine::Video;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetVga();
    display::ResetDrawing();
    display::SetGraphicsMode();
  }
};

// The pixels of rows y0..y1 that are not colour 0.
std::set<std::pair<int, int>> LitPixels(int y0, int y1) {
  std::set<std::pair<int, int>> lit;
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < 720; ++x) {
      if (GetPixel(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

TEST_F(DrawingTest, GraphicsModeIsSavedAndRestored) {
  EXPECT_EQ(machine::GetVideoMode(), machine::kGraphicsMode);
  EXPECT_EQ(display::SavedVideoMode(), machine::kTextMode);
  display::PutPixel(0, 0, 15);
  display::ScreenOff();
  EXPECT_FALSE(machine::ScreenEnabled());
  display::ScreenOn();
  EXPECT_TRUE(machine::ScreenEnabled());
  display::RestoreVideoMode();
  EXPECT_EQ(machine::GetVideoMode(), machine::kTextMode);
  display::SetGraphicsMode();
  EXPECT_EQ(GetPixel(0, 0), 0);  // the mode set clears the planes
}

TEST_F(DrawingTest, PixelsAcrossPlanesAndTheRightEdge) {
  display::PutPixel(719, 5, 0x1A);  // colour is the low four bits
  EXPECT_EQ(GetPixel(719, 5), 0x0A);
  EXPECT_EQ(Video().plane[1][5 * 90 + 89], 0x01);
  EXPECT_EQ(Video().plane[3][5 * 90 + 89], 0x01);
  EXPECT_EQ(Video().plane[0][5 * 90 + 89], 0x00);
  display::PutPixel(720, 5, 15);
  display::PutPixel(720, 4, 15);  // would be pixel 0 of row 5 without the clip
  EXPECT_EQ(GetPixel(0, 6), 0);
  EXPECT_EQ(GetPixel(0, 5), 0);
  Video().plane[0][6 * 90] = 0xFF;
  EXPECT_EQ(GetPixel(720, 5), 0);
  display::PutPixel(3, 727, 9);  // off-screen rows are memory like any other
  EXPECT_EQ(GetPixel(3, 727), 9);
}

TEST_F(DrawingTest, HLineMasks) {
  struct Case {
    uint16_t x1, x2;
    std::vector<std::pair<int, uint8_t>> bytes;  // byte column, plane-0 bits
  };
  const Case cases[] = {
      {9, 14, {{1, 0x7E}}},
      {7, 8, {{0, 0x01}, {1, 0x80}}},
      {5, 5, {{0, 0x04}}},
      {10, 3, {{0, 0x1F}, {1, 0xE0}}},
      {4, 27, {{0, 0x0F}, {1, 0xFF}, {2, 0xFF}, {3, 0xF0}}},
  };
  for (const auto& c : cases) {
    machine::ResetVga();
    display::SetGraphicsMode();
    Video().plane[2].fill(0xFF);  // pixels outside the run keep their colour 4
    display::DrawHLine(c.x1, c.x2, 100, 9);
    for (int column = 0; column < 90; ++column) {
      uint8_t bits = 0;
      for (const auto& [at, mask] : c.bytes) {
        if (at == column) bits = mask;
      }
      const int offset = 100 * 90 + column;
      EXPECT_EQ(Video().plane[0][offset], bits) << c.x1 << ".." << c.x2 << " byte " << column;
      EXPECT_EQ(Video().plane[3][offset], bits) << c.x1 << ".." << c.x2 << " byte " << column;
      EXPECT_EQ(Video().plane[2][offset], static_cast<uint8_t>(~bits)) << c.x1 << ".." << c.x2;
    }
    EXPECT_EQ(LitPixels(99, 99).size(), 720u);
  }
}

TEST_F(DrawingTest, FillBoxTakesRowsInEitherOrder) {
  display::FillBox(264, 446, 663, 253, 15);
  const auto first = LitPixels(250, 450);
  EXPECT_EQ(first.size(), 400u * 194u);
  EXPECT_EQ(GetPixel(264, 253), 15);
  EXPECT_EQ(GetPixel(663, 446), 15);
  display::FillBox(264, 253, 663, 446, 0);
  EXPECT_TRUE(LitPixels(250, 450).empty());
}

TEST_F(DrawingTest, LinesAreTheSameFromEitherEnd) {
  struct Case {
    int16_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {10, 10, 50, 23}, {10, 10, 23, 50}, {50, 10, 10, 23}, {23, 10, 10, 50},
      {0, 0, 40, 40},   {40, 0, 0, 40},   {5, 5, 5, 30},    {5, 5, 30, 5},
      {-10, 3, 20, 9},  {700, 20, 760, 30},
  };
  for (const auto& c : cases) {
    machine::ResetVga();
    display::SetGraphicsMode();
    display::DrawLine(c.x1, c.y1, c.x2, c.y2, 12);
    const auto forward = LitPixels(0, 60);
    machine::ResetVga();
    display::SetGraphicsMode();
    display::DrawLine(c.x2, c.y2, c.x1, c.y1, 12);
    EXPECT_EQ(LitPixels(0, 60), forward) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
    size_t onScreen = 0;  // one pixel per step of the driving axis, both ends included
    for (int i = 0; i <= std::max(dx, dy); ++i) {
      const int x = dx >= dy ? std::min(c.x1, c.x2) + i : 0;
      if (dx < dy || (x >= 0 && x < 720)) ++onScreen;
    }
    EXPECT_EQ(forward.size(), onScreen);
  }
}

TEST_F(DrawingTest, LineShapes) {
  display::DrawLine(7, 9, 7, 9, 3);
  EXPECT_EQ(LitPixels(0, 20), (std::set<std::pair<int, int>>{{7, 9}}));

  machine::ResetVga();
  display::SetGraphicsMode();
  display::DrawLine(0, 3, 3, 0, 3);  // 45 degrees: one step in each axis per pixel
  EXPECT_EQ(LitPixels(0, 20), (std::set<std::pair<int, int>>{{0, 3}, {1, 2}, {2, 1}, {3, 0}}));

  machine::ResetVga();
  display::SetGraphicsMode();
  display::DrawLine(0, 0, 4, 2, 3);  // err starts at 2*2-4 = 0: the first step moves y
  EXPECT_EQ(LitPixels(0, 20), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
}

TEST_F(DrawingTest, MarkRowRecoloursOnlyTheBackground) {
  display::FillBox(0, 240, 719, 300, 15);
  display::PutPixel(300, 260, 4);  // text in the row keeps its colour
  display::PutPixel(263, 253, 1);  // already colour 1
  const auto before = Video();
  display::MarkRow(1, 0);
  display::MarkRow(3, 2);
  EXPECT_EQ(Video().plane, before.plane);

  display::MarkRow(2, 1);
  for (int y = 240; y <= 300; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool inside = x >= 263 && x <= 663 && y >= 253 && y <= 271;
      const uint8_t original = (x == 300 && y == 260) ? 4 : (x == 263 && y == 253) ? 1 : 15;
      const uint8_t expected = inside && original == 15 ? 1 : original;
      ASSERT_EQ(GetPixel(x, y), expected) << x << "," << y;
    }
  }
  display::MarkRow(1, 1);
  for (int y = 253; y <= 271; ++y) EXPECT_EQ(GetPixel(263, y), 15);
  EXPECT_EQ(GetPixel(300, 260), 4);
}

TEST_F(DrawingTest, CopyVideoOverlapsBothWays) {
  constexpr uint16_t kRow40 = 40 * 90, kRow48 = 48 * 90, kCount = 17280;  // 192 rows
  auto fill = [] {
    for (int p = 0; p < 4; ++p) {
      for (uint32_t i = 0; i < machine::kPlaneBytes; ++i) Video().plane[p][i] = static_cast<uint8_t>(i * 7 + p * 31 + i / 251);
    }
  };
  for (const auto& [source, destination] : {std::pair{kRow48, kRow40}, std::pair{kRow40, kRow48}}) {
    fill();
    const auto before = Video();
    display::SetDrawMode(0, 1);
    display::CopyVideo(source, destination, kCount);
    display::SetDrawMode(0, 0);
    for (int p = 0; p < 4; ++p) {
      for (uint32_t i = 0; i < machine::kPlaneBytes; ++i) {
        const bool moved = i >= destination && i < destination + uint32_t{kCount};
        const uint8_t expected = moved ? before.plane[p][source + (i - destination)] : before.plane[p][i];
        ASSERT_EQ(Video().plane[p][i], expected) << "plane " << p << " byte " << i << " from " << source;
      }
    }
  }
}

TEST_F(DrawingTest, OffsetsWrapInsideThePlane) {
  // Past the 64 KiB window the offsets wrap as the segment did.
  display::DrawHLine(0, 719, 728, 15);  // 728 * 90 = 65520: bytes 65520..65535, then 0..73
  EXPECT_EQ(Video().plane[0][65535], 0xFF);
  EXPECT_EQ(Video().plane[0][73], 0xFF);
  EXPECT_EQ(Video().plane[0][74], 0x00);
  display::SetDrawMode(0, 1);
  display::CopyVideo(65530, 100, 10);
  display::SetDrawMode(0, 0);
  EXPECT_EQ(Video().plane[0][109], 0xFF);  // wrapped source byte 3
}

}  // namespace
