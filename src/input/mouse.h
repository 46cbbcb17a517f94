// SPDX-License-Identifier: MIT
// The mouse: calls to the mouse driver, and the reader's own small pointer
// drawn into the graphics screen (the driver's cursor is never shown).
// Screen x of the pointer is driver x + 80.
#pragma once

#include <array>
#include <cstdint>

namespace input {

// Driver x of a screen x (and back): the driver's x runs 80 pixels left of the screen's.
constexpr uint16_t kPointerXOffset = 80;

// The pointer: colour numbers, 0 transparent; the top-left pixel is the hot spot.
using PointerBitmap = std::array<std::array<uint8_t, 8>, 8>;
extern const PointerBitmap PointerImage;
// Marks a PointerSave entry under which nothing was saved.
constexpr uint8_t kNothingSaved = 10;

// The block handed to the driver for its own graphics cursor: screen mask,
// cursor mask (16 words each), then the hot spot.
struct CursorShape {
  std::array<uint16_t, 32> masks;
  uint16_t hotX, hotY;
};
extern const CursorShape DriverCursorShape;

// Driver reset and software reset; nothing is saved under the pointer afterwards.
void MouseReset();
void SetPointerShape(const CursorShape& shape);
// Each asks the driver afresh.
uint16_t MouseX();
uint16_t MouseY();
// The button bits (bit 0 left, 1 right, 2 middle); moves a drawn pointer along.
uint8_t PollMouse();
// Redraws the pointer at the driver's position when that changed.
void TrackPointer();
// Draw and erase the pointer at its last position; no count is kept, callers pair them.
void ShowPointer();
void HidePointer();
void SetMousePosition(uint16_t x, uint16_t y);
void SetMouseXRange(uint16_t minimum, uint16_t maximum);
void SetMouseYRange(uint16_t minimum, uint16_t maximum);

// The driver position at which the pointer was last drawn.
uint16_t PointerX();
uint16_t PointerY();
// The screen colours saved under the pointer's opaque pixels.
const PointerBitmap& PointerSave();

// Pointer state back to its start (position 320, 400; nothing saved). For tests.
void ResetPointer();

}  // namespace input
