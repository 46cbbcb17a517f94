// SPDX-License-Identifier: MIT
// The VGA's memories and modes, and the text screen written as the DOS
// console wrote it.
#include "machine/vga.h"

#include <cstdio>
#include <cstring>

namespace machine {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kDefaultAttribute = 7;
constexpr uint8_t kTextMaxScanLine = 15;

void FillCells(uint8_t* cells, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    cells[2 * i] = kBlank;
    cells[2 * i + 1] = attribute;
  }
}

// The text screen as a text-mode set leaves it: both pages blank in
// attribute 7, the cursor at the top left, 16-line cells.
TextScreen FreshTextScreen() {
  TextScreen screen{};
  FillCells(screen.mem.data(), 2 * kColumns * kRows, kDefaultAttribute);
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
  screen.attribute = kDefaultAttribute;
  screen.maxScanLine = kTextMaxScanLine;
  return screen;
}

VideoMemory video{};
TextScreen text = FreshTextScreen();
uint8_t videoMode = kTextMode;
bool screenEnabled = true;
// Set by everything that may change the picture; the host clears it when it presents.
bool touched = true;

uint8_t* Cell(int column, int row) { return &text.mem[2 * ((row - 1) * kColumns + (column - 1))]; }

// Moves page 0 up one row; the new bottom row is blank in the current attribute.
void ScrollUp() {
  constexpr int kRowBytes = 2 * kColumns;
  std::memmove(text.mem.data(), text.mem.data() + kRowBytes, (kRows - 1) * kRowBytes);
  FillCells(Cell(1, kRows), kColumns, text.attribute);
}

void LineFeed() {
  if (text.cursorRow < kRows) {
    ++text.cursorRow;
  } else {
    ScrollUp();
  }
}

}  // namespace

const std::array<Rgb, 16> kPalette = {{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170},
    {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
    {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

// Whoever takes the memories may write them.
VideoMemory& Video() {
  touched = true;
  return video;
}

TextScreen& Text() {
  touched = true;
  return text;
}

bool TakeVideoTouched() {
  const bool was = touched;
  touched = false;
  return was;
}

void SetVideoMode(uint8_t mode) {
  touched = true;
  videoMode = mode;
  // A mode set reprograms the sequencer, which turns the refresh back on.
  screenEnabled = true;
  if (mode == kGraphicsMode) {
    for (auto& plane : video.plane) plane.fill(0);
    return;
  }
  text = FreshTextScreen();
}

uint8_t GetVideoMode() { return videoMode; }

void SetScreenEnabled(bool on) {
  touched = true;
  screenEnabled = on;
}
bool ScreenEnabled() { return screenEnabled; }

void TextClear() {
  touched = true;
  FillCells(text.mem.data(), kColumns * kRows, text.attribute);
  text.cursorColumn = 1;
  text.cursorRow = 1;
}

void TextGotoXY(uint8_t column, uint8_t row) {
  // As the console did: a position outside the screen is ignored.
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  touched = true;
  text.cursorColumn = column;
  text.cursorRow = row;
}

void TextSetAttribute(uint8_t attribute) { text.attribute = attribute; }

void TextWrite(std::string_view cp437) {
  touched = true;
  for (const char ch : cp437) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case '\a':
        break;
      case '\b':
        if (text.cursorColumn > 1) --text.cursorColumn;
        break;
      case '\r':
        text.cursorColumn = 1;
        break;
      case '\n':
        LineFeed();
        break;
      default: {
        uint8_t* cell = Cell(text.cursorColumn, text.cursorRow);
        cell[0] = c;
        cell[1] = text.attribute;
        if (text.cursorColumn < kColumns) {
          ++text.cursorColumn;
        } else {
          text.cursorColumn = 1;
          LineFeed();
        }
      }
    }
  }
}

void ConsoleWriteLine(std::string_view cp437) {
  TextWrite(cp437);
  TextWrite("\r\n");
  const std::string line = Cp437ToUtf8(cp437) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void ResetVga() {
  for (auto& plane : video.plane) plane.fill(0);
  SetVideoMode(kTextMode);
}

}  // namespace machine
