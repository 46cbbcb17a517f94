// SPDX-License-Identifier: MIT
// Helpers for the headline font's glyph sheet TORVEX.002: 320x200 bytes, one
// per pixel; glyph k (1..105) in the cell at x 21*C+1.., y 23*R+1.. with
// R = (k-1)/15, C = (k-1)%15. Sheet value 15 is drawn in the first colour,
// 7 in the second, anything else is transparent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tools {

struct GlyphCell {
  uint16_t x, y;  // the cell's first pixel on the sheet
};
// Where glyph position k (1..105) lies on the sheet.
GlyphCell GlyphCellOf(int k);

// A 64000-byte sheet whose pixel (x, y) is pixel(x, y).
std::string MakeGlyphSheet(const std::function<uint8_t(uint16_t x, uint16_t y)>& pixel);
// A 64000-byte sheet from raw bytes: shorter input is padded with zeros,
// longer input throws std::invalid_argument.
std::string MakeGlyphSheet(std::string_view raw);

}  // namespace tools
