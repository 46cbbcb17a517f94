// SPDX-License-Identifier: MIT
#include "authoring/page_markup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "machine/vga.h"

namespace tools {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

constexpr std::array<std::string_view, 16> kColourNames{
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "grey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Applies the mark between the braces to attribute.
void ApplyMark(std::string_view mark, uint8_t& attribute, uint8_t defaultAttribute) {
  std::istringstream words{Lower(mark)};
  std::vector<std::string> w;
  for (std::string word; words >> word;) {
    w.push_back(word);
  }
  if (w.empty()) {
    attribute = defaultAttribute;
    return;
  }
  if (w.size() == 1 && w[0].size() == 3 && w[0][0] == '#' && HexDigit(w[0][1]) >= 0 && HexDigit(w[0][2]) >= 0) {
    attribute = static_cast<uint8_t>(HexDigit(w[0][1]) * 16 + HexDigit(w[0][2]));
    return;
  }
  size_t i = 0;
  int fg = -1, bg = -1;
  if (w[i] != "on") {
    fg = ColourIndex(w[i]);
    if (fg < 0) {
      throw std::invalid_argument("unknown colour \"" + w[i] + "\" in {" + std::string(mark) + "}");
    }
    ++i;
  }
  if (i < w.size()) {
    if (w[i] != "on" || i + 2 != w.size() || (bg = ColourIndex(w[i + 1])) < 0) {
      throw std::invalid_argument("cannot read colour mark {" + std::string(mark) +
                                  "}: write {yellow}, {on blue}, {white on red}, {#1E} or {}");
    }
  }
  if (fg >= 0) attribute = static_cast<uint8_t>((attribute & 0xF0) | fg);
  if (bg >= 0) attribute = static_cast<uint8_t>((attribute & 0x0F) | bg << 4);
}

// Bytes of the UTF-8 sequence starting with lead; 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

std::string Describe(std::string_view sequence) {
  std::string out = "\"" + std::string(sequence) + "\"";
  char code[16];
  unsigned char lead = static_cast<unsigned char>(sequence[0]);
  uint32_t cp = sequence.size() == 1 ? lead : lead & (0x3F >> (sequence.size() - 1));
  for (size_t i = 1; i < sequence.size(); ++i) cp = cp << 6 | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  std::snprintf(code, sizeof code, " (U+%04X)", cp);
  return out + code;
}

// "source:line: what"
std::invalid_argument At(const std::string& source, size_t line, const std::string& what) {
  return std::invalid_argument(source + ":" + std::to_string(line) + ": " + what);
}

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
  for (size_t i = 0; i < cells.size() && column + static_cast<int>(i) < kColumns; ++i) {
    size_t at = static_cast<size_t>(row) * content::kTextRowBytes + (column + i) * 2;
    page[at] = cells[i].ch;
    page[at + 1] = cells[i].attribute;
  }
}

content::TextPage BlankPage(uint8_t attribute) {
  content::TextPage page;
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = ' ';
    page[i + 1] = attribute;
  }
  return page;
}

CellLine Plain(std::string_view cp437, uint8_t attribute) {
  CellLine cells;
  for (char c : cp437) cells.push_back({static_cast<uint8_t>(c), attribute});
  return cells;
}

// One laid-out body row: its cells, and whether it may start a page (blank
// rows are dropped at the top of a page).
struct BodyRow {
  CellLine cells;
  bool blank;
};

// Word-wraps a paragraph's cells to width; follow-on rows are indented by hang.
void Wrap(const CellLine& text, int width, int hang, std::vector<BodyRow>& rows) {
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    const int room = width - (first ? 0 : hang);
    size_t end = pos + static_cast<size_t>(room);
    if (end >= text.size()) {
      end = text.size();
    } else {
      size_t space = end;
      while (space > pos && text[space].ch != ' ') --space;
      if (space > pos) end = space;  // else a word longer than the row is cut
    }
    CellLine row(first ? 0 : static_cast<size_t>(hang), Cell{' ', kBodyAttribute});
    row.insert(row.end(), text.begin() + static_cast<long>(pos), text.begin() + static_cast<long>(end));
    while (!row.empty() && row.back().ch == ' ') row.pop_back();
    rows.push_back({row, false});
    pos = end;
    while (pos < text.size() && text[pos].ch == ' ') ++pos;
    first = false;
  }
}

}  // namespace

CellLine ParseMarkupLine(std::string_view utf8, uint8_t& attribute, uint8_t defaultAttribute) {
  CellLine cells;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char c = utf8[pos];
    if (c == '{') {
      if (pos + 1 < utf8.size() && utf8[pos + 1] == '{') {
        cells.push_back({'{', attribute});
        pos += 2;
        continue;
      }
      size_t close = utf8.find('}', pos);
      if (close == std::string_view::npos) {
        throw std::invalid_argument("a colour mark \"{\" is not closed with \"}\" (write {{ for a brace)");
      }
      ApplyMark(utf8.substr(pos + 1, close - pos - 1), attribute, defaultAttribute);
      pos = close + 1;
      continue;
    }
    if (c == '\t') {
      do cells.push_back({' ', attribute});
      while (cells.size() % 8 != 0);
      ++pos;
      continue;
    }
    size_t length = SequenceLength(static_cast<unsigned char>(c));
    if (length == 0 || pos + length > utf8.size()) {
      throw std::invalid_argument("the text is not valid UTF-8");
    }
    std::string_view sequence = utf8.substr(pos, length);
    std::string cp437;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw std::invalid_argument("control character " + Describe(sequence) + " in the text");
    }
    if (!machine::Utf8ToCp437(sequence, cp437) || cp437.size() != 1) {
      throw std::invalid_argument("character " + Describe(sequence) + " has no code page 437 form");
    }
    cells.push_back({static_cast<uint8_t>(cp437[0]), attribute});
    pos += length;
  }
  return cells;
}

content::TextPage MarkupPage(std::string_view utf8, uint8_t defaultAttribute, const std::string& source) {
  content::TextPage page = BlankPage(defaultAttribute);
  std::vector<std::string_view> lines = SplitLines(utf8);
  uint8_t attribute = defaultAttribute;
  for (size_t i = 0; i < lines.size(); ++i) {
    CellLine cells;
    try {
      cells = ParseMarkupLine(lines[i], attribute, defaultAttribute);
    } catch (const std::invalid_argument& e) {
      throw At(source, i + 1, e.what());
    }
    if (i >= static_cast<size_t>(kRows)) {
      if (!cells.empty()) {
        throw At(source, i + 1, "a page has 25 lines; this text goes on beyond them");
      }
      continue;
    }
    if (cells.size() > static_cast<size_t>(kColumns)) {
      throw At(source, i + 1, "the line is " + std::to_string(cells.size()) + " columns wide; a page has 80");
    }
    PutCells(page, 0, static_cast<int>(i), cells);
  }
  return page;
}

std::vector<content::TextPage> ArticlePages(const std::string& titleCp437, std::string_view bodyUtf8,
                                            const std::string& source) {
  // Body rows first, with markers for forced page breaks.
  std::vector<BodyRow> rows;
  std::vector<size_t> breaks;  // row indices where a new page must start
  CellLine paragraph;
  int hang = 0;
  auto flush = [&] {
    if (!paragraph.empty()) {
      Wrap(paragraph, kBodyWidth, hang, rows);
      paragraph.clear();
    }
    hang = 0;
  };
  auto gap = [&] {
    if (!rows.empty() && !rows.back().blank) rows.push_back({{}, true});
  };
  uint8_t attribute = kBodyAttribute;
  std::vector<std::string_view> lines = SplitLines(bodyUtf8);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    try {
      if (line == "@page") {
        flush();
        while (!rows.empty() && rows.back().blank) rows.pop_back();
        breaks.push_back(rows.size());
      } else if (line.find_first_not_of(" \t") == std::string_view::npos) {
        flush();
        gap();
      } else if (line.starts_with("## ")) {
        flush();
        gap();
        uint8_t headingAttribute = kHeadingAttribute;
        Wrap(ParseMarkupLine(line.substr(3), headingAttribute, kHeadingAttribute), kBodyWidth, 0, rows);
        rows.push_back({{}, true});
      } else if (line.front() == ' ' || line.front() == '\t') {
        flush();
        CellLine cells = ParseMarkupLine(line.substr(1), attribute, kBodyAttribute);
        if (cells.size() > static_cast<size_t>(kBodyWidth)) {
          throw std::invalid_argument("the line is " + std::to_string(cells.size()) +
                                      " columns wide; an article's lines hold " + std::to_string(kBodyWidth) +
                                      " (lines that begin with a space are not wrapped)");
        }
        rows.push_back({cells, false});
      } else if (line.starts_with("- ")) {
        flush();
        paragraph = Plain("\x07 ", kBodyAttribute);
        CellLine cells = ParseMarkupLine(line.substr(2), attribute, kBodyAttribute);
        paragraph.insert(paragraph.end(), cells.begin(), cells.end());
        hang = 2;
      } else {
        if (!paragraph.empty()) paragraph.push_back({' ', attribute});
        CellLine cells = ParseMarkupLine(line, attribute, kBodyAttribute);
        paragraph.insert(paragraph.end(), cells.begin(), cells.end());
      }
    } catch (const std::invalid_argument& e) {
      throw At(source, i + 1, e.what());
    }
  }
  flush();
  while (!rows.empty() && rows.back().blank) rows.pop_back();

  // Cut the rows into pages; a page never starts with a blank row.
  std::vector<std::vector<CellLine>> bodies;
  size_t nextBreak = 0;
  bool breakDue = false;  // a forced break waits for the first row that is not blank
  for (size_t r = 0; r < rows.size(); ++r) {
    while (nextBreak < breaks.size() && breaks[nextBreak] <= r) {
      breakDue = true;
      ++nextBreak;
    }
    if (bodies.empty() || breakDue || bodies.back().size() == static_cast<size_t>(kBodyRows)) {
      if (rows[r].blank) continue;
      bodies.emplace_back();
      breakDue = false;
    }
    bodies.back().push_back(rows[r].cells);
  }
  if (bodies.empty()) bodies.emplace_back();

  std::vector<content::TextPage> pages;
  const size_t count = bodies.size();
  for (size_t p = 0; p < count; ++p) {
    content::TextPage page = BlankPage(kBodyAttribute);
    PutCells(page, 0, 0, Plain(std::string(kColumns, ' '), kHeaderAttribute));
    PutCells(page, 2, 0, Plain(titleCp437, static_cast<uint8_t>((kHeaderAttribute & 0xF0) | 0x0E)));
    std::string number = std::to_string(p + 1) + " / " + std::to_string(count);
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
    PutCells(page, (kColumns - static_cast<int>(footer.size())) / 2, kRows - 1, Plain(footer, kFooterAttribute));
    pages.push_back(page);
  }
  return pages;
}

}  // namespace tools
