// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "content/headline_font.h"
#include "display/drawing.h"
#include "formats/glyph_sheet.h"
#include "machine/vga.h"
#include "support/test_support.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

// A sheet of drawn (15, 7) and transparent (0, 3) values in random places,
// so that every glyph cell draws a pattern of its own.
std::string RandomSheet() {
  std::mt19937 random(5);
  return tools::MakeGlyphSheet([&](uint16_t, uint16_t) -> uint8_t {
    constexpr uint8_t kValues[] = {0, 3, 7, 15};
    return kValues[random() % 4];
  });
}

struct Placed {
  int position;  // glyph position 1..105
  uint16_t x;    // screen x of the glyph (its pixels start at x + 1)
};

class HeadlineFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetVga();
    content::ResetHeadlineFont();
    sheet_ = RandomSheet();
    dir_.Write("TORVEX.002", sheet_);
    ScopedCwd cwd(dir_.path());
    ASSERT_TRUE(content::LoadHeadlineFont("TORVEX.002"));
  }
  void TearDown() override { content::ResetHeadlineFont(); }

  // The screen after drawing the given glyphs one by one on a blank screen,
  // the pixels from x left to right only.
  static machine::VideoMemory Expected(const std::vector<Placed>& glyphs, uint16_t y, uint16_t left = 0,
                                        uint16_t right = 0xFFFF) {
    machine::ResetVga();
    for (const Placed& g : glyphs) {
      const tools::GlyphCell cell = tools::GlyphCellOf(g.position);
      content::DrawGlyphWithin(g.x, y, cell.x - 1, cell.y - 1, 4, 12, left, right);
    }
    machine::VideoMemory expected = machine::Video();
    machine::ResetVga();
    return expected;
  }

  TempDir dir_;
  std::string sheet_;
};

TEST_F(HeadlineFontTest, DrawGlyphPaintsTheTwoSheetValues) {
  machine::Video().plane[1].fill(0xFF);  // colour 2 everywhere
  const tools::GlyphCell cell = tools::GlyphCellOf(17);
  content::DrawGlyph(100, 50, cell.x - 1, cell.y - 1, 4, 12);
  for (int y = 49; y <= 74; ++y) {
    for (int x = 99; x <= 124; ++x) {
      uint8_t want = 2;
      if (x >= 101 && x <= 121 && y >= 51 && y <= 72) {
        const uint8_t v = static_cast<uint8_t>(sheet_[(cell.y + y - 51) * 320 + cell.x + x - 101]);
        want = v == 15 ? 4 : v == 7 ? 12 : 2;
      }
      ASSERT_EQ(want, display::GetPixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(HeadlineFontTest, GlyphPixelClampsToTheSheet) {
  EXPECT_EQ(static_cast<uint8_t>(sheet_[5 * 320 + 319]), content::GlyphPixel(320, 5));
  EXPECT_EQ(static_cast<uint8_t>(sheet_[199 * 320 + 5]), content::GlyphPixel(5, 65535));
}

TEST_F(HeadlineFontTest, CharactersBecomeGlyphsAndAdvances) {
  struct Case {
    std::string text;
    std::vector<Placed> glyphs;  // at x 30
  };
  const std::vector<Case> cases = {
      {"A...B", {{1, 30}, {92, 44}, {2, 64}}},
      {"A......B", {{1, 30}, {92, 44}, {74, 64}, {74, 69}, {74, 74}, {2, 79}}},
      {"....", {{92, 30}, {74, 50}}},
      {"azq", {{1, 30}, {26, 44}, {17, 56}}},
      {"\x84" "A \x84" "B", {{1, 30}, {2, 52}}},  // unknown characters take no room, a space 8
      {"\xEC", {{92, 30}}},
      {"\"", {{63, 30}}},  // a repeated character selects its first cell
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const machine::VideoMemory expected = Expected(c.glyphs, 100);
    content::DrawHeadline(30, 100, 4, 12, c.text, false);
    ASSERT_TRUE(expected.plane == machine::Video().plane);
    machine::ResetVga();
  }
}

// Titles are centred in the field and kept to the list's columns 264..663,
// which the list clears and scrolls, so that nothing stays behind when it moves.
TEST_F(HeadlineFontTest, ListPlacementCentresInTheFieldWithinTheListColumns) {
  struct Case {
    uint16_t x, row;
    std::string text;
    uint16_t firstX;  // where the first glyph is placed
    int position;
    int count;
  };
  // Width 20 per M: 400 exactly starts at the field's edge, 21*1+239 = 260.
  const std::vector<Case> cases = {
      {1, 1, std::string(20, 'M'), 260, 13, 20},
      {1, 3, "  I  ", 260 + (400 - 38) / 2 + 16, 9, 1},  // spaces count, leading and trailing
      {2, 9, "W", 281 + (400 - 20) / 2, 23, 1},
      {1, 2, std::string(25, 'M'), 260, 13, 25},  // wider than the field: from its left edge
      {1, 4, std::string(30, 'W'), 260, 23, 30},  // the widest title of 30 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Placed> glyphs;
    for (int i = 0; i < c.count; ++i) glyphs.push_back({c.position, static_cast<uint16_t>(c.firstX + 20 * i)});
    const machine::VideoMemory expected = Expected(glyphs, static_cast<uint16_t>(22 * c.row + 230), 264, 663);
    content::DrawHeadline(c.x, c.row, 4, 12, c.text, true);
    ASSERT_TRUE(expected.plane == machine::Video().plane);
    for (uint16_t y = 0; y < 480; ++y) {
      for (uint16_t x : {0, 263, 664, 719}) ASSERT_EQ(display::GetPixel(x, y), 0) << x << "," << y;
    }
    machine::ResetVga();
  }
}

TEST(HeadlineFontLoadTest, OnlyASheetOfExactlyTheRightSizeLoads) {
  content::ResetHeadlineFont();
  machine::ResetVga();
  TempDir dir;
  ScopedCwd cwd(dir.path());
  EXPECT_FALSE(content::LoadHeadlineFont("TORVEX.002"));
  dir.Write("TORVEX.002", std::string(63999, '\x0F'));
  EXPECT_FALSE(content::LoadHeadlineFont("TORVEX.002"));
  // Without a sheet nothing is drawn and freeing is harmless.
  content::DrawHeadline(1, 1, 4, 12, "ABC", true);
  content::DrawHeadline(10, 10, 4, 12, "ABC", false);
  EXPECT_EQ(0, content::GlyphPixel(0, 0));
  content::FreeHeadlineFont();
  for (const auto& plane : machine::Video().plane) {
    EXPECT_TRUE(std::all_of(plane.begin(), plane.end(), [](uint8_t b) { return b == 0; }));
  }
  dir.Write("TORVEX.002", std::string(64000, '\x0F'));
  EXPECT_TRUE(content::LoadHeadlineFont("TORVEX.002"));
  EXPECT_EQ(15, content::GlyphPixel(0, 0));
  content::FreeHeadlineFont();
  EXPECT_FALSE(content::HeadlineFontLoaded());
}

}  // namespace
