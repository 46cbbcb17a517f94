// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "display/drawing.h"
#include "display/text_graphics.h"
#include "machine/vga.h"

namespace {

using display::GetPixel;

// Every byte of every plane random: each pixel has its own colour.
machine::VideoMemory FillRandom(uint32_t seed) {
  std::mt19937 random(seed);
  for (auto& plane : machine::Video().plane) {
    for (auto& b : plane) b = static_cast<uint8_t>(random());
  }
  return machine::Video();
}

uint8_t PixelOf(const machine::VideoMemory& v, int x, int y) {
  const uint32_t offset = y * 90 + x / 8;
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((v.plane[p][offset] >> (7 - x % 8)) & 1) << p;
  return colour;
}

bool GlyphBit(const uint8_t* font, int height, uint8_t c, int row, int column) {
  return (font[c * height + row] >> (7 - column)) & 1;
}

class TextGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetVga();
    display::ResetDrawing();
    display::ResetTextGraphics();
  }
};

TEST_F(TextGraphicsTest, DrawTextColoursAndByteColumns) {
  struct Case {
    uint16_t x;
    uint8_t colour;
    bool opaque;
  };
  const std::string text = "Ab\xDB";
  // The text starts at byte column 1 for both x 8 and x 13, so the string is placed by x / 8 and
  // not at pixel 13. The colour's low nibble is the foreground; the high nibble is the background
  // and is used only when opaque. For example, 0x1F opaque gives foreground 15 on background 1,
  // and 0xF0 gives foreground 0 on background 15.
  for (const Case& c : {Case{8, 0x0F, false}, Case{13, 0x0F, false}, Case{8, 0x1F, true}, Case{15, 0xF0, true}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " colour " << int(c.colour));
    // The seed differs for each case (8 + 15 = 23, 13 + 15 = 28, and so on), so each case draws
    // over its own random screen.
    const auto before = FillRandom(c.x + c.colour);
    display::DrawText(c.x, 100, c.colour, text);
    // Rows 99 and 116 lie just outside the 16-line glyph band 100..115. Columns 0..7 and 32..39
    // lie outside the three characters. All of these must keep their random colour.
    for (int y = 99; y <= 116; ++y) {
      for (int x = 0; x < 40; ++x) {
        const int i = x / 8 - 1;  // the text starts at byte column 1 for every x here
        uint8_t expected = PixelOf(before, x, y);
        // Outside the band or the three byte columns, and on background pixels when not opaque,
        // the pixel keeps its random colour from before.
        if (y >= 100 && y < 116 && i >= 0 && i < 3) {
          if (GlyphBit(machine::Font8x16(), 16, text[i], y - 100, x % 8)) {
            expected = c.colour & 0x0F;
          } else if (c.opaque) {
            expected = c.colour >> 4;
          }
        }
        ASSERT_EQ(expected, GetPixel(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(TextGraphicsTest, DrawCellRowPaintsWholeCellsInTheCurrentSet) {
  // There are 80 cells of character and attribute byte pairs. The attributes alternate between
  // 0x07 and 0x70, which swap the foreground and the background colours.
  uint8_t cells[160];
  for (int k = 0; k < 80; ++k) {
    cells[2 * k] = static_cast<uint8_t>('A' + k % 26);
    cells[2 * k + 1] = k % 2 == 0 ? 0x07 : 0x70;
  }
  for (const int height : {8, 16}) {
    SCOPED_TRACE(height);
    // SelectTextFont(1) gives the 8-line font and SelectTextFont(2) gives the 16-line font, as
    // SelectTextFontKnowsTwoKinds checks.
    display::SelectTextFont(height == 8 ? 1 : 2);
    const auto before = FillRandom(height);
    display::DrawCellRow(0, 3, cells);
    const uint8_t* font = height == 8 ? machine::Font8x8() : machine::Font8x16();
    // One row above and one row below the band are checked, across the full 720-pixel width. With
    // the cells in byte columns 5..84, byte columns 0..4 and 85..89 must stay unchanged.
    for (int y = 63; y <= 64 + height; ++y) {
      for (int x = 0; x < 720; ++x) {
        // For example, x 40 is byte column 5, which holds cell k = 0, so it shows character 'A'
        // with attribute 0x07.
        const int k = x / 8 - 5;
        uint8_t expected = PixelOf(before, x, y);
        if (y >= 64 && y < 64 + height && k >= 0 && k < 80) {
          const bool on = GlyphBit(font, height, cells[2 * k], y - 64, x % 8);
          // Whole cells are painted with no transparency. Attribute 0x07 gives foreground 7 on
          // background 0, and 0x70 gives foreground 0 on background 7.
          expected = k % 2 == 0 ? (on ? 7 : 0) : (on ? 0 : 7);
        }
        ASSERT_EQ(expected, GetPixel(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(TextGraphicsTest, SelectTextFontKnowsTwoKinds) {
  // After ResetTextGraphics in SetUp, the font is the 16-line one.
  EXPECT_EQ(16, display::TextFontHeight());
  display::SelectTextFont(1);
  EXPECT_EQ(8, display::TextFontHeight());
  // Kinds 0 and 3 are not known, so the height stays at 8.
  display::SelectTextFont(0);
  display::SelectTextFont(3);
  EXPECT_EQ(8, display::TextFontHeight());
  display::SelectTextFont(2);
  EXPECT_EQ(16, display::TextFontHeight());
}

// Checks every pixel of rows 200..480: those inside the given rectangle
// against expect(x, y), all others unchanged.
template <typename Expect>
void CheckRows(const machine::VideoMemory& before, int x1, int x2, int y1, int y2, Expect expect) {
  // Every pixel in rows 200..479 is checked, across the full width, whether or not it lies inside
  // the rectangle. An empty rectangle (x1 > x2) therefore checks that nothing in these rows
  // changed.
  for (int y = 200; y < 480; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      const uint8_t want = inside ? expect(x, y) : PixelOf(before, x, y);
      ASSERT_EQ(want, GetPixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(TextGraphicsTest, ArticleListScrollUp) {
  const auto before = FillRandom(1);
  display::ScrollListUp(1);
  // List kind 1 moves x 264..663 up by 22 rows. For example, row 253 at x 300 now shows what row
  // 275 held. Column 263 changes only from row 424 down, where it becomes colour 15 like the
  // cleared band.
  CheckRows(before, 263, 663, 253, 446, [&](int x, int y) -> uint8_t {
    if (x < 264) return y >= 424 ? 15 : PixelOf(before, x, y);
    if (y <= 423) return PixelOf(before, x, y + 22);
    if (x <= 639) return 15;
    // The clearing stops at 639: row 424 keeps what came from row 446.
    return y == 424 ? PixelOf(before, x, 446) : PixelOf(before, x, y);
  });
}

TEST_F(TextGraphicsTest, ArticleListScrollDown) {
  const auto before = FillRandom(2);
  display::ScrollListDown(1);
  CheckRows(before, 263, 663, 253, 446, [&](int x, int y) -> uint8_t {
    // Scrolling down moves x 264..663 by 22 rows, so row 446 gets the former row 424. Rows
    // 253..274 are cleared to colour 15 up to x 639, and column 263 becomes white in those rows.
    if (x < 264) return y <= 274 ? 15 : PixelOf(before, x, y);
    if (y >= 275) return PixelOf(before, x, y - 22);
    return x <= 639 ? 15 : PixelOf(before, x, y);
  });
}

TEST_F(TextGraphicsTest, PanelListScrolls) {
  for (const int kind : {2, 3}) {
    SCOPED_TRACE(kind);
    // Panel kinds 2 and 3 are 56-pixel-wide strips at x 264..319 and x 352..407, scrolled within
    // rows 224..359 by 15 rows.
    const int x1 = kind == 2 ? 264 : 352;
    const int x2 = x1 + 55;
    auto before = FillRandom(kind);
    display::ScrollListUp(kind);
    CheckRows(before, x1, x2, 224, 359,
              [&](int x, int y) { return PixelOf(before, x, y <= 344 ? y + 15 : y); });
    // A fresh random screen is taken here, so that the second check compares against the state
    // before both scrolls.
    before = FillRandom(kind + 10);
    display::ScrollListDown(kind);
    display::ScrollListUp(kind);
    // Down and up again restores rows 224..344; rows 345..359 hold a second
    // copy of the former rows 330..344.
    CheckRows(before, x1, x2, 224, 359,
              [&](int x, int y) { return PixelOf(before, x, y <= 344 ? y : y - 15); });
  }
}

TEST_F(TextGraphicsTest, UnknownListKindsChangeNothing) {
  const auto before = FillRandom(3);
  display::ScrollListUp(0);
  display::ScrollListDown(4);
  // The rectangle 0..-1 is empty, so CheckRows never calls the lambda and expects every pixel in
  // rows 200..479 to be unchanged.
  CheckRows(before, 0, -1, 0, -1, [](int, int) -> uint8_t { return 0; });
}

}  // namespace
