// SPDX-License-Identifier: MIT
#include "authoring/page_markup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "machine/vga.h"

namespace tools {

namespace {

// The page is 80 columns by 25 rows; PutCells clips at kColumns, and LayOutPage reports text past
// either limit.
constexpr int kColumns = 80;
constexpr int kRows = 25;

// The position in this list is the colour's 4-bit index in an attribute byte, so ColourIndex can
// return the offset of a match directly.
constexpr std::array<std::string_view, 16> kColourNames{
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "grey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

// Accepts the spellings grey/gray and darkgrey/darkgray before searching the table, and returns -1
// for any other unknown name. The caller lowercases the name first.
int ColourIndex(std::string_view name) {
  if (name == "gray" || name == "lightgrey" || name == "lightgray") {
    return 7;
  }
  if (name == "darkgray") {
    return 8;
  }
  auto it = std::find(kColourNames.begin(), kColourNames.end(), name);
  return it == kColourNames.end() ? -1 : static_cast<int>(it - kColourNames.begin());
}

// Returns -1 for a character that is not a hex digit, so callers can test both digits of a "#XY"
// mark with >= 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each byte is passed to tolower as unsigned char, because a negative char value (a UTF-8 byte)
// would be outside tolower's defined range.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Joins the names in index order with ", " for use in error messages.
std::string ColourList() {
  std::string list;
  for (std::string_view name : kColourNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// Applies the mark between the braces to attribute; an error's message, or "".
std::string ApplyMark(std::string_view mark, uint8_t& attribute, uint8_t defaultAttribute) {
  // The mark is lowercased and split on whitespace, so "{ White  ON red }" reads the same as
  // "{white on red}".
  std::istringstream words{Lower(mark)};
  std::vector<std::string> w;
  for (std::string word; words >> word;) {
    w.push_back(word);
  }
  // An empty mark "{}" restores the caller's default attribute instead of leaving the current one
  // unchanged.
  if (w.empty()) {
    attribute = defaultAttribute;
    return "";
  }
  // "{#1E}" sets the whole byte: 1*16 + 14 = 0x1E, so the high digit is the background and the low
  // digit is the foreground.
  if (w.size() == 1 && w[0].size() == 3 && w[0][0] == '#' && HexDigit(w[0][1]) >= 0 && HexDigit(w[0][2]) >= 0) {
    attribute = static_cast<uint8_t>(HexDigit(w[0][1]) * 16 + HexDigit(w[0][2]));
    return "";
  }
  // "{page}" is accepted only as a whole line in an article (see IsPageMark); anywhere else it
  // reaches this line and becomes an error.
  if (w.size() == 1 && w[0] == "page") {
    return "{page} stands on a line of its own in an article; a title or end page is a single page";
  }
  size_t i = 0;
  int fg = -1, bg = -1;
  if (w[i] != "on") {
    fg = ColourIndex(w[i]);
    if (fg < 0) {
      return "unknown colour \"" + w[i] + "\" in {" + std::string(mark) + "}; the colours are " + ColourList();
    }
    ++i;
  }
  if (i < w.size()) {
    // After an optional foreground, only "on" followed by exactly one colour may remain, so
    // "{white red}" and "{on}" both land here.
    if (w[i] != "on" || i + 2 != w.size()) {
      return "cannot read colour mark {" + std::string(mark) +
             "}: write {yellow}, {on blue}, {white on red}, {#1E} or {}";
    }
    bg = ColourIndex(w[i + 1]);
    if (bg < 0) {
      return "unknown colour \"" + w[i + 1] + "\" in {" + std::string(mark) + "}; the colours are " + ColourList();
    }
  }
  // Each half is replaced separately, so "{on blue}" keeps the current foreground. In the example
  // above, any attribute becomes 0x0F, then (0x0F | 4<<4) = 0x4F.
  if (fg >= 0) attribute = static_cast<uint8_t>((attribute & 0xF0) | fg);
  if (bg >= 0) attribute = static_cast<uint8_t>((attribute & 0x0F) | bg << 4);
  return "";
}

// The length of the well-formed UTF-8 sequence at pos, its code point in cp;
// 0 where the bytes there are not UTF-8 (a stray or missing continuation
// byte, an overlong form, a surrogate, a code point beyond U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t pos, char32_t& cp) {
  // The number of leading 1 bits in the lead byte gives the length. The payload bits are kept in
  // cp, and the smallest code point that truly needs that length is kept in minimum.
  const auto lead = static_cast<unsigned char>(s[pos]);
  size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F, length = 2, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F, length = 3, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07, length = 4, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is treated as invalid rather than read past the
  // end.
  if (pos + length > s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds 6 bits. For example, C3 A9 gives (0x03<<6)|0x29 = 0xE9, which is
    // at least 0x80 and so is accepted.
    cp = cp << 6 | (next & 0x3F);
  }
  // The minimum check rejects overlong forms. For example, C0 80 decodes to 0, which is below
  // 0x80, so it returns 0.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

std::string Describe(std::string_view sequence, char32_t cp) {
  char code[16];
  // The code point is printed as at least four hex digits, e.g. " (U+00E9)", after the quoted
  // sequence.
  std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(cp));
  return "\"" + std::string(sequence) + "\"" + code;
}

// Characters a word processor puts in for plain ones, and their plain forms.
// (The no-break space has a code page 437 form of its own, FFh, which keeps
// words together as it should.)
struct Typographic {
  char32_t unicode;
  const char* plain;
};
constexpr Typographic kTypographic[] = {
    {0x2013, "-"}, {0x2014, "-"},  {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x2026, "..."},
};

// A linear search is enough for a table this short. Code points not in the table return nullptr
// and go on to the code page conversion.
const char* PlainForm(char32_t cp) {
  for (const Typographic& t : kTypographic) {
    if (t.unicode == cp) return t.plain;
  }
  return nullptr;
}

// Reports a problem of a line at a column counted from the line's first character.
using LineProblem = std::function<void(size_t column, const std::string& what)>;

// Counts the typographic characters written in plain forms, for one note a file.
struct Replacements {
  // count counts every replacement; line and column are set only when count goes from 0 to 1.
  size_t count = 0;
  size_t line = 0, column = 0;  // of the first
};

// Converts one line of marked-up UTF-8 (see ParseMarkupLine); a problem is
// reported, the line goes on, and the bad character becomes a "?".
CellLine ParseLine(std::string_view utf8, uint8_t& attribute, uint8_t defaultAttribute, const LineProblem& problem,
                   Replacements* replaced, size_t line, size_t firstColumn) {
  CellLine cells;
  size_t pos = 0;
  // Columns count characters, not bytes, starting at firstColumn, so problems point into the
  // source line even when a prefix such as "## " was cut off.
  size_t column = firstColumn;
  while (pos < utf8.size()) {
    char c = utf8[pos];
    if (c == '{') {
      // "{{" is an escaped literal brace. It is checked before looking for a closing "}", so "{{"
      // never opens a mark.
      if (pos + 1 < utf8.size() && utf8[pos + 1] == '{') {
        cells.push_back({'{', attribute});
        pos += 2;
        column += 2;
        continue;
      }
      size_t close = utf8.find('}', pos);
      if (close == std::string_view::npos) {
        problem(column, "a colour mark \"{\" is not closed with \"}\" (write {{ for a brace)");
        // An unclosed brace ends the line: the rest is dropped after the single problem, rather
        // than being read as text.
        break;
      }
      std::string_view mark = utf8.substr(pos + 1, close - pos - 1);
      std::string error = ApplyMark(mark, attribute, defaultAttribute);
      if (!error.empty()) problem(column, error);
      // Counts only bytes that are not UTF-8 continuation bytes (not 10xxxxxx), so the column
      // advances by one character for each character inside the mark.
      for (size_t i = pos; i <= close; ++i) column += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
      pos = close + 1;
      continue;
    }
    if (c == '\t') {
      // Pads with spaces to the next multiple of 8 cells, using at least one. With 3 cells it adds
      // 5; with 8 cells it adds a full 8. Cells, not source columns, decide the stop.
      do cells.push_back({' ', attribute});
      while (cells.size() % 8 != 0);
      ++pos;
      ++column;
      continue;
    }
    char32_t cp = 0;
    size_t length = DecodeUtf8(utf8, pos, cp);
    if (length == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
      problem(column, std::string("the text is not valid UTF-8 (byte ") + byte + " hex)");
      // An invalid byte is skipped on its own and shown as "?", so decoding starts again at the
      // next byte.
      cells.push_back({'?', attribute});
      ++pos;
      ++column;
      continue;
    }
    std::string_view sequence = utf8.substr(pos, length);
    std::string cp437;
    if (cp < 0x20 || cp == 0x7F) {
      problem(column, "control character " + Describe(sequence, cp) + " in the text");
      cp437 = "?";
    } else if (const char* plain = PlainForm(cp)) {
      cp437 = plain;
      // Replacements are counted only when a tracker is given. The post-increment makes only the
      // first replacement record its place.
      if (replaced && replaced->count++ == 0) {
        replaced->line = line;
        replaced->column = column;
      }
    } else if (!machine::Utf8ToCp437(sequence, cp437) || cp437.size() != 1) {
      problem(column, "character " + Describe(sequence, cp) + " has no code page 437 form");
      cp437 = "?";
    }
    // Plain forms such as "..." can be longer than one byte, so one source character may fill
    // several cells but still advance column by one.
    for (char out : cp437) cells.push_back({static_cast<uint8_t>(out), attribute});
    pos += length;
    ++column;
  }
  return cells;
}

// One source file being read: its problems go to diagnostics with their places.
class SourceFile {
 public:
  // diagnostics is held by reference and must outlive the SourceFile. source is copied and used as
  // the name in every message.
  SourceFile(const std::string& source, Diagnostics& diagnostics) : source_(source), diagnostics_(diagnostics) {}

  // False (and an error naming the first bad byte's place) for text that is not UTF-8.
  bool CheckUtf8(std::string_view text) {
    // Line and column are counted in characters from 1. Only the first bad byte is reported,
    // because the whole file is rejected after it.
    size_t line = 1, column = 1;
    for (size_t pos = 0; pos < text.size();) {
      char32_t cp = 0;
      size_t length = DecodeUtf8(text, pos, cp);
      if (length == 0) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(text[pos]));
        diagnostics_.Error(source_, line, column,
                           std::string("the file is not UTF-8: byte ") + byte +
                               " hex here is no UTF-8 character (save the file as UTF-8)");
        return false;
      }
      if (cp == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
      pos += length;
    }
    return true;
  }

  CellLine Parse(std::string_view text, size_t line, size_t firstColumn, uint8_t& attribute, uint8_t defaultAttribute) {
    // Every problem found in the line is sent to diagnostics with this line number. Typographic
    // replacements from every line build up in replaced_ for Finish.
    return ParseLine(
        text, attribute, defaultAttribute,
        [&](size_t column, const std::string& what) { diagnostics_.Error(source_, line, column, what); },
        &replaced_, line, firstColumn);
  }
  void Error(size_t line, size_t column, const std::string& what) { diagnostics_.Error(source_, line, column, what); }
  void Note(size_t line, size_t column, const std::string& what) { diagnostics_.Note(source_, line, column, what); }

  // The one note of the file about its typographic characters.
  void Finish() {
    // Call Finish once, after every line has been parsed. It adds nothing when no character was
    // replaced.
    if (replaced_.count == 0) return;
    Note(replaced_.line, replaced_.column,
         std::to_string(replaced_.count) +
             (replaced_.count == 1 ? " typographic character" : " typographic characters") +
             " (curly quotes, dashes, ellipsis) written in the plain forms ' \" - and ..., the first "
             "here");
  }

 private:
  // This is the name put before each message.
  std::string source_;
  Diagnostics& diagnostics_;
  Replacements replaced_;
};

// A final line with no newline after it is kept, but a trailing newline adds no empty line: "a\n"
// gives ["a"], "\n\n" gives two empty lines, and "" gives none. A "\r" before the newline is
// removed.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void PutCells(content::TextPage& page, int column, int row, const CellLine& cells) {
  // Cells past column 79 are dropped silently. Callers report too-wide lines themselves.
  for (size_t i = 0; i < cells.size() && column + static_cast<int>(i) < kColumns; ++i) {
    // Each cell takes two bytes in the page: the character, then its attribute.
    size_t at = static_cast<size_t>(row) * content::kTextRowBytes + (column + i) * 2;
    page[at] = cells[i].ch;
    page[at + 1] = cells[i].attribute;
  }
}

// Fills every cell with a space in the given attribute, so unwritten cells show that background.
content::TextPage BlankPage(uint8_t attribute) {
  content::TextPage page;
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = ' ';
    page[i + 1] = attribute;
  }
  return page;
}

// Takes bytes that are already code page 437, with no markup or UTF-8 decoding.
CellLine Plain(std::string_view cp437, uint8_t attribute) {
  CellLine cells;
  for (char c : cp437) cells.push_back({static_cast<uint8_t>(c), attribute});
  return cells;
}

// One laid-out body row: its cells, whether it is blank (blank rows are
// dropped at the top of a page), the source line it comes from, and the
// paragraph it was wrapped from (0 for none), within which a page may break.
struct BodyRow {
  CellLine cells;
  // This has no default. Every push in LayOutArticle sets it, and blank rows are pushed as {{},
  // true}, so line and paragraph stay 0.
  bool blank;
  size_t line = 0;
  size_t paragraph = 0;
};

// Word-wraps a paragraph's cells to width; follow-on rows are indented by hang.
void Wrap(const CellLine& text, int width, int hang, size_t line, size_t paragraph, std::vector<BodyRow>& rows) {
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    // Follow-on rows lose hang columns to the indent. Example: width 10 and "hello world again"
    // give end 10 (inside "world"), so the scan back stops at the space at 5 and the row is
    // "hello".
    const int room = width - (first ? 0 : hang);
    size_t end = pos + static_cast<size_t>(room);
    if (end >= text.size()) {
      end = text.size();
    } else {
      size_t space = end;
      while (space > pos && text[space].ch != ' ') --space;
      if (space > pos) end = space;  // else a word longer than the row is cut
    }
    // The hang indent uses spaces in the body attribute, whatever colour the paragraph is in.
    CellLine row(first ? 0 : static_cast<size_t>(hang), Cell{' ', kBodyAttribute});
    row.insert(row.end(), text.begin() + static_cast<long>(pos), text.begin() + static_cast<long>(end));
    while (!row.empty() && row.back().ch == ' ') row.pop_back();
    rows.push_back({row, false, line, paragraph});
    pos = end;
    while (pos < text.size() && text[pos].ch == ' ') ++pos;
    first = false;
  }
}

bool IsPageMark(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  // The line is trimmed of spaces and tabs at both ends. Both "@page" and "{page}" count as a
  // forced break.
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  return line == "@page" || line == "{page}";
}

content::TextPage LayOutPage(std::string_view utf8, uint8_t defaultAttribute, SourceFile& file) {
  content::TextPage page = BlankPage(defaultAttribute);
  std::vector<std::string_view> lines = SplitLines(utf8);
  uint8_t attribute = defaultAttribute;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines past row 25 are still parsed, so colour marks and bad characters are still reported.
    // Lines that produce no cells are allowed there.
    CellLine cells = file.Parse(lines[i], i + 1, 1, attribute, defaultAttribute);
    if (i >= static_cast<size_t>(kRows)) {
      if (!cells.empty()) {
        // Only the first extra line with content is reported, and reading stops there.
        file.Error(i + 1, 1, "a page has 25 lines; this text goes on beyond them");
        break;
      }
      continue;
    }
    // The error is put at column 81, where the overflow starts. The row is still written, clipped
    // to 80 cells.
    if (cells.size() > static_cast<size_t>(kColumns)) {
      file.Error(i + 1, kColumns + 1,
                 "the line is " + std::to_string(cells.size()) + " columns wide; a page has 80");
    }
    PutCells(page, 0, static_cast<int>(i), cells);
  }
  return page;
}

std::vector<content::TextPage> LayOutArticle(const std::string& titleCp437, std::string_view bodyUtf8,
                                             SourceFile& file) {
  // Body rows first, with markers for forced page breaks.
  std::vector<BodyRow> rows;
  // A break holds the index of the first row of the new page. Trailing blank rows are removed
  // before the index is taken, so the index points just past the content.
  std::vector<size_t> breaks;  // row indices where a new page must start
  CellLine paragraph;
  size_t paragraphLine = 0, paragraphs = 0;
  int hang = 0;
  // A paragraph gets its number only when it is flushed, so all rows wrapped from it share that
  // number. Resetting hang stops a bullet's indent from reaching the next paragraph.
  auto flush = [&] {
    if (!paragraph.empty()) {
      Wrap(paragraph, kBodyWidth, hang, paragraphLine, ++paragraphs, rows);
      paragraph.clear();
    }
    hang = 0;
  };
  // This adds at most one blank row between blocks, and none at the top.
  auto gap = [&] {
    if (!rows.empty() && !rows.back().blank) rows.push_back({{}, true});
  };
  uint8_t attribute = kBodyAttribute;
  std::vector<std::string_view> lines = SplitLines(bodyUtf8);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const size_t number = i + 1;
    if (IsPageMark(line)) {
      flush();
      while (!rows.empty() && rows.back().blank) rows.pop_back();
      breaks.push_back(rows.size());
    } else if (line.find_first_not_of(" \t") == std::string_view::npos) {
      flush();
      gap();
    } else if (line.starts_with("## ")) {
      flush();
      gap();
      // The heading has its own attribute, so colour marks inside it do not change the body's
      // current colour. Its first character is source column 4, after "## ".
      uint8_t headingAttribute = kHeadingAttribute;
      Wrap(file.Parse(line.substr(3), number, 4, headingAttribute, kHeadingAttribute), kBodyWidth, 0, number,
           ++paragraphs, rows);
      // A blank row always follows a heading. A gap() before the next block then adds no second
      // one.
      rows.push_back({{}, true});
    } else if (line.front() == ' ' || line.front() == '\t') {
      flush();
      // Only the first space or tab is removed. The rest of the line is placed as it is, one row,
      // without wrapping.
      CellLine cells = file.Parse(line.substr(1), number, 2, attribute, kBodyAttribute);
      if (cells.size() > static_cast<size_t>(kBodyWidth)) {
        file.Error(number, kBodyWidth + 2,
                   "the line is " + std::to_string(cells.size()) + " columns wide; an article's lines hold " +
                       std::to_string(kBodyWidth) + " (lines that begin with a space are not wrapped)");
      }
      rows.push_back({cells, false, number, 0});
    } else if (line.starts_with("- ")) {
      flush();
      // The bullet takes two cells, so hang 2 lines up the wrapped rows under the text after it.
      paragraph = Plain("\x07 ", kBodyAttribute);
      paragraphLine = number;
      CellLine cells = file.Parse(line.substr(2), number, 3, attribute, kBodyAttribute);
      paragraph.insert(paragraph.end(), cells.begin(), cells.end());
      hang = 2;
    } else {
      if (paragraph.empty()) {
        paragraphLine = number;
      } else {
        // Lines of one paragraph are joined with a single space in the current attribute before
        // wrapping.
        paragraph.push_back({' ', attribute});
      }
      CellLine cells = file.Parse(line, number, 1, attribute, kBodyAttribute);
      paragraph.insert(paragraph.end(), cells.begin(), cells.end());
    }
  }
  flush();
  while (!rows.empty() && rows.back().blank) rows.pop_back();

  // Cut the rows into pages; a page never starts with a blank row. A full
  // page that ends inside a block of rows (other than within one wrapped
  // paragraph) is worth a note: box art or a table is then cut in two.
  std::vector<std::vector<CellLine>> bodies;
  // nextBreak walks breaks in order. Several breaks at the same row give one new page, not empty
  // pages.
  size_t nextBreak = 0;
  bool breakDue = false;  // a forced break waits for the first row that is not blank
  size_t blockLine = 0;   // where the block of the row before began
  for (size_t r = 0; r < rows.size(); ++r) {
    while (nextBreak < breaks.size() && breaks[nextBreak] <= r) {
      breakDue = true;
      ++nextBreak;
    }
    // full is true when the current page already holds kBodyRows rows.
    const bool full = !bodies.empty() && bodies.back().size() == static_cast<size_t>(kBodyRows);
    if (bodies.empty() || breakDue || full) {
      // A blank row that would start a page is dropped, both after a forced break and at the top
      // of a new page.
      if (rows[r].blank) continue;
      // A note is given only for an overflow break, not a forced one, and only where the row
      // before had content. A break between two rows of the same wrapped paragraph is allowed;
      // verbatim rows (paragraph 0) never count as one paragraph.
      if (full && !breakDue && r > 0 && !rows[r - 1].blank &&
          (rows[r].paragraph == 0 || rows[r].paragraph != rows[r - 1].paragraph)) {
        file.Note(rows[r].line, 0,
                  "page " + std::to_string(bodies.size() + 1) + " begins inside the block that starts at line " +
                      std::to_string(blockLine) + " (a page holds " + std::to_string(kBodyRows) +
                      " rows); a blank line ends a block, a {page} line starts a new page");
      }
      bodies.emplace_back();
      breakDue = false;
    }
    // blockLine is updated after the break check, so the note names where the block running over
    // the page boundary began.
    if (r == 0 || rows[r - 1].blank) blockLine = rows[r].line;
    bodies.back().push_back(rows[r].cells);
  }
  // An empty article still gives one page with its header and footer.
  if (bodies.empty()) bodies.emplace_back();

  std::vector<content::TextPage> pages;
  const size_t count = bodies.size();
  for (size_t p = 0; p < count; ++p) {
    content::TextPage page = BlankPage(kBodyAttribute);
    PutCells(page, 0, 0, Plain(std::string(kColumns, ' '), kHeaderAttribute));
    // The title keeps the header's background and sets its foreground to index 14 (yellow in
    // kColourNames).
    PutCells(page, 2, 0, Plain(titleCp437, static_cast<uint8_t>((kHeaderAttribute & 0xF0) | 0x0E)));
    std::string number = std::to_string(p + 1) + " / " + std::to_string(count);
    // The page number is right-aligned two columns from the edge: "3 / 12" has 6 characters and so
    // starts at column 72.
    PutCells(page, kColumns - 2 - static_cast<int>(number.size()), 0, Plain(number, kHeaderAttribute));
    for (size_t r = 0; r < bodies[p].size(); ++r) {
      PutCells(page, kBodyColumn, kBodyFirstRow + static_cast<int>(r), bodies[p][r]);
    }
    std::string footer;
    if (p + 1 < count) {
      footer = p == 0 ? "PgDn: next page" : "PgUp: previous page \xFA PgDn: next page";
    } else {
      footer = count == 1 ? "End of article" : "End of article \xFA PgUp: previous page";
    }
    // The footer is centred on the last row: "PgDn: next page" has 15 characters and so starts at
    // (80-15)/2 = 32.
    PutCells(page, (kColumns - static_cast<int>(footer.size())) / 2, kRows - 1, Plain(footer, kFooterAttribute));
    pages.push_back(page);
  }
  return pages;
}

}  // namespace

CellLine ParseMarkupLine(std::string_view utf8, uint8_t& attribute, uint8_t defaultAttribute) {
  std::string first;
  CellLine cells = ParseLine(
      utf8, attribute, defaultAttribute,
      [&](size_t column, const std::string& what) {
        if (first.empty()) first = "column " + std::to_string(column) + ": " + what;
      },
      nullptr, 0, 1);
  // The remaining problems are discarded. The exception names the first one by column.
  if (!first.empty()) throw std::invalid_argument(first);
  return cells;
}

content::TextPage MarkupPage(std::string_view utf8, uint8_t defaultAttribute, const std::string& source,
                             Diagnostics& diagnostics) {
  SourceFile file(source, diagnostics);
  // The whole file is checked before layout, so a bad file gives one error and a blank page
  // instead of one error per line.
  if (!file.CheckUtf8(utf8)) return BlankPage(defaultAttribute);
  content::TextPage page = LayOutPage(utf8, defaultAttribute, file);
  // The typographic note comes after every layout error of the file.
  file.Finish();
  return page;
}

content::TextPage MarkupPage(std::string_view utf8, uint8_t defaultAttribute, const std::string& source) {
  Diagnostics diagnostics;
  content::TextPage page = MarkupPage(utf8, defaultAttribute, source, diagnostics);
  // The collected diagnostics are handed to ThrowIfErrors before the page is returned.
  diagnostics.ThrowIfErrors();
  return page;
}

std::vector<content::TextPage> ArticlePages(const std::string& titleCp437, std::string_view bodyUtf8,
                                            const std::string& source, Diagnostics& diagnostics) {
  SourceFile file(source, diagnostics);
  // A body that is not UTF-8 gives a single blank page, without the header and footer.
  if (!file.CheckUtf8(bodyUtf8)) return {BlankPage(kBodyAttribute)};
  std::vector<content::TextPage> pages = LayOutArticle(titleCp437, bodyUtf8, file);
  file.Finish();
  return pages;
}

std::vector<content::TextPage> ArticlePages(const std::string& titleCp437, std::string_view bodyUtf8,
                                            const std::string& source) {
  Diagnostics diagnostics;
  std::vector<content::TextPage> pages = ArticlePages(titleCp437, bodyUtf8, source, diagnostics);
  diagnostics.ThrowIfErrors();
  return pages;
}

// replaced is only increased, never reset, so a caller can add up counts over several texts.
std::string PlainTypography(std::string_view utf8, size_t& replaced) {
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    size_t length = DecodeUtf8(utf8, pos, cp);
    // An invalid byte is copied on its own and decoding goes on, so text that is not UTF-8 passes
    // through unchanged.
    if (length == 0) length = 1;
    const char* plain = length > 1 ? PlainForm(cp) : nullptr;
    if (plain) {
      out += plain;
      ++replaced;
    } else {
      out += utf8.substr(pos, length);
    }
    pos += length;
  }
  return out;
}

// This returns true for empty text.
bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    size_t length = DecodeUtf8(text, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace tools
