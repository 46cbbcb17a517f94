// SPDX-License-Identifier: MIT
// Panels over the main screen, and the issue panel that chooses the issue to
// read and, independently, the issue whose music plays.
#pragma once

#include <cstdint>

namespace shell {

// Where a panel lies, in byte columns of 8 pixels: its off-screen rows hold
// the artwork and, further right, the save area for the screen it covers.
struct PanelGeometry {
  uint16_t firstRow, lastRow;  // off-screen rows used
  uint16_t rowOffset;          // screen row = off-screen row - rowOffset
  uint16_t artworkColumn;
  uint16_t saveColumn;
  uint16_t screenColumn;
  uint16_t width;
};

constexpr PanelGeometry IssuePanelGeometry{480, 693, 318, 0, 58, 30, 31};

// Hides the pointer, saves the screen under the panel and copies its artwork in.
void OpenPanel(const PanelGeometry& g);
// Puts the saved screen back, shows the pointer and confines it to the main screen.
void ClosePanel(const PanelGeometry& g);

// Runs the issue panel; true when the current issue file now names another
// issue (whose label is already drawn). The music may have been restarted either way.
bool RunIssuePanel();

}  // namespace shell
