// SPDX-License-Identifier: MIT
// Rectangular on-screen buttons with a raised and a pressed look, and the
// common wait for a key or a mouse button.
#pragma once

#include <cstdint>

namespace input {

// Screen pixels, all four edges inclusive.
struct ButtonRect {
  uint16_t left, top, right, bottom;
};

// Whether the pointer's screen position, asked from the driver afresh, lies in rect.
bool PointerInRect(const ButtonRect& rect);
// A 3-D frame: edges from (x1, y1) white, edges to (x2, y2) dark grey.
// Top-left to bottom-right gives the raised look, the reverse the pressed look.
void DrawBevel(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
// Shows the button pressed while the pointer is over it until every mouse
// button is released; value if released inside, else 0.
uint8_t PressButton(const ButtonRect& rect, uint8_t value);
// Sleeps until a key or a mouse button; a key's code (extended keys: 0, then
// the scan code at the next call) wins over held buttons, whose bits are
// returned otherwise.
uint8_t WaitInput();

}  // namespace input
