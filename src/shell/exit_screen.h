// SPDX-License-Identifier: MIT
// The exit screen: the current issue's end page brought onto the text screen
// with one of five effects, left standing when the reader ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

constexpr int kExitEffects = 5;

// Loads the end page of issueFile (a bare name in the current directory) and
// shows it with an effect chosen at random, seeded from the time of day.
void ShowExitScreen(std::string_view issueFile);

// Loads the last 4000 bytes of issueFile into the hidden text page behind
// the visible one; stops with the run-time error report when that fails.
void LoadEndPage(std::string_view issueFile);
// Brings the hidden page onto the screen with effect 1..5 (drop, rise,
// slide from the left, slide from the right, stretch), then sets attribute 7
// and puts the cursor at column 80, row 24.
void RunExitEffect(int effect);
// The page slides in from the left while the character cells shrink from
// 31 scan lines back to the normal 16.
void StretchWipe();
// Character cell height n + 1 scan lines; keeps the register's upper three bits.
void SetMaxScanLine(uint8_t n);

// The visible text page as UTF-8 text with ANSI colour codes, one line per
// row, for a terminal that should keep the end page above its prompt.
std::string EndPageAnsi();

}  // namespace shell
