// SPDX-License-Identifier: MIT
// Planar graphics and the colour text screen rendered to RGB words.
#include "host/screen_render.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

// For each plane byte, its eight bits spread to the low bit of eight bytes,
// leftmost pixel (bit 7) in the lowest byte. Four of these, shifted by the
// plane number and or-ed, hold eight colour indices at once.
constexpr std::array<uint64_t, 256> MakeSpreadTable() {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    uint64_t spread = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (value & (0x80 >> pixel)) spread |= uint64_t{1} << (8 * pixel);
    }
    table[value] = spread;
  }
  return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpreadTable();

std::array<uint32_t, 16> PaletteWords() {
  std::array<uint32_t, 16> words{};
  for (size_t i = 0; i < words.size(); ++i) words[i] = PaletteWord(machine::kPalette[i]);
  return words;
}

// Two neighbouring pixels at once: index (left | right << 4) gives both words.
std::array<uint64_t, 256> PalettePairs() {
  const std::array<uint32_t, 16> words = PaletteWords();
  std::array<uint64_t, 256> pairs{};
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = words[i & 0x0F] | uint64_t{words[i >> 4]} << 32;
  return pairs;
}

constexpr uint8_t kBlinkBit = 0x80;
constexpr int kTextRowBytes = kTextColumns * 2;
// Line graphics characters whose ninth column continues the eighth.
constexpr uint8_t kLineGraphicsFirst = 0xC0, kLineGraphicsLast = 0xDF;

}  // namespace

void RenderGraphics(const machine::VideoMemory& video, uint32_t* out) {
  RenderGraphicsRows(video, 0, machine::kScreenHeight - 1, out);
}

void RenderGraphicsRows(const machine::VideoMemory& video, int firstRow, int lastRow, uint32_t* out) {
  static const std::array<uint64_t, 256> pairs = PalettePairs();
  const uint8_t* p0 = video.plane[0].data();
  const uint8_t* p1 = video.plane[1].data();
  const uint8_t* p2 = video.plane[2].data();
  const uint8_t* p3 = video.plane[3].data();
  const uint32_t bytes = machine::kRowBytes * static_cast<uint32_t>(lastRow + 1);
  out += static_cast<size_t>(firstRow) * machine::kScreenWidth;
  for (uint32_t offset = machine::kRowBytes * static_cast<uint32_t>(firstRow); offset < bytes; ++offset) {
    const uint64_t indices = kSpread[p0[offset]] | kSpread[p1[offset]] << 1 |
                             kSpread[p2[offset]] << 2 | kSpread[p3[offset]] << 3;
    // Each index byte holds 0..15, so folding the odd bytes onto the even
    // ones' high nibbles leaves one pair index per 16 bits.
    const uint64_t folded = indices | indices >> 4;
    for (int pair = 0; pair < 4; ++pair) {
      const uint64_t words = pairs[(folded >> (16 * pair)) & 0xFF];
      out[2 * pair] = static_cast<uint32_t>(words);
      out[2 * pair + 1] = static_cast<uint32_t>(words >> 32);
    }
    out += 8;
  }
}

void RenderGraphicsPerPixel(const machine::VideoMemory& video, uint32_t* out) {
  for (int y = 0; y < machine::kScreenHeight; ++y) {
    for (int x = 0; x < machine::kScreenWidth; ++x) {
      const uint32_t offset = static_cast<uint32_t>(y) * machine::kRowBytes + static_cast<uint32_t>(x / 8);
      const int bit = 7 - x % 8;
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) colour |= ((video.plane[plane][offset] >> bit) & 1) << plane;
      out[y * machine::kScreenWidth + x] = PaletteWord(machine::kPalette[colour]);
    }
  }
}

TextPhase TextPhaseAtFrame(uint64_t frame) {
  return TextPhase{(frame / 16) % 2 == 0, (frame / 8) % 2 == 0};
}

void RenderText(const machine::TextScreen& text, const uint8_t* font16, TextPhase phase, uint32_t* out) {
  const std::array<uint32_t, 16> palette = PaletteWords();
  const int cellHeight = (text.maxScanLine & 0x1F) + 1;
  const int cursorColumn = text.cursorColumn - 1;
  const int cursorRow = text.cursorRow - 1;
  for (int y = 0; y < kTextScreenHeight; ++y) {
    uint32_t* line = out + y * kTextScreenWidth;
    const int row = y / cellHeight;
    const int scan = y % cellHeight;
    // With short cells the CRT goes on reading memory past the 25th row.
    const size_t rowStart = static_cast<size_t>(row) * kTextRowBytes;
    if (rowStart + kTextRowBytes > text.mem.size()) {
      std::fill(line, line + kTextScreenWidth, palette[0]);
      continue;
    }
    const bool cursorLine = phase.cursorVisible && row == cursorRow && scan >= kCursorFirstLine &&
                            scan <= kCursorLastLine;
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t ch = text.mem[rowStart + 2 * column];
      const uint8_t attribute = text.mem[rowStart + 2 * column + 1];
      uint32_t* cell = line + column * kTextCellWidth;
      const uint32_t foreground = palette[attribute & 0x0F];
      // Bit 7 selects blinking, so only the darker eight background colours remain.
      const uint32_t background = palette[(attribute >> 4) & 0x07];
      if (cursorLine && column == cursorColumn) {
        std::fill(cell, cell + kTextCellWidth, foreground);
        continue;
      }
      const bool hidden = (attribute & kBlinkBit) != 0 && !phase.blinkVisible;
      const uint8_t glyph = (scan < kTextGlyphHeight && !hidden) ? font16[ch * kTextGlyphHeight + scan] : 0;
      for (int pixel = 0; pixel < 8; ++pixel) cell[pixel] = (glyph & (0x80 >> pixel)) ? foreground : background;
      const bool extend = ch >= kLineGraphicsFirst && ch <= kLineGraphicsLast && (glyph & 1) != 0;
      cell[8] = extend ? foreground : background;
    }
  }
}

int RenderScreen(TextPhase phase, uint32_t* out) {
  const bool graphics = machine::GetVideoMode() == machine::kGraphicsMode;
  const int height = graphics ? machine::kScreenHeight : kTextScreenHeight;
  if (!machine::ScreenEnabled()) {
    std::fill(out, out + machine::kScreenWidth * height, PaletteWord(machine::kPalette[0]));
  } else if (graphics) {
    RenderGraphics(machine::Video(), out);
  } else {
    RenderText(machine::Text(), machine::Font8x16(), phase, out);
  }
  return height;
}

}  // namespace host
