// SPDX-License-Identifier: MIT
// The mouse driver (INT 33h) as state: position in driver coordinates,
// clamped to the ranges the reader sets, and the button bits.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

struct MouseState {
  uint16_t x, y;     // driver coordinates
  uint16_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
};

void MouseDriverReset();     // function 0
void MouseSoftwareReset();   // function 21h
// Function 3; handles pending host events. A button pressed since the last
// call is reported pressed even if already let go (its release comes with the
// next call), and likewise a release between two calls.
MouseState MouseGetState();
// Function 3 for the position alone: leaves the buttons' changes for the
// next MouseGetState.
struct MousePosition {
  uint16_t x, y;
};
MousePosition MouseGetPosition();
void MouseSetPosition(uint16_t x, uint16_t y);          // function 4
void MouseSetXRange(uint16_t minimum, uint16_t maximum);  // function 7
void MouseSetYRange(uint16_t minimum, uint16_t maximum);  // function 8
// Function 9: the driver's own graphics cursor (never shown by the reader).
void MouseSetGraphicsCursor(uint16_t hotX, uint16_t hotY, const uint16_t masks[32]);

// The cursor last handed over with function 9: screen mask, then cursor mask.
struct MouseCursorShape {
  uint16_t hotX, hotY;
  std::array<uint16_t, 32> masks;
};
MouseCursorShape MouseGetGraphicsCursor();

// Host side: motion and buttons as the window or a script delivers them.
void MouseHostMoveTo(int driverX, int driverY);  // clamped to the ranges
void MouseHostMoveBy(int dx, int dy);
void MouseHostSetButtons(uint16_t buttons);
void ResetMouseDriver();

}  // namespace machine
