// SPDX-License-Identifier: MIT
#include "display/text_graphics.h"

#include <algorithm>
#include <array>

#include "display/drawing.h"
#include "machine/vga.h"

namespace display {

namespace {

uint8_t fontHeight = 16;  // the 8x16 set is current in graphics

const uint8_t* CurrentFont() { return fontHeight == 8 ? machine::Font8x8() : machine::Font8x16(); }

uint16_t RowOffset(uint32_t y) { return static_cast<uint16_t>(y * machine::kRowBytes); }

// All eight bits set when bit p of colour is set.
uint8_t PlaneMask(uint8_t colour, int p) { return (colour >> p) & 1 ? 0xFF : 0x00; }

// Paints the pixels of one byte: glyph bits in foreground, the others in
// background, or left as they are when transparent.
void PaintByte(uint16_t offset, uint8_t glyph, uint8_t foreground, uint8_t background, bool opaque) {
  auto& video = machine::Video();
  for (int p = 0; p < 4; ++p) {
    uint8_t& b = video.plane[p][offset];
    const uint8_t rest = opaque ? PlaneMask(background, p) : b;
    b = static_cast<uint8_t>((glyph & PlaneMask(foreground, p)) | (~glyph & rest));
  }
}

// The three lists: where their rows lie, and which rows a move leaves to clear.
struct ListGeometry {
  uint16_t firstColumn, bytes;  // byte columns moved
  uint16_t top, bottom;         // pixel rows of the list
  uint16_t rowHeight;
  bool cleared;
  uint16_t clearUpTop, clearUpBottom;      // rows cleared after a move up
  uint16_t clearDownTop, clearDownBottom;  // rows cleared after a move down
};
constexpr std::array<ListGeometry, 3> kLists{{
    {33, 50, 253, 446, 22, true, 424, 446, 253, 274},
    {33, 7, 224, 359, 15, false, 0, 0, 0, 0},
    {44, 7, 224, 359, 15, false, 0, 0, 0, 0},
}};
// The article list's clearing stops short of the moved block's right end.
constexpr uint16_t kClearLeft = 263, kClearRight = 639;
constexpr uint8_t kListBackground = 15;

void CopyListRow(const ListGeometry& list, uint16_t from, uint16_t to) {
  CopyVideo(RowOffset(from) + list.firstColumn, RowOffset(to) + list.firstColumn, list.bytes);
}

void ClearRows(uint16_t top, uint16_t bottom) {
  for (uint16_t y = top; y <= bottom; ++y) DrawHLine(kClearLeft, kClearRight, y, kListBackground);
}

}  // namespace

void SelectTextFont(uint8_t kind) {
  if (kind == 1) fontHeight = 8;
  if (kind == 2) fontHeight = 16;
}

uint8_t TextFontHeight() { return fontHeight; }

void DrawCellRow(uint16_t column, uint16_t row, const uint8_t* cells) {
  const uint8_t* font = CurrentFont();
  const uint16_t top = RowOffset(static_cast<uint32_t>(row) * 8 + 40);
  for (uint16_t k = 0; k < 80; ++k) {
    const uint8_t c = cells[2 * k];
    const uint8_t a = cells[2 * k + 1];
    const uint16_t cell = static_cast<uint16_t>(top + column + 5 + k);
    for (uint16_t j = 0; j < fontHeight; ++j) {
      PaintByte(static_cast<uint16_t>(cell + j * machine::kRowBytes), font[c * fontHeight + j], a & 0x0F,
                a >> 4, true);
    }
  }
  // Like the VGA routine, it leaves the controller in write mode 0, which
  // also closes a batch of copies before it.
  SetDrawMode(0, 0);
}

void DrawText(uint16_t x, uint16_t y, uint8_t colour, const std::string& text) {
  const uint8_t* font = CurrentFont();
  const bool opaque = colour >= 16;
  const size_t length = std::min<size_t>(text.size(), 255);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const uint16_t column = static_cast<uint16_t>(x / 8 + i);
    for (uint16_t j = 0; j < fontHeight; ++j) {
      PaintByte(static_cast<uint16_t>(RowOffset(static_cast<uint32_t>(y) + j) + column), font[c * fontHeight + j],
                colour & 0x0F, colour >> 4, opaque);
    }
  }
  SetDrawMode(0, 0);
}

void ScrollListUp(uint8_t kind) {
  if (kind < 1 || kind > kLists.size()) return;
  const ListGeometry& list = kLists[kind - 1];
  SetDrawMode(0, 1);
  // Top to bottom: each destination row has been copied from before it is overwritten.
  for (uint16_t r = list.top + list.rowHeight; r <= list.bottom; ++r) CopyListRow(list, r, r - list.rowHeight);
  SetDrawMode(0, 0);
  if (list.cleared) ClearRows(list.clearUpTop, list.clearUpBottom);
}

void ScrollListDown(uint8_t kind) {
  if (kind < 1 || kind > kLists.size()) return;
  const ListGeometry& list = kLists[kind - 1];
  SetDrawMode(0, 1);
  for (uint16_t r = list.bottom - list.rowHeight; r >= list.top; --r) CopyListRow(list, r, r + list.rowHeight);
  SetDrawMode(0, 0);
  if (list.cleared) ClearRows(list.clearDownTop, list.clearDownBottom);
}

void ResetTextGraphics() { fontHeight = 16; }

}  // namespace display
