// The one wait for input of every menu and panel: keys first, then mouse buttons.
#include "input/buttons.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"

namespace input {

uint8_t WaitInput() {
  uint8_t held = 0;
  for (;;) {
    if (platform::KeyPressed()) return platform::ReadKey();
    held = PollMouse();
    if (held != 0) break;
    platform::WaitForEvent();
  }
  if (platform::KeyPressed()) return platform::ReadKey();
  // A button released between the two polls still counts as the click it
  // was: a 0 here would be taken for the start of an extended key.
  const uint8_t buttons = PollMouse();
  return buttons != 0 ? buttons : held;
}

}  // namespace input
