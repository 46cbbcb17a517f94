// SPDX-License-Identifier: MIT
// The main menu loop driven by scripts: the list cursor and its window,
// paging, buttons, and the issue change.
#include <string>

#include "host/host.h"

#include "content/article_viewer.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "input/mouse.h"
#include "shell/main_menu.h"
#include "shell/place.h"
#include "shell/startup.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + "\n";
  return out;
}

MagazinePlan OneIssue(int articles) {
  return MagazinePlan{{{"QX0195.003", articles, 2}}, {"QX0195.002"}};
}

class MainMenuTest : public ReaderTest {
 protected:
  void Run(const std::string& script) {
    StartReader(script);
    shell::RunMainMenu();
  }
};

struct WalkCase {
  int articles;
  std::string script;
  int selected, row, firstShown;
};

TEST_F(MainMenuTest, CursorAndWindowFollowTheKeys) {
  const WalkCase cases[] = {
      {25, "", 1, 1, 1},
      {25, Repeat("key Down", 12), 13, 9, 5},
      {25, Repeat("key Down", 12) + Repeat("key Up", 8), 5, 1, 5},
      {25, Repeat("key Down", 12) + Repeat("key Up", 9), 4, 1, 4},
      {10, Repeat("key Down", 8), 9, 9, 1},
      {10, Repeat("key Down", 9), 10, 9, 2},
      {3, Repeat("key Down", 5), 3, 3, 1},
      {3, "key Up\nkey Left\nkey Right\nkey x\n", 1, 1, 1},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.articles) + " articles, script:\n" + c.script);
    MakeMagazine(OneIssue(c.articles));
    Run(c.script);
    EXPECT_EQ(shell::SelectedArticle(), c.selected);
    EXPECT_EQ(shell::CursorRow(), c.row);
    EXPECT_EQ(ListBoxDifferences(c.firstShown, c.row), "");
    TearDown();
  }
}

TEST_F(MainMenuTest, PagingWaitsForAnArticleAndEnterShowsEachArticleOnce) {
  MakeMagazine(OneIssue(3));
  // Paging before any article was shown does nothing.
  Run("key PgDn\nkey PgUp\nkey PgDn\n");
  EXPECT_EQ(content::ShownPages(), 0);
  EXPECT_EQ(shell::ShownArticle(), 0);
  EXPECT_EQ(PageDifferences("QX0195.003", content::TitlePageOffset()), "");
  TearDown();

  MakeMagazine(OneIssue(3));
  Run("key Enter\nkey PgDn\nkey Enter\n");  // Enter on the shown article keeps page 2
  EXPECT_EQ(shell::ShownArticle(), 1);
  EXPECT_EQ(content::CurrentPage(), 2);
  EXPECT_EQ(PageDifferences("QX0195.003", PageOffset(1, 2)), "");
  TearDown();

  MakeMagazine(OneIssue(3));
  Run("key Enter\nkey PgDn\nkey Down\nkey Down\nkey Enter\nkey PgDn\nkey PgDn\nkey PgUp\n");
  EXPECT_EQ(shell::ShownArticle(), 3);
  EXPECT_EQ(content::CurrentPage(), 1);
  EXPECT_EQ(PageDifferences("QX0195.003", PageOffset(3, 1)), "");
}

// Main buttons are 22 pixels wide from these x, on y 454..475.
constexpr int kPgDnButton = 403, kDownButton = 474, kEnterButton = 506, kExitButton = 642;

std::string ClickButton(int left) {
  return "click " + std::to_string(left + 10) + " 464\n";
}

struct ButtonCase {
  std::string name;
  std::string script;
  int selected, shown, page;
  int pressed;  // left edge of the last button pressed, 0 for none
};

TEST_F(MainMenuTest, ButtonsActAsTheirKeysOnlyWhenReleasedInside) {
  const std::string down = ClickButton(kDownButton);
  const ButtonCase cases[] = {
      {"down button", down + down, 3, 0, 1, kDownButton},
      {"enter and next page", down + ClickButton(kEnterButton) + ClickButton(kPgDnButton), 2, 2, 2, kPgDnButton},
      {"released outside", "move 484 464\ndown\nmove 520 464\nup\n", 1, 0, 1, kDownButton},
      {"out and back in", "move 484 464\ndown\nmove 520 464\nmove 480 460\nup\n", 2, 0, 1, kDownButton},
      {"outside every button", "click 380 450\nclick 436 464\n", 1, 0, 1, 0},
      {"ctrl+a is a click", "move 484 464\nkey Ctrl+A\n", 2, 0, 1, kDownButton},
      {"exit button ends the loop", ClickButton(kExitButton) + down, 1, 0, 1, kExitButton},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMagazine(OneIssue(3));
    Run(c.script);
    EXPECT_EQ(shell::SelectedArticle(), c.selected);
    EXPECT_EQ(shell::ShownArticle(), c.shown);
    EXPECT_EQ(content::CurrentPage(), c.page);
    if (c.pressed != 0) {
      // Back in its raised look.
      EXPECT_EQ(display::GetPixel(c.pressed, 454), 15);
      EXPECT_EQ(display::GetPixel(c.pressed + 21, 475), 8);
    }
    TearDown();
  }
}

TEST_F(MainMenuTest, IssueChangeStartsOverOnTheNewIssue) {
  MakeMagazine(MagazinePlan{{{"QX0195.003", 12, 2}, {"QX0295.003", 5, 2}}, {"QX0195.002"}});
  // Article 3 shown on page 2, cursor on article 11; then issue 02/95 is chosen
  // and PgDn must not page.
  Run("key Down\nkey Down\nkey Enter\nkey PgDn\n" + Repeat("key Down", 8) +
      "key Alt+N\nkey PgDn\nkey Enter\nkey PgDn\nkey PgUp\n");
  EXPECT_EQ(shell::CurrentIssueFile(), "QX0295.003");
  EXPECT_EQ(shell::SelectedArticle(), 1);
  EXPECT_EQ(shell::CursorRow(), 1);
  EXPECT_EQ(shell::ShownArticle(), 0);
  EXPECT_EQ(content::ShownPages(), 0);
  EXPECT_EQ(ListBoxDifferences(1, 1), "");
  EXPECT_EQ(PageDifferences("QX0295.003", content::TitlePageOffset()), "");
}

// A build wrote the magazine again while an article's second page was shown
// (--watch): the reader shows the new magazine at that place, as a fresh
// start reaching it by keys does.
TEST_F(MainMenuTest, AMagazineBuiltAgainOpensAtThePlaceShown) {
  const std::string toPlace = "key Down\nkey Enter\nwait 100\nkey PgDn\nwait 100\n";
  MakeMagazine(OneIssue(3));
  Run(toPlace);
  ASSERT_EQ(shell::FormatPlace(shell::CurrentPlace()), "QX0195/2/2");
  const std::vector<uint8_t> before = ScreenPixels();

  WriteMagazine(dir_->path(), OneIssue(5));
  host::HostOptions options;
  options.headless = true;
  options.scriptPath = dir_->Write("after.txt", "wait 100\n").string();
  std::string error;
  ASSERT_TRUE(host::HostStart(options, error)) << error;
  shell::ReopenAfterBuild();
  shell::RunMainMenu();
  EXPECT_EQ(shell::FormatPlace(shell::CurrentPlace()), "QX0195/2/2");
  const std::vector<uint8_t> reopened = ScreenPixels();
  EXPECT_NE(Differences(reopened, before, 720, 0, 0), "");

  Run(toPlace);
  EXPECT_EQ(Differences(reopened, ScreenPixels(), 720, 0, 0), "");
}

}  // namespace
}  // namespace reader_test
