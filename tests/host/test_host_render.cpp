// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/screen_render.h"
#include "machine/vga.h"

namespace {

using namespace machine;
using namespace host;

// The colours are 0xFFRRGGBB words. The VGA levels 0xAA (170) and 0x55 (85) make up the 16-colour
// palette.
constexpr uint32_t kBlack = 0xFF000000, kBlue = 0xFF0000AA, kCyan = 0xFF00AAAA, kBrown = 0xFFAA5500;
constexpr uint32_t kLightGrey = 0xFFAAAAAA, kDarkGrey = 0xFF555555, kRed = 0xFFAA0000;
constexpr uint32_t kYellow = 0xFFFFFF55, kWhite = 0xFFFFFFFF;

// The picture is filled with 0x12345678, which matches no palette colour, so any pixel the
// renderer leaves unwritten shows up.
std::vector<uint32_t> Picture() { return std::vector<uint32_t>(kScreenWidth * kScreenHeight, 0x12345678); }

// A font whose every glyph is solid, so each cell shows its colours plainly.
std::vector<uint8_t> SolidFont() { return std::vector<uint8_t>(256 * 16, 0xFF); }

// Every cell is a space with attribute 0x07, light grey on black. maxScanLine 15 gives cells of 16
// lines.
TextScreen BlankText() {
  TextScreen text{};
  for (size_t i = 0; i < text.mem.size(); i += 2) {
    text.mem[i] = ' ';
    text.mem[i + 1] = 0x07;
  }
  text.cursorColumn = 1;
  text.cursorRow = 1;
  text.attribute = 7;
  text.maxScanLine = 15;
  return text;
}

void PutCell(TextScreen& text, int column, int row, uint8_t ch, uint8_t attribute) {
  // Each row has 80 cells of 2 bytes. For example, cell (2,1) starts at byte (80 + 2) × 2 = 164.
  text.mem[(row * 80 + column) * 2] = ch;
  text.mem[(row * 80 + column) * 2 + 1] = attribute;
}

// kAllShown shows the blinking characters and hides the cursor.
constexpr TextPhase kAllShown{true, false};

TEST(RenderGraphics, PlanesGiveColourIndicesThroughThePalette) {
  VideoMemory video{};
  // Pixel 0: planes 0 and 1 (colour 3); pixel 1: planes 1 and 2 (6); pixel 7: plane 3 (8).
  video.plane[0][0] = 0x80;
  video.plane[1][0] = 0xC0;
  video.plane[2][0] = 0x40;
  video.plane[3][0] = 0x01;
  // The last pixel of row 479 in all four planes: colour 15.
  const uint32_t last = 479 * kRowBytes + 89;
  for (auto& plane : video.plane) plane[last] = 0x01;
  // Row 480 lies off screen and must not show.
  for (auto& plane : video.plane) plane[480 * kRowBytes] = 0xFF;

  std::vector<uint32_t> out = Picture();
  RenderGraphics(video, out.data());
  EXPECT_EQ(out[0], kCyan);
  EXPECT_EQ(out[1], kBrown);
  EXPECT_EQ(out[2], kBlack);
  EXPECT_EQ(out[7], kDarkGrey);
  // Only bit 0 is set in that byte, so pixel 718 is colour 0.
  EXPECT_EQ(out[479 * 720 + 718], kBlack);
  EXPECT_EQ(out[479 * 720 + 719], kWhite);
}

TEST(RenderGraphics, AgreesWithThePerPixelFormOnRandomMemory) {
  VideoMemory video{};
  std::mt19937 random(7);
  // Random planes exercise every bit pattern, compared against the per-pixel form of the renderer.
  for (auto& plane : video.plane) std::generate(plane.begin(), plane.end(), [&] { return random() & 0xFF; });
  std::vector<uint32_t> fast = Picture(), slow = Picture();
  RenderGraphics(video, fast.data());
  RenderGraphicsPerPixel(video, slow.data());
  EXPECT_EQ(fast, slow);
}

TEST(RenderText, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
  const std::vector<uint8_t> font = SolidFont();
  struct Case {
    uint8_t ch;
    bool extended;
  };
  // Characters 0xC0..0xDF copy the eighth column into the ninth. 0xBF and 0xE0 lie just outside
  // that range, and 0x41 is a letter. Attribute 0x1E is yellow (14) on blue (1), so the ninth
  // column shows blue where it is not copied.
  for (const Case c : {Case{0xC0, true}, Case{0xC4, true}, Case{0xDF, true}, Case{0x41, false},
                       Case{0xBF, false}, Case{0xE0, false}}) {
    TextScreen text = BlankText();
    PutCell(text, 0, 0, c.ch, 0x1E);
    std::vector<uint32_t> out = Picture();
    RenderText(text, font.data(), kAllShown, out.data());
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(out[y * 720 + 7], kYellow) << std::hex << int(c.ch);
      EXPECT_EQ(out[y * 720 + 8], c.extended ? kYellow : kBlue) << std::hex << int(c.ch) << " line " << y;
    }
  }
}

// Cells are 9 pixels wide, so x 7 and 8 are the line's last two columns, and x 17 is the ninth
// column of 'A', which stays black.
TEST(RenderText, RealFontLineCharacterJoinsAndLetterDoesNot) {
  TextScreen text = BlankText();
  PutCell(text, 0, 0, 0xC4, 0x07);  // horizontal line
  PutCell(text, 1, 0, 0x41, 0x07);  // 'A'
  std::vector<uint32_t> out = Picture();
  RenderText(text, Font8x16(), kAllShown, out.data());
  int joined = 0;
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(out[y * 720 + 8], out[y * 720 + 7]);
    if (out[y * 720 + 8] == kLightGrey) ++joined;
    EXPECT_EQ(out[y * 720 + 9 + 8], kBlack);
  }
  EXPECT_GT(joined, 0);
}

TEST(RenderText, BlinkAttributeHidesTheCharacterInOnePhase) {
  const std::vector<uint8_t> font = SolidFont();
  TextScreen text = BlankText();
  // In 0x9E, bit 7 is the blink bit, the background is 1 (blue) and the foreground is 14 (yellow).
  // In the off phase, only the background shows.
  PutCell(text, 0, 0, 0xDB, 0x9E);  // blinking yellow on blue
  PutCell(text, 1, 0, 0x20, 0xF0);  // background 15 without blinking support shows as 7
  std::vector<uint32_t> on = Picture(), off = Picture();
  // In 0xF0, the blink bit is set and the background bits are 7, which is light grey. The
  // foreground 0 is black.
  RenderText(text, font.data(), TextPhase{true, false}, on.data());
  RenderText(text, font.data(), TextPhase{false, false}, off.data());
  EXPECT_EQ(on[5 * 720 + 3], kYellow);
  EXPECT_EQ(off[5 * 720 + 3], kBlue);
  // The space's glyph is solid in this font, so its foreground shows in the on phase.
  EXPECT_EQ(on[5 * 720 + 9 + 3], kBlack);
  EXPECT_EQ(off[5 * 720 + 9 + 3], kLightGrey);
}

TEST(RenderText, CursorIsAnUnderlineOnItsCellThatBlinks) {
  TextScreen text = BlankText();
  // The cursor fields count from 1 here: column 3, row 2 lands on the cell at column 2, row 1,
  // which is x 18..26 and y 16..31.
  PutCell(text, 2, 1, ' ', 0x04);  // red foreground, black background
  text.cursorColumn = 3;
  text.cursorRow = 2;
  // The empty font draws no glyph pixels, so only the cursor lines show in the foreground colour.
  const std::vector<uint8_t> empty(256 * 16, 0);
  std::vector<uint32_t> shown = Picture(), hidden = Picture();
  RenderText(text, empty.data(), TextPhase{true, true}, shown.data());
  RenderText(text, empty.data(), TextPhase{true, false}, hidden.data());
  // Scan lines 13 and 14 of the cell, all nine columns, as the VGA draws it.
  for (int x = 18; x < 27; ++x) {
    EXPECT_EQ(shown[(16 + 12) * 720 + x], kBlack);
    EXPECT_EQ(shown[(16 + 13) * 720 + x], kRed);
    EXPECT_EQ(shown[(16 + 14) * 720 + x], kRed);
    EXPECT_EQ(shown[(16 + 15) * 720 + x], kBlack);
    EXPECT_EQ(hidden[(16 + 13) * 720 + x], kBlack);
  }
  // x 27 belongs to the next cell, which the cursor does not touch.
  EXPECT_EQ(shown[(16 + 13) * 720 + 27], kBlack);
}

TEST(RenderText, MaximumScanLineSetsTheCellHeight) {
  const std::vector<uint8_t> font = SolidFont();
  TextScreen text = BlankText();
  // Column 0 of every row is solid white (0x0F).
  for (int row = 0; row < 25; ++row) PutCell(text, 0, row, 0xDB, 0x0F);
  PutCell(text, 0, 24, 0xDB, 0x04);  // the last row in red
  std::vector<uint32_t> normal = Picture(), tall = Picture();
  RenderText(text, font.data(), kAllShown, normal.data());
  // The low 5 bits, 30, give cells of 31 lines.
  text.maxScanLine = 0xE0 | 30;  // the upper bits belong to other fields
  RenderText(text, font.data(), kAllShown, tall.data());

  // With 16-line cells, row 24 covers y 384..399.
  EXPECT_EQ(normal[399 * 720], kRed);
  EXPECT_EQ(normal[16 * 720], kWhite);
  // Cells of 31 lines: glyph lines 0..15, blank 16..30, the next row at 31.
  EXPECT_EQ(tall[15 * 720], kWhite);
  EXPECT_EQ(tall[16 * 720], kBlack);
  EXPECT_EQ(tall[30 * 720], kBlack);
  EXPECT_EQ(tall[31 * 720], kWhite);
  // Only 400 lines show: rows 13 and later, the red one among them, are off the screen.
  EXPECT_EQ(std::count(tall.begin(), tall.begin() + 720 * 400, kRed), 0);
}

TEST(RenderScreen, FollowsTheModeAndTheDisplaySwitch) {
  ResetVga();
  std::vector<uint32_t> out = Picture();
  // RenderScreen returns the number of lines it drew: 400 for text mode after ResetVga.
  EXPECT_EQ(RenderScreen(kAllShown, out.data()), 400);
  SetVideoMode(kGraphicsMode);
  for (auto& plane : Video().plane) plane.fill(0xFF);
  EXPECT_EQ(RenderScreen(kAllShown, out.data()), 480);
  EXPECT_EQ(out[479 * 720 + 719], kWhite);
  // With the screen switched off, all 480 lines are drawn black.
  SetScreenEnabled(false);
  EXPECT_EQ(RenderScreen(kAllShown, out.data()), 480);
  EXPECT_EQ(std::count(out.begin(), out.end(), kBlack), 720 * 480);
  ResetVga();
}

TEST(TextPhase, CursorBlinksTwiceAsFastAsCharacters) {
  struct Case {
    uint64_t frame;
    bool blink, cursor;
  };
  // Characters blink every 16 frames and the cursor every 8. Frame 24 falls in the second half of
  // the 32-frame blink cycle and in the off half of the cursor's 8-frame cycle.
  for (const Case c : {Case{0, true, true}, Case{7, true, true}, Case{8, true, false}, Case{16, false, true},
                       Case{24, false, false}, Case{32, true, true}}) {
    const TextPhase phase = TextPhaseAtFrame(c.frame);
    EXPECT_EQ(phase.blinkVisible, c.blink) << c.frame;
    EXPECT_EQ(phase.cursorVisible, c.cursor) << c.frame;
  }
}

}  // namespace
