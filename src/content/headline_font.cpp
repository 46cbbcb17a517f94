// SPDX-License-Identifier: MIT
#include "content/headline_font.h"

#include <algorithm>
#include <memory>
#include <new>

#include "display/drawing.h"
#include "machine/dos_file.h"

namespace content {

// GlyphPosition stops at the first match, so a position whose byte already occurs earlier is never
// picked. Position k lies in sheet column (k - 1) % 15 and row (k - 1) / 15.
const std::array<uint8_t, kHeadlineGlyphs> HeadlineCharset{
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x31, 0x32, 0x33, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x8E, 0x85, 0xA0, 0x83, 0x99, 0x95, 0xA2, 0x93, 0x9A,
    0x97, 0xA3, 0x96, 0x98, 0x98, 0x98, 0x8F, 0x90, 0x90, 0x90, 0x90, 0x8D, 0x8D, 0x8C, 0x8B,
    0x87, 0x9C, 0x22, 0x22, 0x5B, 0x5D, 0x28, 0x29, 0x2F, 0x5C, 0x2B, 0x2D, 0x2A, 0x2E, 0x2C,
    0x2C, 0x2C, 0x2C, 0xAC, 0xAB, 0xAB, 0x26, 0xE1, 0xED, 0xAE, 0xAF, 0xF1, 0x3D, 0x3C, 0x3E,
    0x3E, 0xEC, 0x3A, 0x3B, 0x60, 0x27, 0x27, 0x5E, 0x3F, 0x21, 0xFD, 0x15, 0x24, 0x23, 0x5F,
};

const std::array<uint8_t, kHeadlineGlyphs> GlyphWidths{
    14, 13, 15, 13, 11, 11, 15, 13, 6,  10, 13, 11, 20, 14, 17,  //
    11, 18, 13, 13, 12, 12, 13, 20, 13, 14, 12, 9,  13, 11, 14,  //
    11, 14, 13, 13, 14, 18, 14, 14, 14, 14, 17, 17, 17, 17, 12,  //
    12, 11, 11, 14, 14, 14, 14, 11, 11, 11, 11, 7,  7,  7,  8,   //
    15, 12, 11, 11, 8,  8,  7,  7,  11, 11, 12, 12, 8,  5,  6,   //
    20, 18, 20, 16, 16, 18, 11, 13, 18, 9,  9,  12, 16, 11, 11,  //
    10, 20, 5,  5,  7,  6,  6,  12, 10, 9,  8,  12, 11, 18, 17,  //
};

namespace {

std::unique_ptr<uint8_t[]> sheet;  // 320x200, one byte a pixel; empty until loaded

// Cells lie side by side across and 23 rows apart down: 15 cells span 315 of the 320 columns, and
// the seven rows needed for 105 glyphs end by row 160.
constexpr int kCellWidth = 21, kCellHeight = 22, kCellPitchY = 23, kCellsPerRow = 15;
constexpr uint16_t kSpaceAdvance = 8;
constexpr uint16_t kFieldWidth = 400;
// The columns of the article list that are cleared and scrolled; a title is
// kept inside them, or what stuck out would stay behind when the list moves.
constexpr uint16_t kListLeft = 264, kListRight = 663;
constexpr uint16_t kNoClipLeft = 0, kNoClipRight = 0xFFFF;
constexpr uint8_t kFirstColourValue = 15, kSecondColourValue = 7;

// Glyph position (1..105) of c after upper-casing, or 0 when it has none.
int GlyphPosition(uint8_t c) {
  // Only ASCII letters are folded; every other byte, those above 0x7F included, is looked up
  // unchanged.
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  for (int k = 0; k < kHeadlineGlyphs; ++k) {
    if (HeadlineCharset[k] == c) return k + 1;
  }
  return 0;
}

uint16_t Advance(uint8_t c) {
  const int k = GlyphPosition(c);
  if (k != 0) return GlyphWidths[k - 1];
  // A character with no glyph, other than a space, advances 0, so it vanishes from the line
  // without leaving a gap.
  return c == ' ' ? kSpaceAdvance : 0;
}

}  // namespace

bool LoadHeadlineFont(const std::string& fileName) {
  constexpr std::string_view kPlace = "LoadHeadlineFont";
  uint64_t size = 0;
  // A missing file or one of another size returns false before anything changes, so a sheet
  // already loaded stays in use.
  if (!machine::FindFileSize(fileName, size) || size != kGlyphSheetBytes) return false;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kGlyphSheetBytes]);
  if (!block) machine::RunErrorFor(machine::kErrHeapExhausted, kPlace, fileName, "out of memory");
  machine::DosFile file;
  machine::OpenOrStop(fileName, file, kPlace);
  machine::ReadOrStop(file, block.get(), kGlyphSheetBytes, kPlace);
  machine::CloseOrStop(file, kPlace);
  // The new block replaces the sheet only once the read calls have returned; a previous sheet is
  // freed at this point.
  sheet = std::move(block);
  return true;
}

void FreeHeadlineFont() { sheet.reset(); }

bool HeadlineFontLoaded() { return sheet != nullptr; }

uint8_t GlyphPixel(uint16_t x, uint16_t y) {
  if (!sheet) return 0;
  // Clamping keeps the index inside the 64000 bytes: (400, 250) reads (319, 199), which is byte
  // 199 * 320 + 319 = 63999.
  x = std::min<uint16_t>(x, kSheetWidth - 1);
  y = std::min<uint16_t>(y, kSheetHeight - 1);
  return sheet[y * kSheetWidth + x];
}

void DrawGlyph(uint16_t x, uint16_t y, uint16_t sheetX, uint16_t sheetY, uint8_t first, uint8_t second) {
  DrawGlyphWithin(x, y, sheetX, sheetY, first, second, kNoClipLeft, kNoClipRight);
}

void DrawGlyphWithin(uint16_t x, uint16_t y, uint16_t sheetX, uint16_t sheetY, uint8_t first, uint8_t second,
                     uint16_t left, uint16_t right) {
  for (uint16_t i = 1; i <= kCellHeight; ++i) {
    for (uint16_t j = 1; j <= kCellWidth; ++j) {
      // x + j is computed in int, so a glyph near x = 65535 is cut off by right rather than
      // wrapping round to column 0.
      if (x + j < left || x + j > right) continue;
      const uint8_t v = GlyphPixel(sheetX + j, sheetY + i);
      // Every other sheet value, the background included, leaves the screen pixel as it was, so
      // glyphs are drawn over what is already there.
      if (v == kFirstColourValue) {
        display::PutPixel(x + j, y + i, first);
      } else if (v == kSecondColourValue) {
        display::PutPixel(x + j, y + i, second);
      }
    }
  }
}

void DrawHeadline(uint16_t x, uint16_t y, uint8_t first, uint8_t second, const std::string& text,
                  bool listPlacement) {
  if (!sheet) return;
  std::string s = text.substr(0, 255);
  if (const size_t dots = s.find("..."); dots != std::string::npos) {
    // Only the first "..." is replaced, which shortens the text by two: "a.....b" becomes a, the
    // ellipsis glyph, ".." and b.
    s.replace(dots, 3, 1, static_cast<char>(kEllipsisChar));
  }
  if (listPlacement) {
    // List row r and column c map to pixel (21c + 239, 22r + 230). The glyph's first drawn row,
    // 22r + 231, is the top MarkRow uses for the same row, so row 1, column 1 draws from (261,
    // 253).
    y = static_cast<uint16_t>(22 * y + 230);
    x = static_cast<uint16_t>(21 * x + 239);
    uint16_t width = 0;
    for (const char c : s) width = static_cast<uint16_t>(width + Advance(static_cast<uint8_t>(c)));
    // A title wider than the field starts at its left edge rather than off the screen.
    if (width <= kFieldWidth) x = static_cast<uint16_t>(x + (kFieldWidth - width) / 2);
  }
  const uint16_t left = listPlacement ? kListLeft : kNoClipLeft;
  const uint16_t right = listPlacement ? kListRight : kNoClipRight;
  for (const char ch : s) {
    const uint8_t c = static_cast<uint8_t>(ch);
    const int k = GlyphPosition(c);
    if (k != 0) {
      // Position k = 16 gives the cell origin (0, 23), and k = 105 gives (294, 138).
      DrawGlyphWithin(x, y, kCellWidth * ((k - 1) % kCellsPerRow), kCellPitchY * ((k - 1) / kCellsPerRow), first,
                      second, left, right);
    }
    x = static_cast<uint16_t>(x + Advance(c));
  }
}

void ResetHeadlineFont() { sheet.reset(); }

}  // namespace content
