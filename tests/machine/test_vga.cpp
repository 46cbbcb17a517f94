// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/vga.h"

namespace {

using machine::Text;

std::string Row(int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(Text().mem[(row - 1) * 160 + c * 2]);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { machine::ResetVga(); }
};

TEST_F(VgaTest, ModeSetsClearTheirMemory) {
  machine::Video().plane[2][100] = 0xFF;
  machine::TextWrite("x");
  machine::TextSetAttribute(0x1E);
  Text().maxScanLine = 7;
  machine::SetScreenEnabled(false);

  machine::SetVideoMode(machine::kGraphicsMode);
  EXPECT_EQ(machine::GetVideoMode(), machine::kGraphicsMode);
  EXPECT_EQ(machine::Video().plane[2][100], 0);
  EXPECT_TRUE(machine::ScreenEnabled());

  machine::SetVideoMode(machine::kTextMode);
  EXPECT_EQ(Text().mem[0], ' ');
  EXPECT_EQ(Text().mem[1], 7);
  EXPECT_EQ(Text().mem[2 * machine::kTextPageBytes - 1], 7);
  EXPECT_EQ(Text().cursorColumn, 1);
  EXPECT_EQ(Text().cursorRow, 1);
  EXPECT_EQ(Text().attribute, 7);
  EXPECT_EQ(Text().maxScanLine, 15);
}

TEST_F(VgaTest, TextWriteWrapsAndScrolls) {
  machine::TextSetAttribute(0x1F);
  machine::TextGotoXY(79, 24);
  machine::TextWrite("ABC");  // wraps to the start of row 25
  EXPECT_EQ(Row(24).substr(78), "AB");
  EXPECT_EQ(Row(25), "C");
  EXPECT_EQ(Text().mem[24 * 160 + 1], 0x1F);
  machine::TextGotoXY(80, 25);
  machine::TextWrite("D");  // the last cell: the screen scrolls up one row
  EXPECT_EQ(Row(23).substr(78), "AB");
  EXPECT_EQ(Row(24).substr(0, 1), "C");
  EXPECT_EQ(Row(24).substr(79), "D");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(Text().mem[24 * 160 + 1], 0x1F);  // blank row in the current attribute
  EXPECT_EQ(Text().cursorColumn, 1);
  EXPECT_EQ(Text().cursorRow, 25);

  machine::TextWrite("xy\b\rz\r\n");
  EXPECT_EQ(Row(24), "zy");
  EXPECT_EQ(Text().cursorRow, 25);

  machine::TextGotoXY(81, 1);  // off the screen: ignored
  EXPECT_EQ(Text().cursorColumn, 1);
  EXPECT_EQ(Text().cursorRow, 25);
  machine::TextClear();
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Text().mem[1], 0x1F);
  EXPECT_EQ(Text().cursorRow, 1);
}

TEST_F(VgaTest, ConsoleWriteLineGoesToScreenAndStdout) {
  testing::internal::CaptureStdout();
  machine::ConsoleWriteLine("caf\x82 \xC4\xC4");
  machine::ConsoleWriteLine("");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "café ──\n\n");
  EXPECT_EQ(Row(1), "caf\x82 \xC4\xC4");
  EXPECT_EQ(Text().cursorRow, 3);
}

// The host looks at the memories only when one of these may have changed them.
TEST_F(VgaTest, EveryWriterMarksThePictureTouched) {
  const std::pair<const char*, void (*)()> writers[] = {
      {"Video", [] { machine::Video(); }},
      {"Text", [] { machine::Text(); }},
      {"SetVideoMode", [] { machine::SetVideoMode(machine::kGraphicsMode); }},
      {"SetScreenEnabled", [] { machine::SetScreenEnabled(false); }},
      {"TextClear", [] { machine::TextClear(); }},
      {"TextGotoXY", [] { machine::TextGotoXY(3, 4); }},
      {"TextWrite", [] { machine::TextWrite("x"); }},
  };
  for (const auto& [name, write] : writers) {
    machine::TakeVideoTouched();
    EXPECT_FALSE(machine::TakeVideoTouched()) << name;
    write();
    EXPECT_TRUE(machine::TakeVideoTouched()) << name;
    EXPECT_FALSE(machine::TakeVideoTouched()) << name;
  }
  machine::TextSetAttribute(0x1E);
  machine::GetVideoMode();
  EXPECT_FALSE(machine::TakeVideoTouched());
}

TEST(CodePage437, ConvertsBothWays) {
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  const std::string utf8 = machine::Cp437ToUtf8(all);
  std::string back;
  ASSERT_TRUE(machine::Utf8ToCp437(utf8, back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(machine::Cp437ToUtf8("\x01\x7F\x9B\x9D\xAF\xE1\xFE"), "☺⌂¢¥»ß■");
  EXPECT_EQ(machine::Cp437ToUtf8(std::string(1, '\0')), " ");
  EXPECT_TRUE(machine::Utf8ToCp437("β►\tÅ", back));  // aliases and a control byte
  EXPECT_EQ(back, "\xE1\x10\t\x8F");
  EXPECT_FALSE(machine::Utf8ToCp437("€", back));
  EXPECT_FALSE(machine::Utf8ToCp437("\xC3", back));      // cut short
  EXPECT_FALSE(machine::Utf8ToCp437("\xC0\xA0", back));  // overlong
}

// Glyphs that tell the IBM ROM shapes apart from other PC fonts: the 8x8 set's
// narrow 'e' and slashed '0', the 8x16 set's dotted narrow '0' and 7-pixel 'M',
// the smiley and the right-pointing triangle of the control codes, the blocks
// and lines that box drawing joins up; 'S' and the club are the VGA ROM's
// shapes, two of the four in which the CGA card's own font differs.
TEST(Fonts, IbmGlyphShapes) {
  struct Case {
    int height;
    uint8_t code;
    std::vector<uint8_t> rows;
  };
  const Case cases[] = {
      {8, 'A', {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
      {8, 'e', {0x00, 0x00, 0x78, 0xCC, 0xFC, 0xC0, 0x78, 0x00}},
      {8, '0', {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00}},
      {8, 'S', {0x78, 0xCC, 0xE0, 0x70, 0x1C, 0xCC, 0x78, 0x00}},
      {8, 0x05, {0x38, 0x7C, 0x38, 0xFE, 0xFE, 0x7C, 0x38, 0x7C}},
      {8, 0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
      {8, 0x9B, {0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}},
      {8, 0xC4, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},
      {8, 0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {16, '0', {0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xD6, 0xD6, 0xC6, 0xC6, 0x6C, 0x38, 0x00, 0x00, 0x00, 0x00}},
      {16, 'M', {0x00, 0x00, 0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
      {16, 0x01, {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00}},
      {16, 0x10, {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00, 0x00, 0x00, 0x00}},
      {16, 0xC4, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {16, 0xDB, std::vector<uint8_t>(16, 0xFF)},
  };
  for (const auto& c : cases) {
    const uint8_t* glyph = (c.height == 8 ? machine::Font8x8() : machine::Font8x16()) + c.code * c.height;
    EXPECT_EQ(std::vector<uint8_t>(glyph, glyph + c.height), c.rows) << "8x" << c.height << " glyph " << int{c.code};
  }
}

TEST(Palette, StandardLevels) {
  EXPECT_EQ(machine::kPalette[6].g, 85);  // brown
  EXPECT_EQ(machine::kPalette[9].b, 255);
  EXPECT_EQ(machine::kPalette[8].r, 85);
  EXPECT_EQ(machine::kPalette[15].g, 255);
}

}  // namespace
