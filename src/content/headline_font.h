// SPDX-License-Identifier: MIT
// The headline font: 21x22 glyph cells cut from a 320x200 glyph sheet
// (TORVEX.002), drawn in two colours with proportional advance widths.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace content {

constexpr uint32_t kGlyphSheetBytes = 64000;
constexpr uint16_t kSheetWidth = 320;
constexpr uint16_t kSheetHeight = 200;
constexpr int kHeadlineGlyphs = 105;
// The glyph standing for an ellipsis ("..." is replaced by it once).
constexpr uint8_t kEllipsisChar = 0xEC;

// Character at each glyph position 1..105 (index position - 1); the first
// occurrence of a character selects its cell.
extern const std::array<uint8_t, kHeadlineGlyphs> HeadlineCharset;
// Advance width in pixels of the glyph at each position (index position - 1).
extern const std::array<uint8_t, kHeadlineGlyphs> GlyphWidths;

// Loads the sheet when fileName exists and is exactly 64000 bytes; true if loaded.
bool LoadHeadlineFont(const std::string& fileName);
// Releases the sheet (nothing to do when none is loaded).
void FreeHeadlineFont();
bool HeadlineFontLoaded();
// Draws text at (x, y) in colours first (sheet value 15) and second (value 7);
// with listPlacement, x and y are list coordinates, the text is centred in
// the 400-pixel field of that list row (a wider one starts at the field's
// left edge), and nothing is drawn outside the list's columns 264 to 663.
// Draws nothing without a sheet.
void DrawHeadline(uint16_t x, uint16_t y, uint8_t first, uint8_t second, const std::string& text,
                  bool listPlacement);
// The sheet byte at (x, y), coordinates clamped to 319 and 199; 0 without a sheet.
uint8_t GlyphPixel(uint16_t x, uint16_t y);
// Draws the cell whose origin is (sheetX, sheetY) with its top-left pixel at
// (x + 1, y + 1); sheet values other than 15 and 7 leave the screen alone.
void DrawGlyph(uint16_t x, uint16_t y, uint16_t sheetX, uint16_t sheetY, uint8_t first, uint8_t second);
// The same, drawing only the pixels whose x lies from left to right.
void DrawGlyphWithin(uint16_t x, uint16_t y, uint16_t sheetX, uint16_t sheetY, uint8_t first, uint8_t second,
                     uint16_t left, uint16_t right);

// Frees the sheet; for tests.
void ResetHeadlineFont();

}  // namespace content
