// SPDX-License-Identifier: MIT
// The user's sound settings, kept as a 13-byte record at the very end of the
// program file, and the option tables of the setup form that give the
// settings' indices their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace setup {

// Four 1-based rows of the option tables and two plain values.
struct SoundSettings {
  uint8_t deviceIndex;  // 1 no device, 2 GUS, 3 SB, 4 SB Pro, 5 SB 16
  uint8_t portIndex;    // port 0x200 + 16 * index
  uint8_t irqIndex;     // row of the IRQ options
  uint8_t dmaIndex;     // row of the DMA options
  uint16_t frequency;   // Hz, multiples of 1000 from 10000 to 44000
  uint8_t volume;       // 0..255
};

// The values in force when the program file holds no usable record.
constexpr SoundSettings kInitialSettings{1, 1, 1, 1, 22000, 255};

// The one set of settings of the run.
SoundSettings& Settings();
// Back to kInitialSettings. For tests.
void ResetSettings();

// Loads the record from the end of the file at programPath into Settings().
// Silent: a missing, unopenable or unreadable file, or a tail that is not a
// valid record, leaves the settings as they were.
void ReadSetupRecord(std::string_view programPath);
// Stores Settings() as the record at the end of the file: over a recognised
// record, otherwise appended. Silent on every failure, which leaves the file
// as it was; a file that cannot be opened for writing, or one too large for
// 32-bit offsets, is not written.
void WriteSetupRecord(std::string_view programPath);

constexpr uint32_t kSetupRecordBytes = 13;

// Option fields of the setup form, 1-based as the indices of SoundSettings.
constexpr int kDeviceField = 1, kPortField = 2, kIrqField = 3, kDmaField = 4;
constexpr int kOptionFields = 4;
constexpr int kMaxOptions = 7;

struct OptionRow {
  int count;
  std::array<std::string_view, kMaxOptions> text;  // with leading and trailing blank
  std::array<uint8_t, kMaxOptions> column;         // 1-based screen column
};
inline constexpr std::array<OptionRow, kOptionFields> kOptionRows{{
    {5, {" No Device ", " GUS ", " SB ", " SB Pro ", " SB 16 "}, {16, 27, 33, 38, 47}},
    {6, {" 210 ", " 220 ", " 230 ", " 240 ", " 250 ", " 260 "}, {16, 22, 28, 34, 40, 46}},
    {7, {" 2 ", " 3 ", " 5 ", " 7 ", " 11 ", " 12 ", " 15 "}, {16, 20, 24, 28, 32, 37, 42}},
    {6, {" 0 ", " 1 ", " 3 ", " 5 ", " 6 ", " 7 "}, {16, 20, 24, 28, 32, 36}},
}};

// Number of options of a field (0 outside 1..4).
constexpr int OptionCount(int field) {
  return field >= 1 && field <= kOptionFields ? kOptionRows[field - 1].count : 0;
}

constexpr bool IsOption(int field, int option) { return option >= 1 && option <= OptionCount(field); }

// Text of option (1-based) of a field with its leading and trailing blank,
// e.g. " 11 " for IRQ row 5; empty outside the table.
constexpr std::string_view OptionText(int field, int option) {
  return IsOption(field, option) ? kOptionRows[field - 1].text[option - 1] : std::string_view{};
}

// Screen column where that option's text starts; 0 outside the table.
constexpr uint8_t OptionColumn(int field, int option) {
  return IsOption(field, option) ? kOptionRows[field - 1].column[option - 1] : 0;
}

}  // namespace setup
