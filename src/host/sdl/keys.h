// SPDX-License-Identifier: MIT
// SDL's keys, typed text and buttons as the BIOS and the mouse driver report
// them; shared by the window backends.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

// Queues the BIOS codes of a key press (Alt+letter, Ctrl+letter, the
// extended keys); keys that only type text come through SdlTextTyped.
void SdlKeyDown(const SDL_Keysym& keysym);
// Queues typed text in the DOS character set.
void SdlTextTyped(const char* utf8);
// Updates the driver's button state from an SDL button change.
void SdlButtonChanged(uint8_t sdlButton, bool down);
// Every button released, for a new window.
void SdlButtonsReset();

}  // namespace host
