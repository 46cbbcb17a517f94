// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "authoring/page_markup.h"

namespace {

using tools::Cell;
using tools::CellLine;

std::string Chars(const CellLine& cells) {
  std::string s;
  for (const Cell& c : cells) s += static_cast<char>(c.ch);
  return s;
}

std::string Attributes(const CellLine& cells) {
  std::string s;
  for (const Cell& c : cells) s += static_cast<char>(c.attribute);
  return s;
}

// Characters of one row of a page, trailing blanks removed.
std::string Row(const content::TextPage& page, int row) {
  std::string s;
  // A page row is 160 bytes, 80 cells of a character byte and an attribute byte. Row 2, column 3
  // is byte 2 * 160 + 6 = 326.
  for (int c = 0; c < 80; ++c) s += static_cast<char>(page[row * 160 + c * 2]);
  // Trailing blanks are cut off; an all-blank row gives npos, and npos + 1 wraps to 0, so the
  // result is an empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(MarkupLineTest, ColourMarks) {
  struct Case {
    const char* text;
    std::string chars;
    std::string attributes;  // one per character
  } cases[] = {
      {"ab", "ab", "\x07\x07"},
      {"{yellow}a{}b", "ab", "\x0E\x07"},
      {"{on blue}a", "a", "\x17"},
      {"{White On Red}a", "a", "\x4F"},
      {"{#1e}a{lightcyan}b", "ab", "\x1E\x1B"},
      {"{gray}a{darkgray}b", "ab", "\x07\x08"},
      {"{{a}", "{a}", "\x07\x07\x07"},
      {"\t|", "        |", "\x07\x07\x07\x07\x07\x07\x07\x07\x07"},
      {"\xC3\xA9\xE2\x95\x94\xE2\x96\x88", "\x82\xC9\xDB", "\x07\x07\x07"},  // é ╔ █
  };
  for (const Case& c : cases) {
    // The attribute is passed by reference and keeps the colour from one line to the next; the
    // third argument is what "{}" returns to.
    uint8_t attribute = 0x07;
    CellLine cells = tools::ParseMarkupLine(c.text, attribute, 0x07);
    EXPECT_EQ(c.chars, Chars(cells)) << c.text;
    EXPECT_EQ(c.attributes, Attributes(cells)) << c.text;
  }
}

TEST(MarkupLineTest, AColourLastsUntilTheNextMark) {
  uint8_t attribute = 0x07;
  tools::ParseMarkupLine("{red}a", attribute, 0x07);
  EXPECT_EQ(0x04, attribute);
  // The next line starts in the colour that the previous line ended with.
  EXPECT_EQ("\x04", Attributes(tools::ParseMarkupLine("b", attribute, 0x07)));
}

TEST(MarkupLineTest, BadMarkupIsRefused) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{purple}", "unknown colour \"purple\""},
      {"{red on}", "cannot read colour mark {red on}"},
      {"{red blue}", "cannot read colour mark"},
      {"{red", "is not closed"},
      {"\xE2\x82\xAC", "(U+20AC) has no code page 437 form"},
      {"\xFF", "not valid UTF-8"},
      {"a\x01", "control character"},
  };
  for (const Case& c : cases) {
    uint8_t attribute = 0x07;
    try {
      tools::ParseMarkupLine(c.text, attribute, 0x07);
      // Reached only if no exception was thrown; each refusal must be a std::invalid_argument
      // whose message contains the expected text.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << e.what();
    }
  }
}

TEST(ArticlePagesTest, ParagraphsWrapWithinTheBodyAndFlowOnToMorePages) {
  std::string body;
  // One 60-word paragraph must wrap over several rows, and the 30 short paragraphs after it push
  // the text onto further pages.
  for (int i = 0; i < 60; ++i) body += "word" + std::to_string(i) + " ";
  body += "\n\n";
  for (int i = 0; i < 30; ++i) body += "Paragraph " + std::to_string(i) + ".\n\n";
  auto pages = tools::ArticlePages("Title", body, "a.txt");
  ASSERT_GE(pages.size(), 3u);
  for (const auto& page : pages) {
    for (int r = tools::kBodyFirstRow; r < tools::kBodyFirstRow + tools::kBodyRows; ++r) {
      std::string row = Row(page, r);
      // No row may reach past the right edge of the body.
      EXPECT_LE(row.size(), static_cast<size_t>(tools::kBodyColumn + tools::kBodyWidth));
    }
    EXPECT_NE("", Row(page, tools::kBodyFirstRow)) << "a page starts with a blank row";
  }
  // Every word arrives, in order, none cut in two.
  std::string all;
  for (const auto& page : pages)
    for (int r = tools::kBodyFirstRow; r < tools::kBodyFirstRow + tools::kBodyRows; ++r) all += Row(page, r) + " ";
  size_t at = 0;
  for (int i = 0; i < 60; ++i) {
    // Each search starts from the previous match, which makes order part of the check.
    at = all.find(" word" + std::to_string(i) + " ", at);
    ASSERT_NE(std::string::npos, at) << i;
  }
  // The first page's bottom row points forward, and the last page's bottom row says the article
  // ends.
  EXPECT_NE(std::string::npos, Row(pages[0], 24).find("PgDn: next page"));
  EXPECT_NE(std::string::npos, Row(pages.back(), 24).find("End of article"));
  // The last page's top row shows its own number over the total, for example "3 / 3".
  EXPECT_NE(std::string::npos,
            Row(pages.back(), 0).find(std::to_string(pages.size()) + " / " + std::to_string(pages.size())));
}

TEST(ArticlePagesTest, HeadingsItemsVerbatimLinesAndPageBreaks) {
  auto pages = tools::ArticlePages("T",
                                   "## Heading\n"
                                   "- an item that is long enough to need a second row of text when it is wrapped to "
                                   "the width of the page\n"
                                   "   kept   as   written\n"
                                   "@page\n"
                                   "## Next part\n"
                                   "second page\n",
                                   "a.txt");
  ASSERT_EQ(2u, pages.size());
  const int col = tools::kBodyColumn;
  EXPECT_EQ(std::string(col, ' ') + "Heading", Row(pages[0], 2));
  // The byte after the character is its attribute, so this checks the colour of the heading's
  // first cell.
  EXPECT_EQ(tools::kHeadingAttribute, pages[0][2 * 160 + col * 2 + 1]);
  EXPECT_EQ(std::string(col, ' ') + "\x07 an item", Row(pages[0], 4).substr(0, col + 9));
  // The wrapped row of the item starts two columns further in than the bullet does.
  EXPECT_EQ(std::string(col + 2, ' '), Row(pages[0], 5).substr(0, col + 2));  // hanging indent
  EXPECT_NE(' ', Row(pages[0], 5)[col + 2]);
  // A line that starts with a blank keeps its own spacing; only that first blank is dropped.
  EXPECT_EQ(std::string(col, ' ') + "  kept   as   written", Row(pages[0], 6));
  EXPECT_EQ(std::string(col, ' ') + "Next part", Row(pages[1], 2));
  EXPECT_EQ(std::string(col, ' ') + "second page", Row(pages[1], 4));
}

TEST(ArticlePagesTest, AVerbatimLineWiderThanTheBodyIsRefused) {
  try {
    tools::ArticlePages("T", "ok\n " + std::string(73, 'x') + "\n", "a.txt");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("a.txt:2:74: the line is 73 columns wide")) << e.what();
  }
}

// Even with no text, the article has a page for its title.
TEST(ArticlePagesTest, AnEmptyBodyGivesOnePage) { EXPECT_EQ(1u, tools::ArticlePages("T", "", "a.txt").size()); }

}  // namespace
