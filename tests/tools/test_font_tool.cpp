// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "content/headline_font.h"
#include "display/drawing.h"
#include "formats/glyph_sheet.h"
#include "machine/vga.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::Tool;

// An absolute path to a system font; every test that renders a sheet hands it to the tool, so
// these tests need that file to be installed.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// Each test starts with the VGA state and the headline font reset, and drops the font again
// afterwards, so a font loaded by one test is never seen by the next. Members are built in
// declaration order, so `cwd_` moves into `dir_` only after it exists, and it moves back before
// `dir_` is destroyed; the relative TORVEX.002 output therefore always lands in the temporary
// folder.
class FontToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetVga();
    content::ResetHeadlineFont();
  }
  void TearDown() override { content::ResetHeadlineFont(); }
  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(FontToolTest, SheetLoadsAndEveryGlyphHasInkInsideItsCell) {
  for (const char* edge : {"", "--outline"}) {
    SCOPED_TRACE(edge);
    std::vector<std::string> args{"font", kFont, "TORVEX.002"};
    // The option goes in right after "font", ahead of the two positional arguments.
    if (*edge) args.insert(args.begin() + 1, edge);
    auto run = Tool(args);
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string sheet = ReadFileBytes("TORVEX.002");
    ASSERT_EQ(content::kGlyphSheetBytes, sheet.size());
    EXPECT_TRUE(std::all_of(sheet.begin(), sheet.end(), [](char v) { return v == 0 || v == 7 || v == 15; }));
    for (int k = 1; k <= content::kHeadlineGlyphs; ++k) {
      const uint8_t ch = content::HeadlineCharset[k - 1];
      // True only for the earliest position of `ch` in the charset. For example, a character
      // listed at indexes 3 and 9 counts as first for glyph 4 but not for glyph 10, whose cell
      // must stay empty.
      const bool first = std::find(content::HeadlineCharset.begin(), content::HeadlineCharset.end(), ch) ==
                         content::HeadlineCharset.begin() + (k - 1);
      const tools::GlyphCell cell = tools::GlyphCellOf(k);
      int face = 0, edgePixels = 0;
      for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 21; ++x) {
          // The sheet is 320 pixels wide and stored row by row, so this reads pixel (cell.x + x,
          // cell.y + y) of the glyph's 21 by 22 cell.
          const char v = sheet[(cell.y + y) * 320 + cell.x + x];
          face += v == 15;
          edgePixels += v == 7;
        }
      if (first) {
        EXPECT_GT(face, 0) << "glyph " << k;
        EXPECT_GT(edgePixels, 0) << "glyph " << k;
      } else {
        EXPECT_EQ(0, face + edgePixels) << "repeated glyph " << k << " is never drawn";
      }
    }
    // Nothing outside the cells: sheet column 0 and the rows between cell rows.
    for (int y = 0; y < 200; ++y) EXPECT_EQ(0, sheet[y * 320]) << y;
    // Rows 0, 23, 46 and so on up to 138 (23 × r) separate the cell rows and must hold no ink.
    for (int r = 0; r < 7; ++r)
      for (int x = 0; x < 320; ++x) EXPECT_EQ(0, sheet[23 * r * 320 + x]);
  }
}

// Builds a sheet with the tool and loads it through the reader, then draws "MW" at 100,100 in
// colours 4 and 12. Every pixel in the 70 by 50 window must be 0, 4 or 12, and each of the two
// colours must actually appear.
TEST_F(FontToolTest, TheReaderDrawsTheRenderedGlyphsInItsTwoColours) {
  ASSERT_EQ(0, Tool({"font", kFont, "TORVEX.002"}).exitCode);
  ASSERT_TRUE(content::LoadHeadlineFont("TORVEX.002"));
  content::DrawHeadline(100, 100, 4, 12, "MW", false);
  int first = 0, second = 0;
  for (int y = 90; y < 140; ++y)
    for (int x = 90; x < 160; ++x) {
      const uint8_t c = display::GetPixel(x, y);
      ASSERT_TRUE(c == 0 || c == 4 || c == 12) << x << "," << y;
      if (c) {
        // M and W together advance 40 pixels; the glyphs stay inside their cells.
        EXPECT_TRUE(x >= 101 && x <= 100 + 20 + 21 && y >= 101 && y <= 122) << x << "," << y;
      }
      first += c == 4;
      second += c == 12;
    }
  EXPECT_GT(first, 50);
  EXPECT_GT(second, 10);
}

// The listings taken before and after each run must be equal, so a refused run leaves no partial
// TORVEX.002 behind. Font problems exit 1, while an unparsable option value exits 2.
TEST_F(FontToolTest, BadFontsStopWithAClearMessageAndWriteNoFile) {
  dir_.Write("notafont.ttf", "this is text");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"font", "missing.ttf", "TORVEX.002"}, 1, "cannot load font missing.ttf"},
      {{"font", "notafont.ttf", "TORVEX.002"}, 1, "cannot load font notafont.ttf"},
      {{"font", "--size", "3", kFont, "TORVEX.002"}, 1, "the font size must be 8 to 40 pixels"},
      {{"font", "--size", "big", kFont, "TORVEX.002"}, 2, "--size needs a number"},
  };
  for (const Case& c : cases) {
    const auto before = Listing(dir_.path());
    auto run = Tool(c.args);
    EXPECT_EQ(c.exitCode, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ(before, Listing(dir_.path()));
  }
}

}  // namespace
