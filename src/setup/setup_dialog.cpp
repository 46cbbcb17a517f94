// SPDX-License-Identifier: MIT
// The setup dialog: three buttons, then the six fields of the form in turn.
#include <algorithm>
#include <array>
#include <string>

#include "machine/keyboard.h"
#include "setup/settings_record.h"
#include "setup/setup_screen.h"

namespace setup {
namespace {

// A key as the dialog tests it: the character, or 256 + scan code for an
// extended key, so that an arrow is never mistaken for a letter.
constexpr int kExtended = 256;
constexpr int kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr int kLeft = kExtended + machine::kScanLeft, kRight = kExtended + machine::kScanRight;
constexpr int kUp = kExtended + machine::kScanUp, kDown = kExtended + machine::kScanDown;

struct Button {
  std::string_view text;
  uint8_t column;
};
constexpr uint8_t kButtonRow = 19;
constexpr std::array<Button, 3> kButtons{{{" Continue ", 27}, {" Change ", 38}, {" Cancel ", 47}}};
constexpr int kContinue = 1, kCancel = 3;

constexpr int kFrequencyField = 5, kVolumeField = 6;
constexpr uint8_t kEditColumn = 69;
constexpr uint8_t kFrequencyRow = 11, kVolumeRow = 13;
constexpr uint16_t kLowestFrequency = 10000, kHighestFrequency = 44000, kFrequencyStep = 1000;
constexpr uint8_t kLowestVolume = 1, kHighestVolume = 255;

// Device presets applied when the device field is left with Enter.
struct Preset {
  uint8_t deviceIndex;
  uint16_t frequency;
  uint8_t volume;
};
constexpr Preset kPresets[] = {{2, 44000, 128}, {3, 22000, 255}, {4, 22000, 255}, {5, 22000, 255}};
constexpr uint8_t kNoDevice = 1;

int ReadSetupKey() {
  const uint8_t code = machine::ReadKey();
  return code == 0 ? kExtended + machine::ReadKey() : code;
}

bool EndsField(int key) { return key == kEnter || key == kEsc || key == kBackspace; }

void DrawButton(int button, uint8_t colour) {
  WriteTextAt(kButtons[button - 1].column, kButtonRow, colour, kButtons[button - 1].text);
}

void DrawOption(int field, int option, uint8_t colour) {
  WriteTextAt(OptionColumn(field, option), static_cast<uint8_t>(9 + 2 * field), colour, OptionText(field, option));
}

// Editing form: the frequency as " 22000 ", the volume right-aligned so that
// its last digit stays in column 72 (" 255 ", "  12 ").
void DrawNumber(int field, uint8_t colour) {
  if (field == kFrequencyField) {
    WriteTextAt(kEditColumn, kFrequencyRow, colour, " " + std::to_string(Settings().frequency) + " ");
    return;
  }
  std::string digits = std::to_string(Settings().volume);
  digits.insert(0, 4 - digits.size(), ' ');
  WriteTextAt(kEditColumn, kVolumeRow, colour, digits + " ");
}

uint8_t& FieldIndex(int field) {
  SoundSettings& s = Settings();
  uint8_t* indices[kOptionFields] = {&s.deviceIndex, &s.portIndex, &s.irqIndex, &s.dmaIndex};
  return *indices[field - 1];
}

// Lets the user pick one option of a row; returns the key that ended the field.
int EditOptionField(int field) {
  const int count = OptionCount(field);
  int option = std::clamp<int>(FieldIndex(field), 1, count);
  DrawOption(field, option, kFocusColour);
  int key = ReadSetupKey();
  for (; !EndsField(key); key = ReadSetupKey()) {
    if (key != kLeft && key != kRight) continue;
    DrawOption(field, option, kNormalColour);
    if (key == kLeft) option = option <= 1 ? count : option - 1;
    else option = option >= count ? 1 : option + 1;
    DrawOption(field, option, kFocusColour);
  }
  DrawOption(field, option, kChosenColour);
  FieldIndex(field) = static_cast<uint8_t>(option);
  return key;
}

// Steps the frequency or the volume within its limits; returns the ending key.
int EditNumberField(int field) {
  SoundSettings& s = Settings();
  DrawNumber(field, kFocusColour);
  int key = ReadSetupKey();
  for (; !EndsField(key); key = ReadSetupKey()) {
    bool changed = true;
    if (field == kFrequencyField && key == kUp && s.frequency < kHighestFrequency) s.frequency += kFrequencyStep;
    else if (field == kFrequencyField && key == kDown && s.frequency > kLowestFrequency) s.frequency -= kFrequencyStep;
    else if (field == kVolumeField && key == kUp && s.volume < kHighestVolume) ++s.volume;
    else if (field == kVolumeField && key == kDown && s.volume > kLowestVolume) --s.volume;
    else changed = false;
    if (changed) DrawNumber(field, kFocusColour);
  }
  DrawNumber(field, kNormalColour);
  return key;
}

void ApplyDevicePreset() {
  SoundSettings& s = Settings();
  for (const Preset& preset : kPresets) {
    if (preset.deviceIndex != s.deviceIndex) continue;
    if (s.frequency != preset.frequency) {
      s.frequency = preset.frequency;
      DrawNumber(kFrequencyField, kNormalColour);
    }
    if (s.volume != preset.volume) {
      s.volume = preset.volume;
      DrawNumber(kVolumeField, kNormalColour);
    }
  }
}

// Walks the six fields; Backspace goes back one, Enter on to the next.
bool RunFieldStage() {
  int field = 0;
  for (;;) {
    ++field;
    const int key = field <= kOptionFields ? EditOptionField(field) : EditNumberField(field);
    if (key == kBackspace) {
      field = field >= 2 ? field - 2 : 0;
      continue;
    }
    if (key == kEsc) return false;
    if (field == 1) {
      ApplyDevicePreset();
      if (Settings().deviceIndex == kNoDevice) return true;
    }
    if (field == kVolumeField) return true;
  }
}

}  // namespace

bool RunSetupDialog() {
  int button = kContinue;
  DrawButton(button, kFocusColour);
  int key = ReadSetupKey();
  for (; key != kEnter && key != kEsc; key = ReadSetupKey()) {
    if (key != kLeft && key != kRight) continue;
    DrawButton(button, kNormalColour);
    if (key == kLeft) button = button == 1 ? 3 : button - 1;
    else button = button == 3 ? 1 : button + 1;
    DrawButton(button, kFocusColour);
  }
  DrawButton(button, kNormalColour);
  if (key == kEsc || button == kCancel) return false;
  if (button == kContinue) return true;
  return RunFieldStage();
}

}  // namespace setup
