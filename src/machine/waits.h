// SPDX-License-Identifier: MIT
// The machine: what the reader was written for, as the reader sees it. DOS
// files, the VGA (video memory, the text screen, the character sets), the BIOS
// keyboard, the mouse driver and the module sound system, with the meanings
// they had on DOS. It knows nothing of windows, browsers or archives: it may
// use the C++ library, POSIX, SDL audio and libopenmpt, never a host or a
// library header.
//
// This header holds the machine's waits and clocks. Waiting is where the
// screen is shown and input arrives, so whoever shows the machine (the host)
// defines these; the machine and the reader only call them.
#pragma once

#include <cstdint>

namespace machine {

// Presents the screen and waits for the start of the next vertical retrace
// (59.15 Hz in graphics, 70 Hz in text mode). Sleeps; never spins.
void WaitRetrace();
void Delay(uint32_t milliseconds);
// Milliseconds since the host started (virtual without a window).
uint64_t ClockMilliseconds();
// Time of day in hundredths of a second since midnight (the random seed).
uint32_t TimeOfDay();

// Handles pending window and script events; presents the screen.
void PumpEvents();
// Waits until input could have arrived. Headless, that is the next retrace;
// with the window it is the next event, or the next moment the picture or a
// script changes by itself (a blink, a script's next event).
void WaitForEvent();
// True once the window was closed or the script is used up while waiting.
bool InputClosed();

// Moves the host's pointer to where the driver position is shown (window
// only), so that the next host motion continues from there.
void ShowPointerAt(int driverX, int driverY);
// Whether time is virtual (no window, no audio device): sound is then
// rendered in step with the clock instead of by a device.
bool VirtualTime();

}  // namespace machine
