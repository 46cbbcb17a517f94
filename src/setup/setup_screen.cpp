// SPDX-License-Identifier: MIT
// Putting the setup form and the current settings on the text screen.
#include "setup/setup_screen.h"

#include <algorithm>
#include <string>

#include "setup/settings_record.h"

namespace setup {
namespace {

constexpr uint8_t kNumberColumn = 70;
constexpr uint8_t kFrequencyRow = 11, kVolumeRow = 13;

}  // namespace

void WriteTextAt(uint8_t column, uint8_t row, uint8_t colour, std::string_view text) {
  machine::TextSetAttribute(colour);
  machine::TextGotoXY(column, row);
  machine::TextWrite(text);
}

void ShowSetupScreen() {
  std::copy(SetupScreenPage.begin(), SetupScreenPage.end(), machine::Text().mem.begin());
}

void ShowSetupValues() {
  const SoundSettings& s = Settings();
  const uint8_t chosen[kOptionFields] = {s.deviceIndex, s.portIndex, s.irqIndex, s.dmaIndex};
  for (int field = 1; field <= kOptionFields; ++field) {
    const int option = chosen[field - 1];
    if (!IsOption(field, option)) continue;
    WriteTextAt(OptionColumn(field, option), static_cast<uint8_t>(9 + 2 * field), kChosenColour,
                OptionText(field, option));
  }
  WriteTextAt(kNumberColumn, kFrequencyRow, kNormalColour, std::to_string(s.frequency));
  std::string volume = std::to_string(s.volume);
  volume.insert(0, 3 - volume.size(), ' ');
  WriteTextAt(kNumberColumn, kVolumeRow, kNormalColour, volume);
}

}  // namespace setup
