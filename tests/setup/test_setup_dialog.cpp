// SPDX-License-Identifier: MIT
// The setup form on the text screen and the dialog run on it by key sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "machine/waits.h"
#include "machine/keyboard.h"
#include "machine/vga.h"
#include "setup/settings_record.h"
#include "setup/setup_screen.h"
#include "support/test_support.h"

namespace {

using setup::SoundSettings;

struct Cells {
  int column, row;
  std::string text;
  uint8_t attribute;
};

std::string ScreenText(const uint8_t* page, int column, int row, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += static_cast<char>(page[(row - 1) * 160 + (column - 1 + i) * 2]);
  return out;
}

// Each cell of the span holds the text's character in the given attribute.
void ExpectCells(const uint8_t* page, const Cells& cells) {
  SCOPED_TRACE(testing::Message() << "column " << cells.column << ", row " << cells.row);
  EXPECT_EQ(ScreenText(page, cells.column, cells.row, cells.text.size()), cells.text);
  for (size_t i = 0; i < cells.text.size(); ++i) {
    EXPECT_EQ(page[(cells.row - 1) * 160 + (cells.column - 1 + i) * 2 + 1], cells.attribute) << "cell " << i;
  }
}

// Starts the headless host on a script that types keys: L R U D the arrows,
// E Enter, X Esc, B Backspace, any other character as it is.
void StartWithKeys(const std::string& keys) {
  testing_support::TempDir dir;
  std::string script;
  for (char k : keys) {
    switch (k) {
      case 'L': script += "key Left\n"; break;
      case 'R': script += "key Right\n"; break;
      case 'U': script += "key Up\n"; break;
      case 'D': script += "key Down\n"; break;
      case 'E': script += "key Enter\n"; break;
      case 'X': script += "key Esc\n"; break;
      case 'B': script += "key Backspace\n"; break;
      default: script += std::string("key ") + k + "\n"; break;
    }
  }
  host::HostOptions options;
  options.headless = true;
  options.scriptPath = dir.Write("keys.txt", script).string();
  std::string error;
  ASSERT_TRUE(host::HostStart(options, error)) << error;
}

class SetupScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetHost();
    machine::ResetVga();
    machine::ResetKeyboard();
    setup::ResetSettings();
  }
  const uint8_t* Screen() { return machine::Text().mem.data(); }
};

TEST_F(SetupScreen, PageHoldsTheForm) {
  const uint8_t* page = setup::SetupScreenPage.data();
  const Cells form[] = {
      {1, 10, "\xDA\xC4", 8},  {80, 10, "\xBF", 8},           {31, 10, "\xFA\xFA\xFA", 8},
      {38, 10, "SETUP!", 15},  {48, 10, "\xFA\xFA\xFA", 8},    {1, 11, "\xB3", 8},
      {3, 11, "Sounddevice:", 10}, {16, 11, " No Device ", 7}, {47, 11, " SB 16 ", 7},
      {58, 11, "Frequency:", 10},  {70, 11, "22000", 7},       {77, 11, "\x18\x19", 7},
      {80, 11, "\xB3", 8},     {1, 12, "\xB3\xC4", 8},         {79, 12, "\xC4\xB3", 8},
      {3, 13, "Port       :", 10}, {46, 13, " 260 ", 7},       {58, 13, "Volume   :", 10},
      {70, 13, "255", 7},      {77, 13, "\x18\x19", 7},        {55, 14, "\xC4\xC2\xC4", 8},
      {3, 15, "Irq        :", 10}, {42, 15, " 15 ", 7},        {56, 15, "\xB3", 8},
      {55, 16, "\xC4\xB3", 8}, {3, 17, "DMA        :", 10},    {36, 17, " 7 ", 7},
      {56, 17, "\xB3", 8},     {1, 18, "\xC0\xC4", 8},         {26, 18, "\xC2", 8},
      {37, 18, "\xFA\xFA\xFA", 8}, {42, 18, "\xFA\xFA\xFA", 8}, {56, 18, "\xC5", 8},
      {80, 18, "\xD9", 8},     {26, 19, "\xB3", 8},           {27, 19, " Continue ", 7},
      {38, 19, " Change ", 7}, {47, 19, " Cancel ", 7},       {56, 19, "\xB3", 8},
      {26, 20, "\xC0\xC4", 8}, {39, 20, "\xFA\xFA\xFA\xFA", 8}, {55, 20, "\xC4\xD9", 8},
  };
  for (const Cells& cells : form) ExpectCells(page, cells);
  // The credit box: one text, shifted five columns a row, in three greys.
  const std::string credit = ScreenText(page, 59, 15, 11);
  EXPECT_NE(credit, std::string(11, ' '));
  ExpectCells(page, {64, 16, credit, 7});
  ExpectCells(page, {69, 17, credit, 15});
  // Artwork fills the rows above and below the panel.
  for (int row : {1, 5, 9, 21, 25}) {
    EXPECT_NE(ScreenText(page, 1, row, 80), std::string(80, ' ')) << "row " << row;
  }
}

TEST_F(SetupScreen, ShowsThePageAndTheCurrentValues) {
  setup::ShowSetupScreen();
  EXPECT_TRUE(std::equal(setup::SetupScreenPage.begin(), setup::SetupScreenPage.end(), Screen()));

  setup::Settings() = SoundSettings{2, 3, 5, 6, 10000, 7};
  setup::ShowSetupValues();
  for (const Cells& cells : std::vector<Cells>{{16, 11, " No Device ", 7},
                                               {27, 11, " GUS ", 14},
                                               {28, 13, " 230 ", 14},
                                               {32, 15, " 11 ", 14},
                                               {36, 17, " 7 ", 14},
                                               {16, 17, " 0 ", 7},
                                               {69, 11, " 10000 ", 7},
                                               {69, 13, "   7 ", 7}}) {
    ExpectCells(Screen(), cells);
  }
}

struct DialogCase {
  const char* name;
  SoundSettings start;
  std::string keys;
  bool result;
  SoundSettings end;
  std::vector<Cells> cells;
};

const SoundSettings kStart{1, 1, 1, 1, 30000, 100};

std::vector<DialogCase> DialogCases() {
  return {
      {"ContinueAtOnce", kStart, "E", true, kStart, {{27, 19, " Continue ", 7}, {16, 11, " No Device ", 14}}},
      {"RightThriceComesBackToContinue", kStart, "RRRE", true, kStart, {{27, 19, " Continue ", 7}}},
      {"LeftOnceIsCancel", kStart, "LE", false, kStart, {{47, 19, " Cancel ", 7}, {27, 19, " Continue ", 7}}},
      {"EscOnTheButtons", kStart, "RX", false, kStart, {{38, 19, " Change ", 7}}},
      {"LettersOfArrowCodesAreIgnored", kStart, "KMHPE", true, kStart, {}},
      {"ChangeThenNoDeviceEndsAfterTheDeviceField",
       {3, 2, 2, 2, 30000, 100},
       "RELLE",
       true,
       {1, 2, 2, 2, 30000, 100},
       {{16, 11, " No Device ", 14}, {33, 11, " SB ", 7}, {69, 11, " 30000", 7}}},
      {"GusPresetShownBeforeThePortField",
       kStart,
       "RE" "RE" "X",
       false,
       {2, 1, 1, 1, 44000, 128},
       {{16, 11, " No Device ", 7}, {27, 11, " GUS ", 14}, {69, 11, " 44000 ", 7}, {69, 13, " 128 ", 7},
        {16, 13, " 210 ", 14}}},
      {"Sb16PresetShownBeforeThePortField",
       kStart,
       "RE" "RRRRE" "X",
       false,
       {5, 1, 1, 1, 22000, 255},
       {{47, 11, " SB 16 ", 14}, {69, 11, " 22000 ", 7}, {69, 13, " 255 ", 7}}},
      {"UpperLimitsOfFrequencyAndVolume",
       kStart,
       "RE" "RRE" "EEE" + std::string(25, 'U') + "E" "UUE",
       true,
       {3, 1, 1, 1, 44000, 255},
       {{69, 11, " 44000 ", 7}, {69, 13, " 255 ", 7}}},
      {"LowerLimitsOfFrequencyAndVolume",
       kStart,
       "RE" "RRE" "EEE" + std::string(15, 'D') + "LRE" + std::string(300, 'D') + "E",
       true,
       {3, 1, 1, 1, 10000, 1},
       {{69, 11, " 10000 ", 7}, {69, 13, "   1 ", 7}}},
      {"BackspaceInThePortFieldReturnsToTheStoredDevice",
       kStart,
       "RE" "RE" "RB" "E" "X",
       false,
       {2, 2, 1, 1, 44000, 128},
       {{27, 11, " GUS ", 14}, {22, 13, " 220 ", 14}, {16, 13, " 210 ", 7}}},
      {"BackspaceInTheDeviceFieldStaysThere", kStart, "RE" "B" "RE" "X", false, {2, 1, 1, 1, 44000, 128}, {}},
      {"BackspaceFromTheVolumeGoesBackToTheFrequency",
       {3, 1, 1, 1, 22000, 255},
       "RE" "E" "EEE" "E" "DB" "U" "X",
       false,
       {3, 1, 1, 1, 23000, 254},
       {{69, 11, " 23000 ", 7}, {69, 13, " 254 ", 7}}},
      {"EscInAFieldStoresTheOptionUnderTheCursor",
       kStart,
       "RE" "RRX",
       false,
       {3, 1, 1, 1, 30000, 100},
       {{33, 11, " SB ", 14}, {16, 11, " No Device ", 7}}},
      {"IrqAndDmaRowsWrap",
       {3, 1, 7, 1, 22000, 255},
       "RE" "E" "E" "RE" "LX",
       false,
       {3, 1, 1, 6, 22000, 255},
       {{16, 15, " 2 ", 14}, {42, 15, " 15 ", 7}, {36, 17, " 7 ", 14}, {16, 17, " 0 ", 7}}},
  };
}

TEST_F(SetupScreen, DialogRunsKeySequences) {
  for (const DialogCase& c : DialogCases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    setup::Settings() = c.start;
    setup::ShowSetupScreen();
    setup::ShowSetupValues();
    StartWithKeys(c.keys);
    EXPECT_EQ(setup::RunSetupDialog(), c.result);
    const SoundSettings& s = setup::Settings();
    EXPECT_EQ(s.deviceIndex, c.end.deviceIndex);
    EXPECT_EQ(s.portIndex, c.end.portIndex);
    EXPECT_EQ(s.irqIndex, c.end.irqIndex);
    EXPECT_EQ(s.dmaIndex, c.end.dmaIndex);
    EXPECT_EQ(s.frequency, c.end.frequency);
    EXPECT_EQ(s.volume, c.end.volume);
    for (const Cells& cells : c.cells) ExpectCells(Screen(), cells);
    // The dialog ended on the last key, not because the script ran out.
    EXPECT_FALSE(machine::InputClosed());
    host::HostStop();
  }
}

}  // namespace
