// SPDX-License-Identifier: MIT
#include "authoring/font_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "content/headline_font.h"
#include "formats/glyph_sheet.h"
#include "machine/vga.h"

namespace tools {

namespace {

// Each glyph cell is 21 by 22 pixels, and these values must match the cell layout of the glyph
// sheet.
constexpr int kCellWidth = 21;
constexpr int kCellHeight = 22;
constexpr int kBaseline = 17;      // cell row just below the capitals
// FreeType gives grey levels from 0 to 255; a pixel whose level is at or above this threshold
// becomes solid ink, and anything lighter is left empty.
constexpr uint8_t kInkLevel = 96;  // grey level from which a pixel counts as ink
constexpr uint8_t kFace = 15;
constexpr uint8_t kEdge = 7;

// These wrappers release FreeType objects when RenderGlyphSheet throws. Face is declared after
// Library, so it is destroyed first, as FreeType requires.
struct Library {
  FT_Library lib = nullptr;
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};
struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Only the first UTF-8 sequence is decoded, and its length is taken from the lead byte. The string
// must not be empty. For example, "é" (C3 A9) has length 2; cp starts as 0xC3 & 0x1F = 3, then
// becomes 3 << 6 | 0x29 = 0xE9.
char32_t FirstCodePoint(const std::string& utf8) {
  unsigned char lead = static_cast<unsigned char>(utf8[0]);
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length && i < utf8.size(); ++i) cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return cp;
}

// The character a glyph position shows; the ellipsis position shows "…".
char32_t CodePointOf(uint8_t cp437) {
  // The ellipsis position is tested before the code page 437 conversion, because its byte is
  // mapped to U+2026 rather than to what code page 437 shows for it.
  if (cp437 == content::kEllipsisChar) return U'\u2026';
  return FirstCodePoint(machine::Cp437ToUtf8(std::string(1, static_cast<char>(cp437))));
}

// A glyph's ink in cell coordinates, kCellWidth * kCellHeight, 1 = ink.
using Mask = std::vector<uint8_t>;

// FreeType's grey bitmap of a glyph, rows of `width` bytes.
struct Rendered {
  int left, top, width, rows;  // placed relative to the pen on the baseline
  std::vector<uint8_t> grey;
};

Rendered Render(FT_Face face, char32_t cp, double sx, double sy) {
  // The transform is a 16.16 fixed-point scale matrix, so sx = 1 becomes 0x10000, which is no
  // change.
  FT_Matrix m{static_cast<FT_Fixed>(sx * 0x10000), 0, 0, static_cast<FT_Fixed>(sy * 0x10000)};
  FT_Set_Transform(face, &m, nullptr);
  FT_UInt index = FT_Get_Char_Index(face, cp);
  // Index 0 means the font has no such character. FT_LOAD_NO_BITMAP makes FreeType render from the
  // outline so that the transform applies.
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    throw std::runtime_error(std::string("the font has no glyph for ") + code);
  }
  const FT_Bitmap& b = face->glyph->bitmap;
  Rendered r{
      face->glyph->bitmap_left, face->glyph->bitmap_top, static_cast<int>(b.width), static_cast<int>(b.rows), {}};
  // Exactly width bytes are copied from each row's pitch offset, so grey is packed with no row
  // padding.
  for (unsigned y = 0; y < b.rows; ++y) {
    r.grey.insert(r.grey.end(), b.buffer + static_cast<long>(y) * b.pitch,
                  b.buffer + static_cast<long>(y) * b.pitch + b.width);
  }
  return r;
}

// Renders cp so that its ink fits the advance width and the cell, squeezing
// it where it would not.
Mask FitGlyph(FT_Face face, char32_t cp, int advance, int margin, int shift) {
  // One column is kept for spacing and margin columns for the shade or outline, with at least 2
  // columns left.
  const int room = std::max(2, advance - 1 - margin);
  const int above = kBaseline;                         // rows available above the baseline
  const int below = kCellHeight - margin - kBaseline;  // and below it
  double sx = 1, sy = 1;
  Rendered r = Render(face, cp, sx, sy);
  // There are at most four re-renders. Each scales by the measured overflow times 0.98 to absorb
  // rounding. For example, width 20 with room 15 gives sx = 0.735. Anything still too large is
  // clipped below.
  for (int attempt = 0; attempt < 4; ++attempt) {
    double fx = r.width > room ? static_cast<double>(room) / r.width : 1;
    double fy = 1;
    if (r.top > above) fy = std::min(fy, static_cast<double>(above) / r.top);
    if (r.rows - r.top > below) fy = std::min(fy, static_cast<double>(below) / (r.rows - r.top));
    if (fx >= 1 && fy >= 1) break;
    sx *= fx * 0.98;
    sy *= fy * 0.98;
    r = Render(face, cp, sx, sy);
  }
  Mask mask(kCellWidth * kCellHeight, 0);
  // The glyph is centred in room, and shift moves it right by one column so that an outline has a
  // free column on its left.
  const int x0 = std::max(0, (room - r.width) / 2) + shift;
  // Row kBaseline sits directly under the glyph's top rows, so ink reaching r.top rows up starts
  // at cell row kBaseline - r.top.
  const int y0 = kBaseline - r.top;
  for (int y = 0; y < r.rows; ++y) {
    for (int x = 0; x < r.width; ++x) {
      int cx = x0 + x, cy = y0 + y;
      // Ink outside the cell is silently clipped.
      if (cx >= 0 && cx < kCellWidth && cy >= 0 && cy < kCellHeight && r.grey[y * r.width + x] >= kInkLevel) {
        mask[cy * kCellWidth + cx] = 1;
      }
    }
  }
  return mask;
}

}  // namespace

std::string RenderGlyphSheet(const std::filesystem::path& font, const GlyphSheetOptions& options) {
  // Sizes outside 8..40 are refused before FreeType is started.
  if (options.pixelSize < 8 || options.pixelSize > 40) {
    throw std::runtime_error("the font size must be 8 to 40 pixels");
  }
  Library lib;
  if (FT_Init_FreeType(&lib.lib)) throw std::runtime_error("cannot start FreeType");
  Face face;
  if (FT_New_Face(lib.lib, font.c_str(), 0, &face.face)) {
    throw std::runtime_error("cannot load font " + font.string() + " (missing, or not a font FreeType reads)");
  }
  if (FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(options.pixelSize))) {
    throw std::runtime_error("font " + font.string() + " cannot be drawn at " + std::to_string(options.pixelSize) +
                             " pixels");
  }
  std::vector<uint8_t> sheet(content::kGlyphSheetBytes, 0);
  // An outline takes a column on both sides, while a shade takes one only on the right.
  const int margin = options.edge == GlyphEdge::Outline ? 2 : 1;  // pixels the shade or outline takes
  for (int k = 1; k <= content::kHeadlineGlyphs; ++k) {
    const uint8_t c = content::HeadlineCharset[k - 1];
    // Repeated characters select their first cell; later cells stay empty.
    if (std::find(content::HeadlineCharset.begin(), content::HeadlineCharset.begin() + (k - 1), c) !=
        content::HeadlineCharset.begin() + (k - 1)) {
      continue;
    }
    Mask ink;
    try {
      // The glyph is fitted to the advance width of glyph k, so each glyph's ink stays within its
      // own fixed width.
      ink = FitGlyph(face.face, CodePointOf(c), content::GlyphWidths[k - 1], margin,
                     options.edge == GlyphEdge::Outline ? 1 : 0);
    } catch (const std::runtime_error& e) {
      // FitGlyph's message is prefixed with the font path, so the maker can see which font lacks
      // the glyph.
      throw std::runtime_error("font " + font.string() + ": " + e.what());
    }
    const GlyphCell cell = GlyphCellOf(k);
    auto inked = [&](int x, int y) {
      return x >= 0 && x < kCellWidth && y >= 0 && y < kCellHeight && ink[y * kCellWidth + x];
    };
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        uint8_t v = 0;
        if (inked(x, y)) {
          v = kFace;
        } else if (options.edge == GlyphEdge::Shade) {
          // A shade pixel gets colour 7 when the pixel up and to the left is ink, which casts the
          // shadow one pixel down and to the right.
          v = inked(x - 1, y - 1) ? kEdge : 0;
        } else {
          // An outline pixel gets colour 7 when any of its eight neighbours is ink.
          for (int dy = -1; dy <= 1 && !v; ++dy)
            for (int dx = -1; dx <= 1 && !v; ++dx) v = inked(x + dx, y + dy) ? kEdge : 0;
        }
        // Every pixel of the cell is written, including zeros, so the cell holds only this glyph.
        sheet[static_cast<size_t>(cell.y + y) * content::kSheetWidth + cell.x + x] = v;
      }
    }
  }
  return std::string(sheet.begin(), sheet.end());
}

}  // namespace tools
