// SPDX-License-Identifier: MIT
#include "formats/glyph_sheet.h"

#include <stdexcept>

#include "content/headline_font.h"

namespace tools {

GlyphCell GlyphCellOf(int k) {
  if (k < 1 || k > content::kHeadlineGlyphs) throw std::invalid_argument("glyph position outside 1..105");
  // Cells are 21 by 23 pixels, 15 to a row. Glyph 1 lies at (1,1), glyph 16 at (1,24) and glyph
  // 105 at (295,139).
  return {static_cast<uint16_t>(21 * ((k - 1) % 15) + 1), static_cast<uint16_t>(23 * ((k - 1) / 15) + 1)};
}

// The callback is called once for each pixel, row by row, and its value is stored at y * width +
// x.
std::string MakeGlyphSheet(const std::function<uint8_t(uint16_t x, uint16_t y)>& pixel) {
  std::string sheet(content::kGlyphSheetBytes, '\0');
  for (uint16_t y = 0; y < content::kSheetHeight; ++y) {
    for (uint16_t x = 0; x < content::kSheetWidth; ++x) {
      sheet[static_cast<size_t>(y) * content::kSheetWidth + x] = static_cast<char>(pixel(x, y));
    }
  }
  return sheet;
}

std::string MakeGlyphSheet(std::string_view raw) {
  // Only input longer than the sheet throws; shorter input is padded with zeros.
  if (raw.size() > content::kGlyphSheetBytes) throw std::invalid_argument("a glyph sheet is 64000 bytes");
  std::string sheet(raw);
  sheet.resize(content::kGlyphSheetBytes, '\0');
  return sheet;
}

}  // namespace tools
