// SPDX-License-Identifier: MIT
// The mouse driver's state: position clamped to the ranges, button bits and
// the graphics cursor handed over by the reader.
#include "machine/mouse_driver.h"

#include <algorithm>
#include <utility>

#include "machine/waits.h"

namespace machine {

namespace {

// The driver's default area in the 640 x 480 graphics mode.
constexpr int kDefaultMaxX = 639, kDefaultMaxY = 479;

int minX = 0, maxX = kDefaultMaxX, minY = 0, maxY = kDefaultMaxY;
int posX = (kDefaultMaxX + 1) / 2, posY = (kDefaultMaxY + 1) / 2;
uint16_t buttons = 0;
// A press or release that comes and goes between two asks (a quick click,
// a touchpad's tap) would vanish if only the state at the ask counted: each
// change since the last ask is reported once, the other half at the next ask.
uint16_t reported = 0;      // the buttons as the last ask returned them
uint16_t pressedSince = 0;  // went down since the last ask
uint16_t releasedSince = 0;  // went up since the last ask
MouseCursorShape cursorShape{};

void Place(int x, int y) {
  posX = std::clamp(x, minX, maxX);
  posY = std::clamp(y, minY, maxY);
}

void DefaultArea() {
  minX = 0;
  maxX = kDefaultMaxX;
  minY = 0;
  maxY = kDefaultMaxY;
  Place((kDefaultMaxX + 1) / 2, (kDefaultMaxY + 1) / 2);
}

}  // namespace

void MouseDriverReset() {
  DefaultArea();
  buttons = reported = pressedSince = releasedSince = 0;
}

void MouseSoftwareReset() { DefaultArea(); }

MouseState MouseGetState() {
  PumpEvents();
  const uint16_t report = static_cast<uint16_t>(
      (buttons | (pressedSince & ~reported)) & ~(releasedSince & reported));
  reported = report;
  pressedSince = releasedSince = 0;
  return MouseState{static_cast<uint16_t>(posX), static_cast<uint16_t>(posY), report};
}

MousePosition MouseGetPosition() {
  PumpEvents();
  return MousePosition{static_cast<uint16_t>(posX), static_cast<uint16_t>(posY)};
}

void MouseSetPosition(uint16_t x, uint16_t y) {
  Place(x, y);
  ShowPointerAt(posX, posY);
}

void MouseSetXRange(uint16_t minimum, uint16_t maximum) {
  // Drivers accept the limits in either order.
  minX = std::min(minimum, maximum);
  maxX = std::max(minimum, maximum);
  Place(posX, posY);
}

void MouseSetYRange(uint16_t minimum, uint16_t maximum) {
  minY = std::min(minimum, maximum);
  maxY = std::max(minimum, maximum);
  Place(posX, posY);
}

void MouseSetGraphicsCursor(uint16_t hotX, uint16_t hotY, const uint16_t masks[32]) {
  cursorShape.hotX = hotX;
  cursorShape.hotY = hotY;
  std::copy(masks, masks + 32, cursorShape.masks.begin());
}

MouseCursorShape MouseGetGraphicsCursor() { return cursorShape; }

void MouseHostMoveTo(int driverX, int driverY) { Place(driverX, driverY); }

void MouseHostMoveBy(int dx, int dy) { Place(posX + dx, posY + dy); }

void MouseHostSetButtons(uint16_t bits) {
  pressedSince |= bits & ~buttons;
  releasedSince |= buttons & ~bits;
  buttons = bits;
}

void ResetMouseDriver() {
  MouseDriverReset();
  cursorShape = MouseCursorShape{};
}

}  // namespace machine
