// SPDX-License-Identifier: MIT
#include "export/text_forms.h"

#include <algorithm>
#include <array>

#include "machine/vga.h"

namespace tools {

namespace {

// A page is 25 rows of 80 cells, two bytes a cell, so a row takes 160 bytes and the page 4000.
constexpr int kRows = 25, kColumns = 80;
constexpr char kEndOfFile = 0x1A;

// The character byte comes first, then its attribute, row after row: row 2, column 3 is byte 2*160
// + 3*2 = 326, and its attribute is byte 327.
uint8_t Character(const content::TextPage& page, int row, int column) { return page[row * 160 + column * 2]; }
uint8_t Attribute(const content::TextPage& page, int row, int column) { return page[row * 160 + column * 2 + 1]; }

bool IsBlank(uint8_t c) { return c == 0 || c == ' '; }

// SGR numbers for the VGA's colours 0..7 (the VGA puts blue first, ANSI red).
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

// Each sequence starts with 0, so it sets the whole state and never builds on the one before. For
// attribute 0x1E, bit 3 gives ";1", foreground 6 gives ";33" and background 1 gives ";44":
// "\x1b[0;1;33;44m".
std::string Sgr(uint8_t attribute) {
  std::string s = "\x1b[0";
  if (attribute & 0x08) s += ";1";
  if (attribute & 0x80) s += ";5";
  s += ";3" + std::to_string(kAnsiColour[attribute & 7]);
  s += ";4" + std::to_string(kAnsiColour[(attribute >> 4) & 7]) + "m";
  return s;
}

bool IsTerminalControl(uint8_t c) {
  return c == 0x00 || c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1A || c == 0x1B;
}

// A cell that shows nothing on a black background and can be left out at a row's end.
bool IsEmptyCell(uint8_t c, uint8_t attribute) { return (IsBlank(c) || c == 0xFF) && (attribute & 0xF0) == 0; }

// Cuts text to width, then pads it to exactly width bytes, which keeps every SAUCE field at its
// fixed offset.
void PutField(std::string& out, std::string_view text, size_t width, char pad) {
  std::string field(text.substr(0, width));
  field.resize(width, pad);
  out += field;
}

// Writes the low byte first (little-endian), as ReadSauce's GetWord reads it back.
void PutWord(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetWord(std::string_view s, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return value;
}

// A field made only of pad bytes gives an empty string.
std::string Trimmed(std::string_view field, char pad) {
  const size_t end = field.find_last_not_of(pad);
  return std::string(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

std::string PageText(const content::TextPage& page) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    int end = kColumns;
    while (end > 0 && IsBlank(Character(page, row, end - 1))) --end;
    std::string line;
    for (int column = 0; column < end; ++column) line += static_cast<char>(Character(page, row, column));
    out += machine::Cp437ToUtf8(line) + "\n";
  }
  return out;
}

std::string PageAnsi(const content::TextPage& page, const SauceRecord& about) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    int end = kColumns;
    while (end > 0 && IsEmptyCell(Character(page, row, end - 1), Attribute(page, row, end - 1))) --end;
    for (int column = 0; column < end; ++column) {
      const uint8_t attribute = Attribute(page, row, column);
      // Colours are written only when the attribute changes within the row; each row's first cell
      // always sets them again.
      if (column == 0 || attribute != Attribute(page, row, column - 1)) out += Sgr(attribute);
      const uint8_t c = Character(page, row, column);
      out += IsTerminalControl(c) ? ' ' : static_cast<char>(c);
    }
    // The reset keeps a short row's colour off the CR LF and the rest of the line. A full row gets
    // no CR LF because the terminal wraps after column 80, and the last row gets none either.
    if (end < kColumns || row == kRows - 1) out += "\x1b[0m";
    if (end < kColumns && row < kRows - 1) out += "\r\n";
  }
  SauceRecord sauce = about;
  // The size counts only the art, without the EOF mark and the record that follow.
  sauce.fileSize = static_cast<uint32_t>(out.size());
  sauce.dataType = kSauceCharacter;
  sauce.fileType = kSauceAnsi;
  sauce.tinfo1 = kColumns;
  sauce.tinfo2 = kRows;
  sauce.flags = kSauceNinePixels;
  sauce.font = "IBM VGA";
  out += kEndOfFile;
  out += EncodeSauce(sauce);
  return out;
}

std::string PageBin(const content::TextPage& page, const SauceRecord& about) {
  std::string out(page.begin(), page.end());
  SauceRecord sauce = about;
  sauce.fileSize = content::kTextPageBytes;
  sauce.dataType = kSauceBinaryText;
  // 80 columns give a file type of 40. tinfo1 and tinfo2 stay as about gives them.
  sauce.fileType = kColumns / 2;
  sauce.flags = kSauceNinePixels;
  sauce.font = "IBM VGA";
  out += kEndOfFile;
  out += EncodeSauce(sauce);
  return out;
}

std::string EncodeSauce(const SauceRecord& record) {
  // At most 255 comment lines are written, so the count byte always matches the block.
  const size_t comments = std::min(record.comments.size(), kSauceMaxComments);
  std::string out;
  if (comments > 0) {
    out += "COMNT";
    for (size_t i = 0; i < comments; ++i) PutField(out, record.comments[i], kSauceCommentWidth, ' ');
  }
  // The record's layout is 7-byte ID, title 35, author 20, group 20, date 8, size 4, types at
  // bytes 94 and 95, four 2-byte tinfo words, the comment count at 104, the flags at 105, and a
  // 22-byte font: 128 bytes in all.
  out += "SAUCE00";
  PutField(out, record.title, kSauceTitleWidth, ' ');
  PutField(out, record.author, kSauceAuthorWidth, ' ');
  PutField(out, record.group, kSauceGroupWidth, ' ');
  PutField(out, record.date, 8, ' ');
  PutWord(out, record.fileSize, 4);
  out += static_cast<char>(record.dataType);
  out += static_cast<char>(record.fileType);
  PutWord(out, record.tinfo1, 2);
  PutWord(out, record.tinfo2, 2);
  PutWord(out, 0, 2);  // tinfo3
  PutWord(out, 0, 2);  // tinfo4
  out += static_cast<char>(comments);
  out += static_cast<char>(record.flags);
  PutField(out, record.font, 22, '\0');
  return out;
}

std::optional<SauceRecord> ReadSauce(std::string_view file) {
  // Only the last 128 bytes are checked, at the offsets EncodeSauce writes. The date is kept
  // untrimmed, and tinfo3 and tinfo4 are not read.
  if (file.size() < kSauceBytes) return std::nullopt;
  const std::string_view s = file.substr(file.size() - kSauceBytes);
  if (s.substr(0, 7) != "SAUCE00") return std::nullopt;
  SauceRecord record;
  record.title = Trimmed(s.substr(7, kSauceTitleWidth), ' ');
  record.author = Trimmed(s.substr(42, kSauceAuthorWidth), ' ');
  record.group = Trimmed(s.substr(62, kSauceGroupWidth), ' ');
  record.date = std::string(s.substr(82, 8));
  record.fileSize = GetWord(s, 90, 4);
  record.dataType = static_cast<uint8_t>(s[94]);
  record.fileType = static_cast<uint8_t>(s[95]);
  record.tinfo1 = static_cast<uint16_t>(GetWord(s, 96, 2));
  record.tinfo2 = static_cast<uint16_t>(GetWord(s, 98, 2));
  record.flags = static_cast<uint8_t>(s[105]);
  record.font = Trimmed(s.substr(106, 22), '\0');
  // The comment block, when the record counts one and it is there.
  const size_t lines = static_cast<uint8_t>(s[104]);
  // For two lines the block is 5 + 2*64 = 133 bytes right before the record. When COMNT is not
  // found there, the record is still returned, with no comments.
  const size_t block = 5 + lines * kSauceCommentWidth;
  if (lines > 0 && file.size() >= kSauceBytes + block &&
      file.substr(file.size() - kSauceBytes - block, 5) == "COMNT") {
    const std::string_view text = file.substr(file.size() - kSauceBytes - block + 5, lines * kSauceCommentWidth);
    for (size_t i = 0; i < lines; ++i) record.comments.push_back(Trimmed(text.substr(i * kSauceCommentWidth, kSauceCommentWidth), ' '));
  }
  return record;
}

}  // namespace tools
