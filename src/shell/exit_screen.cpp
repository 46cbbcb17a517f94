// SPDX-License-Identifier: MIT
// The exit screen's five effects work on the text memory directly: the end
// page waits in the hidden page behind the visible one and is copied in.
#include "shell/exit_screen.h"

#include <algorithm>
#include <random>
#include <string>

#include "machine/dos_file.h"
#include "machine/waits.h"
#include "machine/vga.h"

namespace shell {
namespace {

constexpr int kRows = 25, kColumns = 80, kRowBytes = 160;
constexpr uint32_t kPageBytes = machine::kTextPageBytes;
constexpr uint32_t kRowPause = 10, kStretchPause = 20;
constexpr uint8_t kTallestCell = 30, kNormalCell = 15, kStretchStep = 6;
constexpr std::string_view kPlace = "ShowExitScreen";

uint8_t* ScreenRow(int row) { return machine::Text().mem.data() + (row - 1) * kRowBytes; }
uint8_t* PageRow(int row) { return machine::Text().mem.data() + kPageBytes + (row - 1) * kRowBytes; }

// Screen row r, cells 1 to 81 - c := page row r, cells c to 80, for every row.
void CopyPageTail(int c) {
  for (int row = 1; row <= kRows; ++row) {
    std::copy(PageRow(row) + (c - 1) * 2, PageRow(row) + kRowBytes, ScreenRow(row));
  }
}

void DropFromTop() {
  for (int n = kRows; n >= 1; --n) {
    std::copy_backward(ScreenRow(1), ScreenRow(kRows), ScreenRow(kRows) + kRowBytes);
    std::copy(PageRow(n), PageRow(n) + kRowBytes, ScreenRow(1));
    machine::Delay(kRowPause);
  }
}

void RiseFromBottom() {
  for (int n = 1; n <= kRows; ++n) {
    std::copy(ScreenRow(2), ScreenRow(kRows) + kRowBytes, ScreenRow(1));
    std::copy(PageRow(n), PageRow(n) + kRowBytes, ScreenRow(kRows));
    machine::Delay(kRowPause);
  }
}

void SlideFromLeft() {
  for (int c = kColumns; c >= 1; --c) CopyPageTail(c);
}

// Screen row r, cells 81 - c to 80 := page row r, cells 1 to c.
void SlideFromRight() {
  for (int c = 1; c <= kColumns; ++c) {
    for (int row = 1; row <= kRows; ++row) {
      std::copy(PageRow(row), PageRow(row) + c * 2, ScreenRow(row) + (kColumns - c) * 2);
    }
  }
}

// SGR sequence for a text attribute in the palette's exact colours; bit 7
// blinks, leaving the background its lower eight colours.
std::string AnsiAttribute(uint8_t attribute) {
  const machine::Rgb& fg = machine::kPalette[attribute & 0x0F];
  const machine::Rgb& bg = machine::kPalette[(attribute >> 4) & 0x07];
  return "\x1b[0;38;2;" + std::to_string(fg.r) + ";" + std::to_string(fg.g) + ";" + std::to_string(fg.b) +
         ";48;2;" + std::to_string(bg.r) + ";" + std::to_string(bg.g) + ";" + std::to_string(bg.b) +
         ((attribute & 0x80) != 0 ? ";5m" : "m");
}

}  // namespace

void SetMaxScanLine(uint8_t n) {
  uint8_t& reg = machine::Text().maxScanLine;
  reg = static_cast<uint8_t>((reg & 0xE0) | (n & 0x1F));
}

void StretchWipe() {
  int a = kColumns;
  SetMaxScanLine(kTallestCell);
  for (int n = kTallestCell; n >= kNormalCell; --n) {
    SetMaxScanLine(static_cast<uint8_t>(n));
    machine::Delay(kStretchPause);
    CopyPageTail(a);
    a = a - kStretchStep > 0 ? a - kStretchStep : 1;
  }
}

void LoadEndPage(std::string_view issueFile) {
  machine::DosFile file;
  machine::OpenOrStop(issueFile, file, kPlace);
  const uint64_t size = machine::SizeOrStop(file, kPlace);
  // A file too short for an end page would make the position before its start.
  if (size < kPageBytes) {
    machine::RunErrorFor(machine::kErrReadPastEnd, kPlace, file.name,
                          "the file is " + std::to_string(size) + " bytes long, too short for an end page");
  }
  machine::SeekOrStop(file, size - kPageBytes, kPlace);
  machine::ReadOrStop(file, machine::Text().mem.data() + kPageBytes, kPageBytes, kPlace);
  machine::CloseOrStop(file, kPlace);
}

void RunExitEffect(int effect) {
  switch (effect) {
    case 1: DropFromTop(); break;
    case 2: RiseFromBottom(); break;
    case 3: SlideFromLeft(); break;
    case 4: SlideFromRight(); break;
    default: StretchWipe(); break;
  }
  machine::TextSetAttribute(7);
  machine::TextGotoXY(80, 24);
}

std::string EndPageAnsi() {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    const uint8_t* cells = ScreenRow(row);
    for (int column = 0; column < kColumns; ++column) {
      if (column == 0 || cells[column * 2 + 1] != cells[column * 2 - 1]) out += AnsiAttribute(cells[column * 2 + 1]);
      // The VGA shows character 0 as a blank cell.
      const char character = cells[column * 2] == 0 ? ' ' : static_cast<char>(cells[column * 2]);
      out += machine::Cp437ToUtf8(std::string_view(&character, 1));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

void ShowExitScreen(std::string_view issueFile) {
  std::minstd_rand random(machine::TimeOfDay());
  LoadEndPage(issueFile);
  RunExitEffect(std::uniform_int_distribution<int>(1, kExitEffects)(random));
}

}  // namespace shell
