// SPDX-License-Identifier: MIT
// The static setup form: decorative artwork above and below, the framed panel
// of option rows, number fields, credit box and buttons in between.
#include <string_view>

#include "setup/settings_record.h"
#include "setup/setup_screen.h"

namespace setup {
namespace {

using Page = std::array<uint8_t, machine::kTextPageBytes>;

constexpr uint8_t kFrameColour = 8;   // dark grey
constexpr uint8_t kLabelColour = 10;  // light green
constexpr uint8_t kTitleColour = 15;  // bright white
constexpr uint8_t kBlankColour = 7;

// Artwork symbols: each letter of the pictures below stands for a character
// and its attribute.
struct Ink {
  char symbol;
  uint8_t character;
  uint8_t attribute;
};
constexpr Ink kInks[] = {
    {' ', 0x20, kBlankColour},
    {'#', 0xDB, 0x09},  // logo: full block, light blue
    {'B', 0xDB, 0x09}, {'U', 0xDF, 0x09},
    {'b', 0xDB, 0x03}, {'H', 0xB2, 0x03}, {'M', 0xB1, 0x03}, {'L', 0xB0, 0x03},
    {'h', 0xB2, 0x08}, {'m', 0xB1, 0x08}, {'l', 0xB0, 0x08},
    {'u', 0xDF, 0x08}, {'d', 0xDC, 0x08},
    {'C', 0xB0, 0x31},  // light shade on cyan
    {'G', 0xB1, 0x78},  // medium shade on light grey
};

// Rows 1 to 9: the reader's name between two pillars.
constexpr std::string_view kTopArt[] = {
    "    llllmmmmmhhhhLLLLLMMMMHHHHHbbbbBBBBBBBBBBbbbbHHHHHMMMMLLLLLhhhhmmmmmllll    ",
    " CCGCCGCC                                                              CCGCCGCC ",
    " CGCCGCCG        ######   ####   #####   ##  ##  ######  ##  ##        GCCGCCGC ",
    " GCCGCCGC         m##mmm ##mm##  ##mm##  ##m ##m ##mmmmm  ####mm       CGCCGCCG ",
    " CCGCCGCC          ##m   ##m ##m #####mm ##m ##m ####      ##mm        CCGCCGCC ",
    " CGCCGCCG          ##m   ##m ##m ##m##m   ####mm ##mmm    ####         GCCGCCGC ",
    " GCCGCCGC          ##m    ####mm ##m ##    ##mm  ######  ##mm##        CGCCGCCG ",
    " CCGCCGCC           mm     mmmm   mm  mm    mm    mmmmmm  mm  mm       CCGCCGCC ",
    "     lllllmUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUmlllll     ",
};

// Rows 19 to 25: shading beside the button box and a wave below it. Columns
// 26 to 56 of rows 19 and 20 stay blank for the box.
constexpr std::string_view kBottomArt[] = {
    "        lllmmmhhhLLLMMMHH                               HHMMMLLLhhhmmmlll       ",
    "dddddddddddddddddddddddd                                 ddddddddddddddddddddddd",
    "u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u u ",
    "                        bbbbbbbbbbbbb                           bbbbbbbbbbbbb   ",
    "bbbb             bbbbbbbMMMMMMMMMMMMMbbbbbbb             bbbbbbbMMMMMMMMMMMMMbbb",
    "MMMMbbbbbbbbbbbbbMMMMMMMLLLLLLLLLLLLLMMMMMMMbbbbbbbbbbbbbMMMMMMMLLLLLLLLLLLLLMMM",
    "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
};
constexpr int kBottomArtRow = 19;

constexpr bool FullRows(const auto& picture) {
  for (std::string_view row : picture) {
    if (row.size() != 80) return false;
  }
  return true;
}
static_assert(FullRows(kTopArt) && FullRows(kBottomArt));

constexpr std::string_view kCredit = "torvex crew";
constexpr uint8_t kCreditColours[] = {8, 7, 15};

// Code page 437 frame pieces.
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kLine = 0xC4, kBar = 0xB3, kTee = 0xC2, kCross = 0xC5, kDot = 0xFA;
constexpr uint8_t kArrowUp = 0x18, kArrowDown = 0x19;

constexpr void Put(Page& page, int column, int row, uint8_t character, uint8_t attribute) {
  const int at = (row - 1) * 160 + (column - 1) * 2;
  page[at] = character;
  page[at + 1] = attribute;
}

constexpr void PutText(Page& page, int column, int row, std::string_view text, uint8_t attribute) {
  for (char c : text) Put(page, column++, row, static_cast<uint8_t>(c), attribute);
}

constexpr void Repeat(Page& page, int from, int to, int row, uint8_t character) {
  for (int column = from; column <= to; ++column) Put(page, column, row, character, kFrameColour);
}

constexpr void PutArt(Page& page, int firstRow, std::string_view picture) {
  for (int column = 1; column <= 80; ++column) {
    const char symbol = picture.empty() ? ' ' : picture[column - 1];
    for (const Ink& ink : kInks) {
      if (ink.symbol == symbol) Put(page, column, firstRow, ink.character, ink.attribute);
    }
  }
}

// A horizontal frame line from column `from` to `to` with its two end pieces.
constexpr void Rule(Page& page, int from, int to, int row, uint8_t left, uint8_t right) {
  Put(page, from, row, left, kFrameColour);
  Repeat(page, from + 1, to - 1, row, kLine);
  Put(page, to, row, right, kFrameColour);
}

constexpr Page BuildSetupScreenPage() {
  Page page{};
  // Every cell not drawn below is a blank on black.
  for (int row = 1; row <= 25; ++row) PutArt(page, row, "");
  for (int i = 0; i < 9; ++i) PutArt(page, 1 + i, kTopArt[i]);
  for (int i = 0; i < 7; ++i) PutArt(page, kBottomArtRow + i, kBottomArt[i]);

  // Row 10: top border with the title.
  Rule(page, 1, 80, 10, kTopLeft, kTopRight);
  Repeat(page, 31, 33, 10, kDot);
  Repeat(page, 48, 50, 10, kDot);
  PutText(page, 38, 10, "SETUP!", kTitleColour);

  // Rows 11 to 17: option rows between separators; number fields on the right.
  for (int row = 11; row <= 17; ++row) {
    Put(page, 1, row, kBar, kFrameColour);
    Put(page, 80, row, kBar, kFrameColour);
  }
  Repeat(page, 2, 79, 12, kLine);
  Repeat(page, 2, 79, 14, kLine);
  Put(page, 56, 14, kTee, kFrameColour);
  Repeat(page, 2, 55, 16, kLine);
  for (int row = 15; row <= 17; ++row) Put(page, 56, row, kBar, kFrameColour);

  constexpr std::string_view kLabels[] = {"Sounddevice:", "Port       :", "Irq        :", "DMA        :"};
  for (int field = 1; field <= kOptionFields; ++field) {
    const int row = 9 + 2 * field;
    PutText(page, 3, row, kLabels[field - 1], kLabelColour);
    for (int option = 1; option <= OptionCount(field); ++option) {
      PutText(page, OptionColumn(field, option), row, OptionText(field, option), kNormalColour);
    }
  }
  PutText(page, 58, 11, "Frequency:", kLabelColour);
  PutText(page, 70, 11, "22000", kNormalColour);
  PutText(page, 58, 13, "Volume   :", kLabelColour);
  PutText(page, 70, 13, "255", kNormalColour);
  for (int row : {11, 13}) {
    Put(page, 77, row, kArrowUp, kNormalColour);
    Put(page, 78, row, kArrowDown, kNormalColour);
  }
  for (int row = 15; row <= 17; ++row) {
    PutText(page, 59 + 5 * (row - 15), row, kCredit, kCreditColours[row - 15]);
  }

  // Row 18: bottom border joining the button box.
  Rule(page, 1, 80, 18, kBottomLeft, kBottomRight);
  Put(page, 26, 18, kTee, kFrameColour);
  Put(page, 56, 18, kCross, kFrameColour);
  Repeat(page, 37, 39, 18, kDot);
  Repeat(page, 42, 44, 18, kDot);

  // Rows 19 and 20: the button box.
  Put(page, 26, 19, kBar, kFrameColour);
  Put(page, 56, 19, kBar, kFrameColour);
  PutText(page, 27, 19, " Continue ", kNormalColour);
  PutText(page, 38, 19, " Change ", kNormalColour);
  PutText(page, 47, 19, " Cancel ", kNormalColour);
  Rule(page, 26, 56, 20, kBottomLeft, kBottomRight);
  Repeat(page, 39, 42, 20, kDot);
  return page;
}

}  // namespace

constexpr Page SetupScreenPage = BuildSetupScreenPage();

}  // namespace setup
