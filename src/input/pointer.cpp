// SPDX-License-Identifier: MIT
// The software pointer: drawn with its own pixels into the graphics screen,
// with the colours under it kept for erasing.
#include "display/drawing.h"
#include "input/mouse.h"
#include "machine/mouse_driver.h"

namespace input {

const PointerBitmap PointerImage{{
    {4, 0, 0, 0, 0, 0, 0, 0},
    {4, 4, 0, 0, 0, 0, 0, 0},
    {4, 12, 4, 0, 0, 0, 0, 0},
    {4, 12, 12, 4, 0, 0, 0, 0},
    {4, 12, 12, 12, 4, 0, 0, 0},
    {4, 12, 12, 12, 12, 4, 0, 0},
    {4, 12, 12, 12, 12, 12, 4, 0},
    {4, 4, 4, 4, 4, 4, 4, 4},
}};

namespace {

constexpr uint16_t kInitialX = 320;
constexpr uint16_t kInitialY = 400;

uint16_t pointerX = kInitialX;
uint16_t pointerY = kInitialY;
PointerBitmap pointerSave = [] {
  PointerBitmap save{};
  for (auto& row : save) row.fill(kNothingSaved);
  return save;
}();

// Positions wrap as the driver's 16-bit words do; the pointer is not clipped
// here (pixels beyond column 719 are dropped by the drawing layer).
uint16_t ScreenX(uint16_t x, int column) {
  return static_cast<uint16_t>(x + kPointerXOffset + column);
}

uint16_t ScreenY(uint16_t y, int row) { return static_cast<uint16_t>(y + row); }

void DrawPointer(uint16_t x, uint16_t y) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const uint8_t c = PointerImage[i][j];
      if (c == 0) continue;
      pointerSave[i][j] = display::GetPixel(ScreenX(x, j), ScreenY(y, i));
      display::PutPixel(ScreenX(x, j), ScreenY(y, i), c);
    }
  }
}

// An entry that holds 10 is skipped, so a background pixel of colour 10 keeps
// the pointer's colour until something redraws it.
void ErasePointer(uint16_t x, uint16_t y) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const uint8_t c = pointerSave[i][j];
      if (c != kNothingSaved) display::PutPixel(ScreenX(x, j), ScreenY(y, i), c);
    }
  }
}

void ClearSave() {
  for (auto& row : pointerSave) row.fill(kNothingSaved);
}

}  // namespace

void MouseReset() {
  machine::MouseDriverReset();
  machine::MouseSoftwareReset();
  ClearSave();
}

void TrackPointer() {
  const uint16_t y = MouseY();
  const uint16_t x = MouseX();
  if (x == pointerX && y == pointerY) return;
  ErasePointer(pointerX, pointerY);
  pointerX = x;
  pointerY = y;
  DrawPointer(pointerX, pointerY);
}

void ShowPointer() { DrawPointer(pointerX, pointerY); }

void HidePointer() { ErasePointer(pointerX, pointerY); }

uint16_t PointerX() { return pointerX; }

uint16_t PointerY() { return pointerY; }

const PointerBitmap& PointerSave() { return pointerSave; }

void ResetPointer() {
  pointerX = kInitialX;
  pointerY = kInitialY;
  ClearSave();
}

}  // namespace input
