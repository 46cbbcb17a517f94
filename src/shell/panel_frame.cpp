// SPDX-License-Identifier: MIT
// Putting a panel over the main screen and taking it off again: latched
// copies of whole byte columns between the screen and the off-screen rows.
#include "display/drawing.h"
#include "input/mouse.h"
#include "machine/vga.h"
#include "shell/issue_panel.h"
#include "shell/main_menu.h"

namespace shell {

namespace {

constexpr uint8_t kMainScreenArea = 1;

uint16_t Offset(uint16_t row, uint16_t column) {
  return static_cast<uint16_t>(row * machine::kRowBytes + column);
}

}  // namespace

void OpenPanel(const PanelGeometry& g) {
  input::HidePointer();
  display::SetDrawMode(0, 1);
  for (uint16_t r = g.firstRow; r <= g.lastRow; ++r) {
    const auto screenRow = static_cast<uint16_t>(r - g.rowOffset);
    display::CopyVideo(Offset(screenRow, g.screenColumn), Offset(r, g.saveColumn), g.width);
    display::CopyVideo(Offset(r, g.artworkColumn), Offset(screenRow, g.screenColumn), g.width);
  }
  display::SetDrawMode(0, 0);
}

void ClosePanel(const PanelGeometry& g) {
  input::HidePointer();
  display::SetDrawMode(0, 1);
  for (uint16_t r = g.firstRow; r <= g.lastRow; ++r) {
    const auto screenRow = static_cast<uint16_t>(r - g.rowOffset);
    display::CopyVideo(Offset(r, g.saveColumn), Offset(screenRow, g.screenColumn), g.width);
  }
  display::SetDrawMode(0, 0);
  input::ShowPointer();
  SetPointerArea(kMainScreenArea);
}

}  // namespace shell
