// SPDX-License-Identifier: MIT
#include "formats/ansi_reader.h"

#include <algorithm>
#include <vector>

namespace tools {

namespace {

constexpr int kColumns = 80, kRows = 25;
// Rows counted below the page stop here, so that no count overflows.
constexpr int kFarRow = 1 << 20;
constexpr size_t kSauceBytes = 128;

// ANSI colour numbers (red = 1, green = 2, blue = 4) to the PC's (blue = 1, red = 4).
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The art without its SAUCE record, comment block and end-of-file mark;
// complains of a SAUCE width above 80 columns.
std::string_view WithoutSauce(std::string_view bytes, const std::string& source, Diagnostics& diagnostics) {
  // The width is tinfo1 (bytes 96 and 97) and is checked only for character art (data type 1). The
  // comment block is removed only when COMNT sits exactly where the count puts it.
  if (bytes.size() >= kSauceBytes && bytes.substr(bytes.size() - kSauceBytes, 7) == "SAUCE00") {
    const std::string_view sauce = bytes.substr(bytes.size() - kSauceBytes);
    const auto dataType = static_cast<uint8_t>(sauce[94]);
    const int width = static_cast<uint8_t>(sauce[96]) | static_cast<uint8_t>(sauce[97]) << 8;
    if (dataType == 1 && width > kColumns) {
      diagnostics.Error(source, 0, 0,
                        "the SAUCE record says the art is " + std::to_string(width) + " columns wide; a page has 80");
    }
    const size_t comments = static_cast<uint8_t>(sauce[104]);
    size_t end = bytes.size() - kSauceBytes;
    const size_t block = 5 + 64 * comments;
    if (comments > 0 && end >= block && bytes.substr(end - block, 5) == "COMNT") end -= block;
    bytes = bytes.substr(0, end);
  }
  // The first EOF byte ends the art, whether or not a SAUCE record was found.
  const size_t eof = bytes.find('\x1A');
  return eof == std::string_view::npos ? bytes : bytes.substr(0, eof);
}

}  // namespace

content::TextPage ReadAnsiPage(std::string_view bytes, const std::string& source, Diagnostics& diagnostics) {
  content::TextPage page;
  auto clear = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; i += 2) {
      page[i] = ' ';
      page[i + 1] = 0x07;
    }
  };
  // The page starts as blanks in light grey on black, the state that SGR 0 restores.
  clear(0, page.size());
  const std::string_view art = WithoutSauce(bytes, source, diagnostics);
  int row = 0, column = 0, savedRow = 0, savedColumn = 0;
  uint8_t foreground = 7, background = 0;
  bool bold = false, blink = false;
  size_t line = 1, lineStart = 0;
  bool overflowed = false;
  // Columns in messages count from 1 at the start of the file's current line.
  auto error = [&](size_t at, const std::string& what) { diagnostics.Error(source, line, at - lineStart + 1, what); };
  for (size_t at = 0; at < art.size(); ++at) {
    const auto c = static_cast<uint8_t>(art[at]);
    if (c == '\n') {
      row = std::min(kFarRow, row + 1);
      column = 0;
      ++line;
      lineStart = at + 1;
      continue;
    }
    if (c == '\r') {
      column = 0;
      continue;
    }
    // The parameters are digits, ';' and '?'; the first other byte ends the sequence. A sequence
    // that is cut off ends the reading, and the page keeps what was drawn so far.
    if (c == 0x1B && at + 1 < art.size() && art[at + 1] == '[') {
      size_t end = at + 2;
      while (end < art.size() && (std::isdigit(static_cast<unsigned char>(art[end])) || art[end] == ';' || art[end] == '?')) {
        ++end;
      }
      if (end >= art.size()) {
        error(at, "an escape sequence is cut off at the end of the file");
        break;
      }
      std::vector<int> numbers;
      std::string_view list = art.substr(at + 2, end - at - 2);
      // The loop also runs at from == size, so an empty list gives one parameter, -1, and a
      // trailing ';' adds an empty one. "1;31" gives [1, 31]; a parameter with '?' gives -1.
      // Values stop at 9999.
      for (size_t from = 0; from <= list.size();) {
        size_t semicolon = std::min(list.find(';', from), list.size());
        std::string_view n = list.substr(from, semicolon - from);
        int value = n.empty() || n[0] == '?' ? -1 : 0;
        for (char digit : n) {
          if (value >= 0 && std::isdigit(static_cast<unsigned char>(digit))) value = std::min(9999, value * 10 + (digit - '0'));
        }
        numbers.push_back(value);
        from = semicolon + 1;
      }
      // A missing or zero parameter counts as 1.
      auto count = [&](size_t i) { return i < numbers.size() && numbers[i] > 0 ? numbers[i] : 1; };
      switch (art[end]) {
        case 'm':
          for (int n : numbers) {
            // 0 and empty parameters both reset, so "ESC[m" resets too. Bold is kept as the
            // bright-foreground bit.
            if (n <= 0) {
              foreground = 7, background = 0, bold = false, blink = false;
            } else if (n == 1) {
              bold = true;
            } else if (n == 5 || n == 6) {
              blink = true;
            } else if (n == 22) {
              bold = false;
            } else if (n == 25) {
              blink = false;
            } else if (n >= 30 && n <= 37) {
              foreground = kPcColour[n - 30];
            } else if (n == 39) {
              foreground = 7;
            } else if (n >= 40 && n <= 47) {
              background = kPcColour[n - 40];
            } else if (n == 49) {
              background = 0;
            }
          }
          break;
        case 'A': row = std::max(0, row - count(0)); break;
        case 'B': row = std::min(kFarRow, row + count(0)); break;
        case 'C': column = std::min(kColumns - 1, column + count(0)); break;
        case 'D': column = std::max(0, column - count(0)); break;
        case 'H':
        case 'f':
          // Positions count from 1: "ESC[5;10H" puts the cursor at row 4, column 9. Columns above
          // 80 stop at 79, and "ESC[H" goes to 0, 0.
          row = std::min(kFarRow, count(0) - 1);
          column = std::min(kColumns, count(1)) - 1;
          break;
        case 's': savedRow = row, savedColumn = column; break;
        case 'u': row = savedRow, column = savedColumn; break;
        case 'J':
          // numbers always holds at least one parameter. Only 2 clears the page; other J forms are
          // ignored.
          if (numbers[0] == 2) {
            clear(0, page.size());
            row = column = 0;
          }
          break;
        case 'K':
          // K clears from the cursor to the row's end, whatever its parameter, and only on rows of
          // the page.
          if (row < kRows) clear(static_cast<size_t>(row) * 160 + column * 2, static_cast<size_t>(row + 1) * 160);
          break;
        case 'h':
        case 'l':
          break;  // screen modes (such as the line wrap): the page is 80 columns as it is
        default:
          error(at, std::string("unknown escape sequence ESC[") + std::string(list) + art[end]);
      }
      at = end;
      continue;
    }
    // The wrap waits for the next character, so a row of exactly 80 characters followed by CR LF
    // leaves no empty row.
    if (column >= kColumns) {  // the line wraps as on an 80-column screen
      column = 0;
      row = std::min(kFarRow, row + 1);
    }
    if (row >= kRows) {
      // Characters below row 25 are dropped, with a single error for the whole file.
      if (!overflowed) error(at, "the art goes on below row 25; a page has 25 rows");
      overflowed = true;
      continue;
    }
    const size_t cell = static_cast<size_t>(row) * 160 + column * 2;
    page[cell] = c;
    // Blink is bit 7, the background bits 4-6, bold bit 3 and the foreground bits 0-2. Bold red on
    // blue gives 0x10 | 0x08 | 0x04 = 0x1C.
    page[cell + 1] = static_cast<uint8_t>((blink ? 0x80 : 0) | background << 4 | (bold ? 8 : 0) | foreground);
    ++column;
  }
  return page;
}

}  // namespace tools
