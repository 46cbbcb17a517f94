// SPDX-License-Identifier: MIT
// Turning the machine's video state into RGB pixels: the picture the monitor
// shows, without any scaling. Pure functions over the given memories.
#pragma once

#include <cstdint>

#include "machine/vga.h"

namespace host {

constexpr int kTextScreenWidth = 720;   // 80 cells of 9 pixels
constexpr int kTextScreenHeight = 400;  // visible scan lines in text mode
constexpr int kTextColumns = 80;
constexpr int kTextCellWidth = 9;
constexpr int kTextGlyphHeight = 16;
// The underline cursor occupies these scan lines of its cell: the cursor
// start and end the BIOS programs for the 16-line text mode (0Dh, 0Eh).
constexpr int kCursorFirstLine = 13, kCursorLastLine = 14;

// Pixels are 0xFFRRGGBB words, one row after the other with no padding.
constexpr uint32_t PaletteWord(const machine::Rgb& c) {
  return 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// Graphics mode: rows 0..479 of the four planes through the palette into a
// kScreenWidth x kScreenHeight picture.
void RenderGraphics(const machine::VideoMemory& video, uint32_t* out);
// Only rows firstRow..lastRow of it, into their place in out.
void RenderGraphicsRows(const machine::VideoMemory& video, int firstRow, int lastRow, uint32_t* out);
// The straightforward per-pixel form of RenderGraphics, kept as the
// reference the fast form is measured and checked against.
void RenderGraphicsPerPixel(const machine::VideoMemory& video, uint32_t* out);

// Where the text screen's two blinking things stand in their cycles.
struct TextPhase {
  bool blinkVisible;   // characters with attribute bit 7 are shown
  bool cursorVisible;  // the underline cursor is shown
};
// The phase at a given retrace count of the 70 Hz text mode: the cursor
// toggles every 8 frames, blinking characters every 16, as the VGA does.
TextPhase TextPhaseAtFrame(uint64_t frame);

// Text mode: page 0 of the text memory as 80-column cells of 9 x 16 pixels,
// the cell height taken from the Maximum Scan Line register, into a
// kTextScreenWidth x kTextScreenHeight picture. font16 holds 256 glyphs of 16 rows.
void RenderText(const machine::TextScreen& text, const uint8_t* font16, TextPhase phase, uint32_t* out);

// The screen as the monitor shows it now: graphics or text by the current
// mode, black while the display is switched off. out must hold
// kScreenWidth x kScreenHeight words; returns the picture's height.
int RenderScreen(TextPhase phase, uint32_t* out);

}  // namespace host
