// SPDX-License-Identifier: MIT
// The text-mode setup form on which the user edits the sound settings before
// the reader enters graphics.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/vga.h"

namespace setup {

// Text attributes of the form.
constexpr uint8_t kNormalColour = 7;   // light grey on black
constexpr uint8_t kChosenColour = 14;  // yellow on black: the stored option
constexpr uint8_t kFocusColour = 31;   // bright white on blue: under the cursor

// The whole static form as an 80x25 text page (character, attribute per cell).
extern const std::array<uint8_t, machine::kTextPageBytes> SetupScreenPage;

// Copies SetupScreenPage to the visible text screen.
void ShowSetupScreen();
// Marks the stored option of each row in the chosen colour and writes the
// frequency and volume in their resting form.
void ShowSetupValues();
// Sets the text attribute, moves the cursor to (column, row), writes text.
void WriteTextAt(uint8_t column, uint8_t row, uint8_t colour, std::string_view text);
// Runs the buttons and the field editing on the shown form; true to continue,
// false when the user cancels. Edits Settings() in place either way.
bool RunSetupDialog();

}  // namespace setup
