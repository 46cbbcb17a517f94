// SPDX-License-Identifier: MIT
// The BIOS keyboard buffer, filled by the host from the window or a script.
#include "machine/keyboard.h"

#include <deque>

#include "machine/waits.h"

namespace machine {

namespace {

constexpr uint8_t kEscape = 27;

std::deque<uint8_t> queue;
// True when the last code read was the 0 of an extended key.
bool scanOwed = false;

uint8_t Take() {
  const uint8_t code = queue.front();
  queue.pop_front();
  scanOwed = code == 0 && !scanOwed;
  return code;
}

}  // namespace

bool KeyPressed() {
  PumpEvents();
  return !queue.empty() || InputClosed();
}

uint8_t ReadKey() {
  for (;;) {
    PumpEvents();
    if (InputClosed()) {
      // Once the user has left, every read is Esc; an extended key already
      // half read still gets its scan code.
      if (scanOwed && !queue.empty()) return Take();
      scanOwed = false;
      return kEscape;
    }
    if (!queue.empty()) return Take();
    WaitForEvent();
  }
}

void PushKeyCode(uint8_t code) { queue.push_back(code); }

bool KeyQueued() { return !queue.empty(); }

void FlushKeys() {
  queue.clear();
  scanOwed = false;
}

void ResetKeyboard() { FlushKeys(); }

}  // namespace machine
