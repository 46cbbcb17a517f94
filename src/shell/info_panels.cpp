// SPDX-License-Identifier: MIT
// The information panel and the volume panel over the main screen.
#include "shell/info_panels.h"

#include <array>
#include <string>

#include "input/buttons.h"
#include "input/mouse.h"
#include "music/music_playback.h"
#include "machine/keyboard.h"
#include "setup/settings_record.h"
#include "shell/main_menu.h"
#include "shell/place.h"

namespace shell {

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kLeftButton = 1;
// Pointer areas passed to SetPointerArea while each panel is open.
constexpr uint8_t kInfoArea = 2, kVolumeArea = 3;
constexpr uint8_t kMaxVolume = 255;

// Entry 0 closes the information panel; 1 closes the volume panel, 2 and 3
// step the volume up and down.
constexpr std::array<input::ButtonRect, 4> PanelButtons{{
    {402, 194, 447, 215},
    {335, 217, 380, 238},
    {334, 246, 355, 267},
    {360, 246, 381, 267},
}};
constexpr uint8_t kInfoClose = 0, kVolumeClose = 1, kVolumeUp = 2, kVolumeDown = 3;

// The volume stays within 0 to 255, so a step at either end leaves it unchanged.
void VolumeUp(uint8_t& volume) {
  if (volume < kMaxVolume) ++volume;
}

void VolumeDown(uint8_t& volume) {
  if (volume > 0) --volume;
}

void AnnounceVolume(uint8_t volume) {
  AnnouncePanel("Volume panel", "Volume " + std::to_string(volume) + " of " + std::to_string(kMaxVolume) +
                                    ".\nUp and Down change it; Enter or Esc closes.");
}

}  // namespace

void RunInfoPanel() {
  OpenPanel(InfoPanelGeometry);
  input::ShowPointer();
  SetPointerArea(kInfoArea);
  AnnouncePanel("Information panel", "The magazine's information, as a picture.\nEnter or Esc closes.");
  uint8_t code = 0;
  do {
    code = input::WaitInput();
    const input::ButtonRect& close = PanelButtons[kInfoClose];
    // The click closes the panel only when PressButton returns the id 1 passed to it; any other
    // click is ignored.
    if (code == kLeftButton && input::PointerInRect(close) && input::PressButton(close, 1) == 1) {
      code = kEsc;
    }
  } while (code != kEsc && code != kEnter);
  ClosePanel(InfoPanelGeometry);
}

void RunVolumePanel() {
  OpenPanel(VolumePanelGeometry);
  input::ShowPointer();
  SetPointerArea(kVolumeArea);
  // This is a reference into the settings record, so every step is stored there directly.
  uint8_t& volume = setup::Settings().volume;
  AnnounceVolume(volume);
  uint8_t code = 0;
  do {
    code = input::WaitInput();
    const uint8_t before = volume;
    // A code of 0 means an extended key, whose scan code comes from a second WaitInput. Only Up
    // and Down act on it, and any other scan code is ignored.
    if (code == 0) {
      code = input::WaitInput();
      if (code == machine::kScanUp) VolumeUp(volume);
      if (code == machine::kScanDown) VolumeDown(volume);
    } else if (code == kLeftButton) {
      // Entries 1 to 3 are tried in order. The first one under the pointer is pressed, and the
      // loop then stops, whatever PressButton returns.
      for (uint8_t entry = kVolumeClose; entry <= kVolumeDown; ++entry) {
        if (!input::PointerInRect(PanelButtons[entry])) continue;
        const uint8_t pressed = input::PressButton(PanelButtons[entry], entry);
        if (pressed == kVolumeClose) code = kEsc;
        if (pressed == kVolumeUp) VolumeUp(volume);
        if (pressed == kVolumeDown) VolumeDown(volume);
        break;
      }
    } else if (code == kEnter) {
      // Enter is turned into Esc, so the loop has a single exit condition.
      code = kEsc;
    }
    // Comparing with the value from before this input means the music and the announcement change
    // only on a real step. A press at 0 or 255 therefore does nothing.
    if (volume != before) {
      music::SetMusicVolume(volume);
      AnnounceVolume(volume);
    }
  } while (code != kEsc);
  ClosePanel(VolumePanelGeometry);
}

}  // namespace shell
