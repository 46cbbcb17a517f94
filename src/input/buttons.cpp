// SPDX-License-Identifier: MIT
// Buttons: hit tests against the driver's position and the pressed-button
// feedback that lasts until the mouse buttons are released.
#include "input/buttons.h"

#include "display/drawing.h"
#include "input/mouse.h"
#include "machine/waits.h"

namespace input {

namespace {

constexpr uint8_t kLightEdge = 15;
constexpr uint8_t kDarkEdge = 8;

void DrawRaised(const ButtonRect& r) { DrawBevel(r.left, r.top, r.right, r.bottom); }

// Swapping the corners moves the light edges to the bottom and right and the dark ones to the top
// and left.
void DrawPressed(const ButtonRect& r) { DrawBevel(r.right, r.bottom, r.left, r.top); }

}  // namespace

bool PointerInRect(const ButtonRect& rect) {
  // The driver's x runs kPointerXOffset left of the screen's, so driver x 0 tests as screen x 80;
  // the cast wraps as the driver's 16-bit words do.
  const uint16_t mx = static_cast<uint16_t>(MouseX() + kPointerXOffset);
  const uint16_t my = MouseY();
  return rect.left <= mx && mx <= rect.right && rect.top <= my && my <= rect.bottom;
}

void DrawBevel(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  // The pointer is erased first and drawn again after, so that its saved colours are taken from
  // the new edges rather than painting the old ones over them.
  HidePointer();
  const auto left = static_cast<int16_t>(x1), top = static_cast<int16_t>(y1);
  const auto right = static_cast<int16_t>(x2), bottom = static_cast<int16_t>(y2);
  display::DrawLine(left, top, right, top, kLightEdge);
  display::DrawLine(left, top, left, bottom, kLightEdge);
  display::DrawLine(left, bottom, right, bottom, kDarkEdge);
  display::DrawLine(right, top, right, bottom, kDarkEdge);
  ShowPointer();
}

uint8_t PressButton(const ButtonRect& rect, uint8_t value) {
  DrawPressed(rect);
  // The button is already drawn pressed, so the loop redraws only once the pointer leaves.
  bool inside = true;
  for (;;) {
    const bool now = PointerInRect(rect);
    if (now != inside) {
      if (now) {
        DrawPressed(rect);
      } else {
        DrawRaised(rect);
      }
      inside = now;
    }
    // PollMouse also moves the drawn pointer along; the loop ends once no button is held.
    if (PollMouse() == 0) break;
    machine::WaitForEvent();
  }
  DrawRaised(rect);
  // The button always ends raised; the value depends only on where the pointer was last seen.
  return inside ? value : 0;
}

}  // namespace input
