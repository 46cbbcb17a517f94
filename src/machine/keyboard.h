// SPDX-License-Identifier: MIT
// The BIOS keyboard: a character code, or 0 and then a scan code.
#pragma once

#include <cstdint>

namespace machine {

// Key-available test; presents the screen and handles host events.
bool KeyPressed();
// Waits (sleeping, never spinning) until a key is available and returns its
// next code. Once the window is closed or the script is used up, every read
// gives Esc (27).
uint8_t ReadKey();

// Scan codes of the extended keys the reader uses.
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D;
constexpr uint8_t kScanPgUp = 0x49, kScanPgDn = 0x51;
constexpr uint8_t kScanAltC = 0x2E, kScanAltV = 0x2F, kScanAltN = 0x31;

// Queues BIOS codes as if typed (the host's backends and tests use this).
void PushKeyCode(uint8_t code);
// True when a code waits in the buffer (no host events are handled).
bool KeyQueued();
// Empties the buffer.
void FlushKeys();
void ResetKeyboard();

}  // namespace machine
