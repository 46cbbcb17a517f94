// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "content/issue_file.h"
#include "authoring/issue_source.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::Tool;

// Byte i is `seed + 7i`, truncated to 8 bits; seed 3 gives 3, 10, 17 and so on. Different seeds
// give pages that can be told apart when the tests check that pages were copied unchanged.
std::string BinPage(uint8_t seed) {
  std::string page(content::kTextPageBytes, '\0');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>(seed + i * 7);
  return page;
}

// A paragraph long enough for two pages of body text.
std::string LongArticle() {
  // One heading and twelve wrapped paragraphs; the index test expects this text to flow onto
  // exactly two pages.
  std::string text = "## First heading\n\n";
  for (int i = 0; i < 12; ++i) text += "Line " + std::to_string(i) + " of a paragraph that is long enough to wrap.\n\n";
  return text;
}

class IssueToolTest : public ::testing::Test {
 protected:
  // Member initialisers, including `cwd_`, run before this body. The body builds the default
  // sources: a coloured text title page, a binary end page, a two-page text article and a two-page
  // binary article, all listed in issue.txt. It also clears the reader's article index, so an
  // index read by an earlier test cannot pass for this one's.
  IssueToolTest() {
    src_ = dir_.path() / "src";
    std::filesystem::create_directory(src_);
    Source("title.txt", "{yellow on blue}Hello{} world\n\nSecond line \xE2\x96\x91\n");  // U+2591 light shade
    Source("end.bin", BinPage(3));
    Source("long.txt", LongArticle());
    Source("art.bin", BinPage(10) + BinPage(20));
    Contents("title title.txt\narticle long.txt A long article\narticle art.bin Text art...\nend end.bin\n");
    content::ResetArticleIndex();
  }
  void Source(const std::string& name, const std::string& bytes) const { dir_.Write("src/" + name, bytes); }
  void Contents(const std::string& text) const { Source("issue.txt", text); }

  TempDir dir_;
  std::filesystem::path src_;
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(IssueToolTest, IssueReadsBackThroughTheReadersIndex) {
  auto run = Tool({"issue", "src", "QX0126.003"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  content::ReadArticleIndex("QX0126.003");
  const content::ArticleIndex& index = content::CurrentArticleIndex();
  ASSERT_EQ(2, index.articleCount);
  EXPECT_EQ("A long article", index.titles[0]);
  EXPECT_EQ("Text art...", index.titles[1]);
  EXPECT_EQ(2, index.pageCounts[0]);  // the long text flowed over a second page
  EXPECT_EQ(2, index.pageCounts[1]);

  const std::string file = ReadFileBytes("QX0126.003");
  // The large form is a 3601-byte index followed by 4000-byte pages. Title 1 + long 2 + art 2 +
  // end 1 = 6 pages, so 27601 bytes, and the first article starts at 7601.
  ASSERT_EQ(3601u + 4000u * (1 + 2 + 2 + 1), file.size());
  EXPECT_EQ(3601u + 4000u, static_cast<uint32_t>(index.startOffsets[0]));
  // The binary article's pages and the end page are copied as they are.
  EXPECT_EQ(BinPage(10), file.substr(index.startOffsets[1], 4000));
  EXPECT_EQ(BinPage(20), file.substr(index.startOffsets[1] + 4000, 4000));
  EXPECT_EQ(BinPage(3), file.substr(file.size() - 4000));

  // The title page: text in code page 437 with the marked colours.
  const std::string title = file.substr(3601, 4000);
  EXPECT_EQ("H", title.substr(0, 1));
  // Characters sit at even offsets and attributes at odd ones. "Hello" takes the {yellow on blue}
  // attribute, and cell 5, the space after {}, returns to the plain one.
  EXPECT_EQ(0x1E, static_cast<uint8_t>(title[1]));
  EXPECT_EQ(0x07, static_cast<uint8_t>(title[5 * 2 + 1]));  // after {}
  // Row 1 is the blank line and "Second line " is 12 characters wide, so U+2591 lands at row 2,
  // column 12: offset 2 × 160 + 12 × 2 = 344.
  EXPECT_EQ(static_cast<char>(0xB0), title[2 * 160 + 12 * 2]);

  // Article pages carry the title in the header and page numbers.
  const std::string first = file.substr(index.startOffsets[0], 4000);
  std::string header;
  // Row 0 of an article page is its header; taking every second byte keeps only the characters.
  for (int c = 0; c < 80; ++c) header += first[c * 2];
  EXPECT_NE(std::string::npos, header.find("A long article"));
  EXPECT_NE(std::string::npos, header.find("1 / 2"));
}

TEST_F(IssueToolTest, SmallFormOnRequest) {
  ASSERT_EQ(0, Tool({"issue", "--small", "src", "QX0126.003"}).exitCode);
  // Same six pages behind a 541-byte index instead of 3601: 24541 bytes.
  EXPECT_EQ(541u + 4000u * 6, ReadFileBytes("QX0126.003").size());
  content::ReadArticleIndex("QX0126.003");
  EXPECT_EQ(2, content::CurrentArticleIndex().articleCount);
  EXPECT_EQ("Text art...", content::CurrentArticleIndex().titles[1]);
}

TEST_F(IssueToolTest, BadSourcesStopWithAClearMessageAndWriteNoFile) {
  // At 20 pixels per M, 30 of them make 600 pixels, over the list's 400 even though the
  // 31-character limit is not reached.
  const std::string wide(30, 'M');  // 30 characters, 600 pixels
  struct Case {
    const char* what;
    std::string contents;
    std::string file, bytes;  // an extra source file
    const char* message;
  } cases[] = {
      {"title too long", "title title.txt\narticle long.txt " + std::string(31, 'A') + "\nend end.bin\n", "", "",
       "has 31 characters; a title holds at most 30"},
      {"title too wide", "title title.txt\narticle long.txt " + wide + "\nend end.bin\n", "", "",
       "600 pixels wide in the headline font; the article list holds 400"},
      {"sign the font lacks", "title title.txt\narticle long.txt Price {10}\nend end.bin\n", "", "",
       "the headline font has no glyph for \"{\""},
      {"missing page file", "title title.txt\narticle gone.txt Gone\nend end.bin\n", "", "",
       "issue.txt:2:9: page file src/gone.txt does not exist"},
      {"no end page", "title title.txt\narticle long.txt Long\n", "", "", "exactly one end page; found 0"},
      {"binary page of the wrong size", "title short.bin\nend end.bin\n", "short.bin", "abc",
       "a binary page is 4000 bytes, this file has 3"},
      {"unknown colour", "title bad.txt\nend end.bin\n", "bad.txt", "ok\n{purple}no\n",
       "bad.txt:2:1: unknown colour \"purple\" in {purple}; the colours are black, blue,"},
      {"character outside code page 437", "title bad.txt\nend end.bin\n", "bad.txt", "\xE2\x82\xAC 5\n",
       "bad.txt:1:1: character \"\xE2\x82\xAC\" (U+20AC) has no code page 437 form"},
      {"title page too long", "title bad.txt\nend end.bin\n", "bad.txt", std::string(26, '\n') + "x\n",
       "bad.txt:27:1: a page has 25 lines"},
      {"line too wide", "title bad.txt\nend end.bin\n", "bad.txt", std::string(81, '-'),
       "bad.txt:1:81: the line is 81 columns wide; a page has 80"},
      {"unknown entry", "cover title.txt\n", "", "", "issue.txt:1:1: unknown entry \"cover\""},
  };
  // Cases run in order on the same folder, so a source file written by an earlier case stays. The
  // listing is taken after the sources are written, which means only the output file is checked
  // for absence.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Contents(c.contents);
    if (!c.file.empty()) Source(c.file, c.bytes);
    const auto before = Listing(dir_.path());
    auto run = Tool({"issue", "src", "QX0126.003"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    // `rfind` with position 0 can only match at the start, so this checks that the message begins
    // with the tool's prefix.
    EXPECT_EQ(0u, run.err.rfind("torvex-tool issue: ", 0)) << run.err;
    EXPECT_EQ(before, Listing(dir_.path()));
  }
}

// A failed run must not touch an existing output: the earlier file stays byte for byte.
TEST_F(IssueToolTest, ARefusedRunLeavesAnEarlierOutputAlone) {
  ASSERT_EQ(0, Tool({"issue", "src", "QX0126.003"}).exitCode);
  const std::string good = ReadFileBytes("QX0126.003");
  Contents("title title.txt\narticle missing.txt Missing\nend end.bin\n");
  EXPECT_EQ(1, Tool({"issue", "src", "QX0126.003"}).exitCode);
  EXPECT_EQ(good, ReadFileBytes("QX0126.003"));
}

// Two write failures are covered: a missing parent folder, and a folder standing where the output
// file would go. Once that folder is removed, nothing else may be left behind.
TEST_F(IssueToolTest, AnOutputThatCannotBeWrittenIsReported) {
  const auto before = Listing(dir_.path());
  auto run = Tool({"issue", "src", "nodir/QX0126.003"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("cannot create a file in nodir: No such file or directory")) << run.err;
  std::filesystem::create_directory(dir_.path() / "QX0226.003");
  run = Tool({"issue", "src", "QX0226.003"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("cannot replace QX0226.003")) << run.err;
  std::filesystem::remove(dir_.path() / "QX0226.003");
  EXPECT_EQ(before, Listing(dir_.path()));
}

// Sixteen articles exceed the small form's 15, while the large form accepts the same contents.
TEST_F(IssueToolTest, TooManyArticlesForTheSmallForm) {
  std::string contents = "title title.txt\nend end.bin\n";
  for (int i = 0; i < 16; ++i) contents += "article art.bin Art " + std::to_string(i) + "\n";
  Contents(contents);
  auto run = Tool({"issue", "--small", "src", "QX0126.003"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("the small form holds 15 articles; the issue has 16"));
  EXPECT_EQ(0, Tool({"issue", "src", "QX0126.003"}).exitCode);
}

// Every error of every source in one run, each at its file, line and column.
TEST_F(IssueToolTest, OneRunReportsEveryErrorWithItsColumn) {
  Contents("title title.txt\ncover x.txt\narticle bad.txt Price \xE2\x82\xAC 5\narticle latin.txt Caf\xC3\xA9\n"
           "article long.txt Sign {10}\nend end.bin\n");
  Source("bad.txt", "ok\n{purple}no and {red on pink}\n\tcontrol\x01 here\n");
  Source("latin.txt", "fine line\nCaf\xE1 au lait\n");
  const auto before = Listing(dir_.path());
  auto run = Tool({"issue", "src", "QX0126.003"});
  EXPECT_EQ(1, run.exitCode);
  const std::string expected[] = {
      "torvex-tool issue: src/issue.txt:2:1: unknown entry \"cover\"",
      "torvex-tool issue: src/issue.txt:3:23: title \"Price \xE2\x82\xAC 5\": code page 437 has no \"\xE2\x82\xAC\"",
      "torvex-tool issue: src/bad.txt:2:1: unknown colour \"purple\"",
      "torvex-tool issue: src/bad.txt:2:16: unknown colour \"pink\" in {red on pink}",
      "torvex-tool issue: src/bad.txt:3:9: control character",
      "torvex-tool issue: src/latin.txt:2:4: the file is not UTF-8: byte E1 hex",
      "torvex-tool issue: src/issue.txt:5:23: title \"Sign {10}\": the headline font has no glyph for \"{\"",
      "torvex-tool issue: src/issue.txt:5:26: title \"Sign {10}\": the headline font has no glyph for \"}\"",
      "torvex-tool issue: 8 errors; nothing was written",
  };
  // The search resumes from the previous match, so the expected lines must appear in stderr in
  // this order, though other text may come between them.
  size_t at = 0;
  for (const std::string& line : expected) {
    size_t found = run.err.find(line, at);
    EXPECT_NE(std::string::npos, found) << line << "\nin\n" << run.err;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(before, Listing(dir_.path()));
}

TEST_F(IssueToolTest, TypographicCharactersBecomePlainWithOneNoteAFile) {
  // \u2018 \u2019 \u201C \u201D \u2013 \u2014 \u2026; the no-break space is code page 437's FFh.
  Source("title.txt", "\xE2\x80\x98" "a\xE2\x80\x99 \xE2\x80\x9C""b\xE2\x80\x9D 1\xE2\x80\x93""2\xE2\x80\x94x\xE2\x80\xA6"
                      "\xC2\xA0y\n\xE2\x80\x9C" "again" "\xE2\x80\x9D\n");
  Contents("title title.txt\narticle long.txt It\xE2\x80\x99s long\nend end.bin\n");
  auto run = Tool({"issue", "src", "QX0126.003"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::string title = ReadFileBytes("QX0126.003").substr(3601, 4000);
  std::string row;
  for (int c = 0; c < 19; ++c) row += title[c * 2];
  // Quotes and dashes become plain ASCII, the ellipsis becomes three dots and the no-break space
  // becomes FFh: 19 cells in all.
  EXPECT_EQ("'a' \"b\" 1-2-x...\xFFy ", row);
  EXPECT_NE(std::string::npos, run.err.find("src/title.txt:1:1: note: 9 typographic characters")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("src/issue.txt:2: note: 1 typographic character in titles")) << run.err;
  // Exactly two lines of stderr, meaning one note for title.txt and one for the titles in
  // issue.txt, however many characters each covers.
  EXPECT_EQ(2, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  content::ReadArticleIndex("QX0126.003");
  EXPECT_EQ("It's long", content::CurrentArticleIndex().titles[0]);
}

// The headline font has the capital E acute but not the small one: the list
// draws the capital, while the article's own header keeps the small letter.
TEST_F(IssueToolTest, SmallLettersTheHeadlineFontLacksAreDrawnAsCapitals) {
  Contents("title title.txt\narticle long.txt Caf\xC3\xA9 \xC3\xA4 \xC3\xA0\nend end.bin\n");
  ASSERT_EQ(0, Tool({"issue", "src", "QX0126.003"}).exitCode);
  content::ReadArticleIndex("QX0126.003");
  const content::ArticleIndex& index = content::CurrentArticleIndex();
  EXPECT_EQ("Caf\x90 \x8E \x85", index.titles[0]);  // É and Ä for é and ä; à has a glyph of its own
  const std::string first = ReadFileBytes("QX0126.003").substr(index.startOffsets[0], 4000);
  // The header title starts at column 2, so "Caf" fills columns 2 to 4 and the small é (82h) is at
  // column 5, offset 2 × 5.
  EXPECT_EQ('\x82', first[2 * (2 + 3)]);
  // Small and capital letters measure alike (see the HeadlineWidth cases), so the stored title is
  // as wide as its capitalised form.
  EXPECT_EQ(tools::HeadlineWidth("CAF\x90"), tools::HeadlineWidth(index.titles[0].substr(0, 4)));
  // With neither ê nor a capital for it in the font, the error points at column 18, where the
  // title begins after "article long.txt ".
  Contents("title title.txt\narticle long.txt \xC3\xAA\nend end.bin\n");  // ê: neither it nor a capital
  auto run = Tool({"issue", "src", "QX0126.003"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("issue.txt:2:18: title \"\xC3\xAA\": the headline font has no glyph for "
                                            "\"\xC3\xAA\"")) << run.err;
}

TEST_F(IssueToolTest, APageBreakInsideABlockIsNotedAndPageMarksBreak) {
  std::string art = "Intro.\n\n";
  for (int i = 0; i < 26; ++i) art += " |box row " + std::to_string(i) + "|\n";
  art += "\nAfter.\n{page}\nOwn page.\n";
  Source("art.txt", art);
  Contents("title title.txt\narticle art.txt Art\nend end.bin\n");
  auto run = Tool({"issue", "src", "QX0126.003"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("src/art.txt:23: note: page 2 begins inside the block that starts at line 3")) << run.err;
  content::ReadArticleIndex("QX0126.003");
  EXPECT_EQ(3, content::CurrentArticleIndex().pageCounts[0]);
  // A paragraph that flows over a page is ordinary and says nothing.
  Contents("title title.txt\narticle long.txt Long\nend end.bin\n");
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word ";
  Source("long.txt", words);
  run = Tool({"issue", "src", "QX0126.003"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  // A plain paragraph that runs over a page boundary produces no note at all, so stderr stays
  // empty.
  EXPECT_EQ("", run.err);
}

TEST_F(IssueToolTest, AnOutputNameTheReaderDoesNotLookForIsWarnedOf) {
  auto run = Tool({"issue", "src", "first.003"});
  EXPECT_EQ(0, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("warning: the reader finds only issues named QXnnyy.003")) << run.err;
  // A name not matching QXnnyy.003 still gets written, but with a warning; "qx0126.003" draws
  // none, so the check ignores case.
  EXPECT_EQ("", Tool({"issue", "src", "qx0126.003"}).err);
}

// ANSI art as today's editors save it: colours, bold, blink, cursor moves and
// a SAUCE record, read into the very page a .bin holds.
TEST_F(IssueToolTest, AnAnsiPageIsTheSamePageAsItsBinaryForm) {
  std::string bin(4000, '\0');
  for (size_t i = 0; i < bin.size(); i += 2) bin[i] = ' ', bin[i + 1] = 0x07;
  // Writes `text` with one attribute from (row, column); a row is 160 bytes, with two bytes per
  // cell.
  auto put = [&](int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      bin[row * 160 + (column + i) * 2] = text[i];
      bin[row * 160 + (column + i) * 2 + 1] = static_cast<char>(attribute);
    }
  };
  put(0, 0, "Hi", 0x1E);             // bold yellow on blue
  put(0, 10, "\xDB\xDB", 0x0C);      // bright red blocks after a move right
  put(3, 5, "at 4,6", 0x07);         // placed with ESC[4;6H after a reset
  // ESC[s saves the cursor after "at 4,6", at row 3 column 11. ESC[3A moves it to row 0 and ESC[6D
  // back to column 5, where "blink" lands; ESC[u then restores the saved position.
  put(0, 5, "blink", 0xC2);          // green blinking on red, three rows up and six columns back
  put(24, 79, "!", 0x0F);            // the last cell
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce[94] = 1, sauce[95] = 1, sauce[96] = 80;  // character art, ANSI, 80 columns
  Source("art.ans",
         "\x1B[1;33;44mHi\x1B[0m\x1B[8C\x1B[1;31m\xDB\xDB\x1B[0m\r\n\x1B[4;6Hat 4,6\x1B[s\x1B[3A\x1B[6D"
         "\x1B[5;32;41m" "blink\x1B[0m\x1B[u\x1B[25;80H\x1B[1;37m!\x1B[0m\x1A" + sauce);
  Source("art.bin", bin);
  Contents("title art.ans\narticle art.ans ANSI\narticle art.bin Binary\nend art.ans\n");
  auto run = Tool({"issue", "src", "QX0126.003"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::string file = ReadFileBytes("QX0126.003");
  // Pages 0, 1 and 2 are the ANSI title, the ANSI article and the binary article; each must equal
  // `bin` exactly.
  for (size_t page : {0, 1, 2}) EXPECT_TRUE(bin == file.substr(3601 + 4000 * page, 4000)) << page;

  // What does not fit a page is refused at its line.
  Source("art.ans", "top\r\n" + std::string(25, '\n') + "below\r\n\x1B[12;5Z");
  run = Tool({"issue", "src", "QX0126.003"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("src/art.ans:27:1: the art goes on below row 25")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("src/art.ans:28:1: unknown escape sequence ESC[12;5Z")) << run.err;
  // SAUCE byte 96 is the column count; declaring 160 columns gets the art refused.
  sauce[96] = static_cast<char>(160);
  Source("art.ans", "wide\x1A" + sauce);
  run = Tool({"issue", "src", "QX0126.003"});
  EXPECT_NE(std::string::npos, run.err.find("src/art.ans: the SAUCE record says the art is 160 columns wide")) << run.err;
}

// A space is 8 pixels and B is 13. Three dots measure 20 pixels together, while a fourth adds only
// a single dot's 5, hence 14 + 20 + 5 for "A....". A character the font lacks measures 0.
TEST(HeadlineWidthTest, MeasuresAsTheArticleListDoes) {
  struct Case {
    std::string text;
    int width;
  } cases[] = {
      {"", 0},     {"A", 14}, {"a", 14}, {"A B", 14 + 8 + 13}, {"...", 20}, {"A....", 14 + 20 + 5},
      {"\x84", 0},  // a-diaeresis: not in the font, no room
  };
  for (const Case& c : cases) EXPECT_EQ(c.width, tools::HeadlineWidth(c.text)) << c.text;
}

TEST(CommandLineTest, HelpUsageAndUnknownCommands) {
  auto help = Tool({"--help"});
  EXPECT_EQ(0, help.exitCode);
  // Each command must be listed indented by two spaces and followed by a space, so a command named
  // only inside a longer word does not count.
  for (const char* command : {"issue", "font", "picture", "program", "module"}) {
    EXPECT_NE(std::string::npos, help.out.find(std::string("  ") + command + " ")) << command;
  }
  EXPECT_EQ(0, Tool({"module", "--help"}).exitCode);
  auto unknown = Tool({"magic"});
  EXPECT_EQ(2, unknown.exitCode);
  EXPECT_NE(std::string::npos, unknown.err.find("unknown command \"magic\""));
  auto usage = Tool({"issue", "only-one"});
  EXPECT_EQ(2, usage.exitCode);
  EXPECT_NE(std::string::npos, usage.err.find("usage: torvex-tool issue"));
  EXPECT_EQ(2, Tool({"issue", "--bogus", "a", "b"}).exitCode);
  // Usage errors (an unknown command, a missing or unknown argument, no arguments at all) exit 2,
  // unlike the exit 1 of a refused source.
  EXPECT_EQ(2, Tool({}).exitCode);
}

}  // namespace
