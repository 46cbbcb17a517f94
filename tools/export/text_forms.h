// SPDX-License-Identifier: MIT
// A text page in the forms other programs read: UTF-8 text, ANSI with SGR
// colours, and the raw 4000 bytes with a SAUCE record (the description
// text-art viewers read from the end of a file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/issue_file.h"

namespace tools {

// The 25 rows as UTF-8 lines, code page 437 mapped to Unicode (character 0,
// a blank cell, to a space); blanks at the end of a row are left out.
std::string PageText(const content::TextPage& page);

// The page as an ANSI file in code page 437: SGR colours (bold for the
// bright foregrounds, blink for attribute bit 7), rows ended by CR LF unless
// they run to column 80, where the line wraps by itself. Bytes that terminals
// take as controls (NUL, BEL, BS, TAB, LF, CR, EOF, ESC) are written as blanks.
// Ends with the SAUCE record of an 80x25 ANSI picture; its title, author,
// group, date and comments are about's.
struct SauceRecord;
std::string PageAnsi(const content::TextPage& page, const SauceRecord& about);

// The 4000 bytes as they are, then an EOF mark and the SAUCE record of an
// 80-column binary text picture in the IBM VGA font, 9 pixels a character.
std::string PageBin(const content::TextPage& page, const SauceRecord& about);

// The widths of a SAUCE record's text fields, in code page 437 characters;
// longer text is cut.
constexpr size_t kSauceTitleWidth = 35, kSauceAuthorWidth = 20, kSauceGroupWidth = 20, kSauceCommentWidth = 64;
constexpr size_t kSauceMaxComments = 255;

// The fields of a SAUCE record that the pages use. Text is code page 437.
struct SauceRecord {
  std::string title;   // up to 35 characters
  std::string author;  // up to 20
  std::string group;   // up to 20
  std::string date;    // CCYYMMDD
  std::vector<std::string> comments;  // lines of up to 64 characters, in a block before the record
  uint32_t fileSize = 0;
  uint8_t dataType = 0;  // 1 character, 5 binary text
  uint8_t fileType = 0;  // for binary text: half the width in characters
  uint16_t tinfo1 = 0, tinfo2 = 0;
  uint8_t flags = 0;
  std::string font;  // e.g. "IBM VGA"
};
constexpr size_t kSauceBytes = 128;
constexpr uint8_t kSauceCharacter = 1, kSauceBinaryText = 5;
constexpr uint8_t kSauceAnsi = 1;
// Letter spacing: bits 1-2 of the flags, 2 for 9-pixel characters.
constexpr uint8_t kSauceNinePixels = 2 << 1;

// The comment block (when there are comments) and the 128-byte record.
std::string EncodeSauce(const SauceRecord& record);
// The record at the end of file, or nothing when there is none.
std::optional<SauceRecord> ReadSauce(std::string_view file);

}  // namespace tools
