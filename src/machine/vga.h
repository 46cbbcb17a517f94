// SPDX-License-Identifier: MIT
// The VGA as the reader sees it: planar graphics memory, the colour text
// screen, the standard palette and the ROM character sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace machine {

// Graphics memory: four bit planes of 64 KiB; row stride 90 bytes (720 pixels).
constexpr uint32_t kPlaneBytes = 65536;
constexpr uint32_t kRowBytes = 90;
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 480;

struct VideoMemory {
  std::array<std::array<uint8_t, kPlaneBytes>, 4> plane;
};
VideoMemory& Video();

// The standard 16-colour palette in 8-bit levels (6-bit 0,21,42,63 -> 0,85,170,255).
struct Rgb {
  uint8_t r, g, b;
};
extern const std::array<Rgb, 16> kPalette;

// BIOS video modes the reader uses.
constexpr uint8_t kTextMode = 0x03;
constexpr uint8_t kGraphicsMode = 0x12;

// BIOS set mode: clears the memory of the new mode; text mode resets the
// cursor, the attribute (7) and the Maximum Scan Line (15).
void SetVideoMode(uint8_t mode);
uint8_t GetVideoMode();
// Video refresh on/off (the screen shows black while off).
void SetScreenEnabled(bool on);
bool ScreenEnabled();

// Colour text screen at B800h: two 4000-byte pages, 80x25 cells of
// character, attribute. Page 0 is shown.
constexpr uint32_t kTextPageBytes = 4000;
struct TextScreen {
  std::array<uint8_t, 2 * kTextPageBytes> mem;
  uint8_t cursorColumn;  // 1-based, 1..80
  uint8_t cursorRow;     // 1-based, 1..25
  uint8_t attribute;     // for text written through TextWrite
  uint8_t maxScanLine;   // CRT controller register 9 (low five bits: cell height - 1)
};
TextScreen& Text();

// Text output in the manner of the DOS console: at the cursor, in the current
// attribute, wrapping at column 80 and scrolling at row 25. Bytes are code page 437.
void TextClear();  // page 0 filled with blanks in the current attribute, cursor to 1,1
void TextGotoXY(uint8_t column, uint8_t row);
void TextSetAttribute(uint8_t attribute);
void TextWrite(std::string_view cp437);
// A line written to the text screen that also goes to standard output in UTF-8
// (missing-files message, music error report).
void ConsoleWriteLine(std::string_view cp437);

// Code page 437 character sets: 256 glyphs, one byte per glyph row, MSB leftmost.
const uint8_t* Font8x8();   // 256 x 8 bytes
const uint8_t* Font8x16();  // 256 x 16 bytes

std::string Cp437ToUtf8(std::string_view cp437);
// Returns false when a character has no code page 437 form.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

// Whether anything the picture is made of may have changed since the last
// call (every writer goes through the functions above); clears the mark.
bool TakeVideoTouched();

// Back to the state at program start (text mode, cleared memories). For tests.
void ResetVga();

}  // namespace machine
