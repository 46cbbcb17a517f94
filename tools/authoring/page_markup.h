// SPDX-License-Identifier: MIT
// Text pages from UTF-8 text: the characters are converted to code page 437
// and a small markup chooses colours.
//
// Markup: {yellow} sets the foreground colour, {on blue} the background,
// {white on red} both, {#1E} a whole attribute in hexadecimal, {} returns to
// the page's default attribute, and {{ is a literal brace. Colour names:
// black blue green cyan red magenta brown grey darkgrey lightblue lightgreen
// lightcyan lightred lightmagenta yellow white. A colour stays in force until
// the next mark.
//
// Articles flow over as many pages as they need. In an article body a blank
// line separates paragraphs, which are word-wrapped; "## Heading" starts a
// heading, "- " a bulleted item, a line that begins with a space is kept as it
// stands, and a line "{page}" (or "@page") starts a new page.
//
// The common typographic characters of word processors (curly quotes, en and
// em dashes, the ellipsis) are written in their plain
// forms, with one note a file; every other problem is an error at its
// "file:line:column", and reading goes on to find the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "content/issue_file.h"

namespace tools {

// Layout of article pages: a header row with the title and page number, the
// body, and a footer row saying how to page on.
constexpr int kBodyFirstRow = 2;
constexpr int kBodyRows = 22;
constexpr int kBodyColumn = 4;
constexpr int kBodyWidth = 72;
constexpr uint8_t kBodyAttribute = 0x07;
constexpr uint8_t kHeadingAttribute = 0x0E;
constexpr uint8_t kHeaderAttribute = 0x1F;
constexpr uint8_t kFooterAttribute = 0x08;

// One character cell: a code page 437 character and its attribute.
struct Cell {
  uint8_t ch;
  uint8_t attribute;
};
using CellLine = std::vector<Cell>;

// Converts one line of marked-up UTF-8. attribute is the colour in force,
// updated by the marks; defaultAttribute is what {} returns to. Throws
// std::invalid_argument naming the first problem and its column (an unknown
// colour, a character that code page 437 lacks, an unclosed mark).
CellLine ParseMarkupLine(std::string_view utf8, uint8_t& attribute, uint8_t defaultAttribute);

// A whole 80x25 page laid out line for line (the title and end pages).
// Throws std::invalid_argument with "source:line: " in front of the problem,
// also for more than 25 lines or a line wider than 80 columns.
content::TextPage MarkupPage(std::string_view utf8, uint8_t defaultAttribute, const std::string& source);
// The same, with every problem and note collected in diagnostics.
content::TextPage MarkupPage(std::string_view utf8, uint8_t defaultAttribute, const std::string& source,
                             Diagnostics& diagnostics);

// An article's pages: titleCp437 in every header, the body flowed over as
// many pages as it needs. Errors as for MarkupPage.
std::vector<content::TextPage> ArticlePages(const std::string& titleCp437, std::string_view bodyUtf8,
                                            const std::string& source);
// The same, with every problem collected in diagnostics, and a note where a
// full page ends inside a block of lines that no blank line ends.
std::vector<content::TextPage> ArticlePages(const std::string& titleCp437, std::string_view bodyUtf8,
                                            const std::string& source, Diagnostics& diagnostics);

// utf8 with the typographic characters in their plain forms; adds their count to replaced.
std::string PlainTypography(std::string_view utf8, size_t& replaced);
// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace tools
