// SPDX-License-Identifier: MIT
// The one wait for input of every menu and panel: keys first, then mouse buttons.
#include "input/buttons.h"
#include "input/mouse.h"
#include "machine/waits.h"
#include "machine/keyboard.h"

namespace input {

uint8_t WaitInput() {
  uint8_t held = 0;
  for (;;) {
    if (machine::KeyPressed()) return machine::ReadKey();
    held = PollMouse();
    if (held != 0) break;
    machine::WaitForEvent();
  }
  if (machine::KeyPressed()) return machine::ReadKey();
  // A button released between the two polls still counts as the click it
  // was: a 0 here would be taken for the start of an extended key.
  const uint8_t buttons = PollMouse();
  return buttons != 0 ? buttons : held;
}

}  // namespace input
