// SPDX-License-Identifier: MIT
// Text drawn into the graphics screen with the ROM character sets (text-page
// rows and coloured strings), and the one-row scroll effects of the three lists.
#pragma once

#include <cstdint>
#include <string>

namespace display {

// 1 makes the 8x8 set current, 2 the 8x16 set; other kinds change nothing.
void SelectTextFont(uint8_t kind);
// Glyph height of the current set: 8 or 16.
uint8_t TextFontHeight();
// Draws one 160-byte text-page row (80 character/attribute cells) at pixel
// row row*8+40, cell k at byte column column+5+k; every pixel of each cell is painted.
void DrawCellRow(uint16_t column, uint16_t row, const uint8_t* cells);
// Draws text from byte column x/8, pixel row y: glyph bits in colour's low
// nibble; background in its high nibble when colour >= 16, else left as it was.
void DrawText(uint16_t x, uint16_t y, uint8_t colour, const std::string& text);
// Moves list kind (1 article list, 2 music list, 3 issue list) up by one row;
// the article list's vacated rows are cleared to colour 15.
void ScrollListUp(uint8_t kind);
// Moves list kind down by one row; the article list's vacated rows are cleared.
void ScrollListDown(uint8_t kind);

// Back to the 8x16 set, as after entering graphics.
void ResetTextGraphics();

}  // namespace display
