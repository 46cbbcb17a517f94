// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "content/article_viewer.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/text_graphics.h"
#include "formats/issue_writer.h"
#include "host/host.h"
#include "machine/waits.h"
#include "machine/vga.h"
#include "support/test_support.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

// A page of random characters in random colours, different for each seed.
content::TextPage RandomPage(uint32_t seed) {
  std::mt19937 random(seed);
  content::TextPage page;
  for (auto& b : page) b = static_cast<uint8_t>(random());
  return page;
}

// True when the window (x 40..679, y 40..239) shows page cell for cell in
// the 8x8 set.
::testing::AssertionResult WindowShows(const content::TextPage& page) {
  const uint8_t* font = machine::Font8x8();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const uint8_t ch = page[r * 160 + 2 * c];
      const uint8_t a = page[r * 160 + 2 * c + 1];
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool on = (font[ch * 8 + y] >> (7 - x)) & 1;
          const uint8_t want = on ? a & 0x0F : a >> 4;
          const uint8_t got = display::GetPixel(40 + 8 * c + x, 40 + 8 * r + y);
          if (want != got) {
            return ::testing::AssertionFailure() << "cell " << c << "," << r << " pixel " << x << "," << y
                                                 << ": " << int(got) << " instead of " << int(want);
          }
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class ArticleViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetHost();
    machine::ResetVga();
    display::ResetDrawing();
    display::ResetTextGraphics();
    content::ResetArticleIndex();
    content::ResetArticleViewer();
    display::SetGraphicsMode();
  }

  // Article 1 has three pages, article 2 one, article 3 none.
  tools::IssueContent MakeIssue(bool smallForm) {
    tools::IssueContent issue;
    issue.smallForm = smallForm;
    issue.titlePage = RandomPage(100);
    issue.articles = {{"Three pages", {RandomPage(1), RandomPage(2), RandomPage(3)}},
                      {"One page", {RandomPage(4)}},
                      {"No pages", {}}};
    issue.endPage = RandomPage(200);
    return issue;
  }

  TempDir dir_;
};

TEST_F(ArticleViewerTest, TitlePageThenPagingForwardAndBack) {
  const tools::IssueContent issue = MakeIssue(false);
  dir_.Write("QX0195.003", tools::BuildIssueFile(issue));
  ScopedCwd cwd(dir_.path());

  content::OpenIssue("QX0195.003");
  EXPECT_TRUE(WindowShows(issue.titlePage));
  EXPECT_EQ(0, content::ShownPages());
  EXPECT_EQ(16, display::TextFontHeight());
  EXPECT_EQ(0u, machine::ClockMilliseconds());  // the title page comes at once

  content::ShowArticle("QX0195.003", 1);
  EXPECT_TRUE(WindowShows(issue.articles[0].pages[0]));
  // One text row per frame: the 25th retrace at 59.15 Hz is 422.65 ms in.
  EXPECT_EQ(422u, machine::ClockMilliseconds());
  EXPECT_EQ(3, content::ShownPages());
  EXPECT_EQ(1, content::CurrentPage());
  EXPECT_EQ(16, display::TextFontHeight());

  for (const int page : {2, 3}) {
    content::NextPage("QX0195.003", 1);
    EXPECT_EQ(page, content::CurrentPage());
    EXPECT_TRUE(WindowShows(issue.articles[0].pages[page - 1])) << page;
  }
  // On the last page nothing changes, not even the character set.
  const machine::VideoMemory last = machine::Video();
  content::NextPage("QX0195.003", 1);
  EXPECT_EQ(3, content::CurrentPage());
  EXPECT_TRUE(last.plane == machine::Video().plane);
  EXPECT_EQ(16, display::TextFontHeight());

  for (const int page : {2, 1}) {
    content::PreviousPage("QX0195.003", 1);
    EXPECT_EQ(page, content::CurrentPage());
    EXPECT_TRUE(WindowShows(issue.articles[0].pages[page - 1])) << page;
  }
  const machine::VideoMemory first = machine::Video();
  content::PreviousPage("QX0195.003", 1);
  EXPECT_EQ(1, content::CurrentPage());
  EXPECT_TRUE(first.plane == machine::Video().plane);
  EXPECT_EQ(16, display::TextFontHeight());
}

TEST_F(ArticleViewerTest, TheBandMovesAsWholeRows) {
  const tools::IssueContent issue = MakeIssue(false);
  dir_.Write("QX0195.003", tools::BuildIssueFile(issue));
  ScopedCwd cwd(dir_.path());
  content::OpenIssue("QX0195.003");
  // Marks in the margins beside the window ride up with the band and leave
  // it; the rows above and below the band stay.
  display::FillBox(0, 40, 39, 47, 9);
  display::FillBox(680, 120, 719, 127, 3);
  display::FillBox(0, 39, 719, 39, 5);
  display::FillBox(0, 240, 719, 240, 6);
  content::ShowArticle("QX0195.003", 2);
  EXPECT_TRUE(WindowShows(issue.articles[1].pages[0]));
  for (int y = 40; y <= 239; ++y) {
    ASSERT_EQ(0, display::GetPixel(0, y)) << y;
    ASSERT_EQ(0, display::GetPixel(719, y)) << y;
  }
  EXPECT_EQ(5, display::GetPixel(0, 39));
  EXPECT_EQ(6, display::GetPixel(719, 240));
}

TEST_F(ArticleViewerTest, ShortArticlesAndArticleNumbersWithoutEntry) {
  const tools::IssueContent issue = MakeIssue(false);
  dir_.Write("qx0195.003", tools::BuildIssueFile(issue));
  ScopedCwd cwd(dir_.path());
  content::OpenIssue("QX0195.003");

  content::ShowArticle("QX0195.003", 2);
  const machine::VideoMemory shown = machine::Video();
  content::NextPage("QX0195.003", 2);
  content::PreviousPage("QX0195.003", 2);
  EXPECT_EQ(1, content::ShownPages());
  EXPECT_EQ(1, content::CurrentPage());
  EXPECT_TRUE(shown.plane == machine::Video().plane);

  // No entry 0 or 101: nothing is read or drawn.
  content::ShowArticle("QX0195.003", 0);
  content::ShowArticle("QX0195.003", 101);
  EXPECT_TRUE(shown.plane == machine::Video().plane);
  EXPECT_EQ(1, content::ShownPages());

  // A page count of 0: the page at its start offset (here the end page) comes in.
  content::ShowArticle("QX0195.003", 3);
  EXPECT_TRUE(WindowShows(issue.endPage));
  EXPECT_EQ(0, content::ShownPages());
}

TEST_F(ArticleViewerTest, SmallFormTitlePageFollowsItsIndex) {
  const tools::IssueContent issue = MakeIssue(true);
  dir_.Write("QX0296.003", tools::BuildIssueFile(issue));
  ScopedCwd cwd(dir_.path());
  content::OpenIssue("QX0296.003");
  EXPECT_TRUE(WindowShows(issue.titlePage));
  content::ShowArticle("QX0296.003", 1);
  content::NextPage("QX0296.003", 1);
  EXPECT_TRUE(WindowShows(issue.articles[0].pages[1]));
}

TEST_F(ArticleViewerTest, PageBeyondTheFileStopsTheProgram) {
  std::string bytes = tools::BuildIssueFile(MakeIssue(false));
  bytes[3103] = '\x70';  // article 1 now starts far behind the end
  dir_.Write("QX0195.003", bytes);
  ScopedCwd cwd(dir_.path());
  content::OpenIssue("QX0195.003");
  EXPECT_EXIT(content::ShowArticle("QX0195.003", 1), ::testing::ExitedWithCode(100), "");
}

}  // namespace
