// SPDX-License-Identifier: MIT
// The reader's calls into the mouse driver.
#include "input/mouse.h"
#include "machine/mouse_driver.h"

namespace input {

namespace {
// The reader requires a mouse driver; the range calls are made only while one is assumed.
constexpr bool MousePresent = true;
}  // namespace

const CursorShape DriverCursorShape{
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,  // screen mask
     0x003F, 0x001F, 0x0F0F, 0x1FC7, 0x3FF3, 0x3FFD, 0x7FFF, 0x7FFF,
     0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,  // cursor mask
     0x7F80, 0x70C0, 0x6020, 0x4000, 0x0000, 0x0000, 0x0000, 0x0000},
    1,
    0};

void SetPointerShape(const CursorShape& shape) {
  machine::MouseSetGraphicsCursor(shape.hotX, shape.hotY, shape.masks.data());
}

uint16_t MouseX() { return machine::MouseGetPosition().x; }

uint16_t MouseY() { return machine::MouseGetPosition().y; }

uint8_t PollMouse() {
  const uint8_t buttons = static_cast<uint8_t>(machine::MouseGetState().buttons & 0xFF);
  TrackPointer();
  return buttons;
}

void SetMousePosition(uint16_t x, uint16_t y) { machine::MouseSetPosition(x, y); }

void SetMouseXRange(uint16_t minimum, uint16_t maximum) {
  if (MousePresent) machine::MouseSetXRange(minimum, maximum);
}

void SetMouseYRange(uint16_t minimum, uint16_t maximum) {
  if (MousePresent) machine::MouseSetYRange(minimum, maximum);
}

}  // namespace input
