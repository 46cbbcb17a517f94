// SPDX-License-Identifier: MIT
// The issue panel driven by scripts: two independent lists, the names it
// composes, when the music restarts, and what it reports.
#include <filesystem>
#include <string>

#include "machine/vga.h"
#include "shell/issue_panel.h"
#include "shell/startup.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

using IssuePanelTest = ReaderTest;

MagazinePlan Issues(int issues, int musicFiles) {
  MagazinePlan plan;
  for (int i = 1; i <= issues; ++i) {
    plan.issues.push_back({"QX" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "95.003", 3, 1});
  }
  for (int i = 1; i <= musicFiles; ++i) plan.music.push_back("QX0" + std::to_string(i) + "95.002");
  return plan;
}

// Panel buttons (screen pixels inside each).
const std::string kMusicDown = "click 463 234\n", kIssueDown = "click 463 285\n";
const std::string kConfirm = "click 450 316\n", kCancel = "click 450 347\n";

struct PanelCase {
  std::string name;
  std::string script;
  std::string startMusic, startIssue;  // empty: what start-up chose (01/95)
  bool changed;
  std::string music, issue;
};

TEST_F(IssuePanelTest, ChoosesMusicAndIssueIndependently) {
  const PanelCase cases[] = {
      {"confirm at once takes the first entries", "key Enter\n", "QX0295.002", "QX0295.003", true,
       "QX0195.002", "QX0195.003"},
      {"current pair changes nothing", "key Enter\n", "", "", false, "QX0195.002", "QX0195.003"},
      {"another issue with its music", "key Down\nkey PgDn\nkey Enter\n", "", "", true, "QX0295.002",
       "QX0295.003"},
      {"only another music", "key Down\nkey Enter\n", "", "", false, "QX0295.002", "QX0195.003"},
      {"only another issue", "key PgDn\nkey PgDn\nkey Enter\n", "", "", true, "QX0195.002", "QX0395.003"},
      {"up stops at the first entry", "key PgDn\nkey PgUp\nkey PgUp\nkey Up\nkey Enter\n", "", "", false,
       "QX0195.002", "QX0195.003"},
      {"a 3-entry list stops at its end, the other keeps its place",
       "key Down\nkey Down\nkey Down\nkey Down\nkey PgDn\nkey Enter\n", "", "", true, "QX0395.002",
       "QX0295.003"},
      {"Esc after moving", "key Down\nkey PgDn\nkey Esc\n", "", "", false, "QX0195.002", "QX0195.003"},
      {"cancel button after moving", "key Down\nkey PgDn\n" + kCancel, "", "", false, "QX0195.002",
       "QX0195.003"},
      {"list buttons and confirm", kMusicDown + kIssueDown + kIssueDown + kConfirm, "", "", true,
       "QX0295.002", "QX0395.003"},
      {"released outside the button", "move 463 234\ndown\nmove 463 260\nup\nkey Enter\n", "", "", false,
       "QX0195.002", "QX0195.003"},
      {"extended keys of no meaning here", "key Left\nkey Right\nkey Alt+C\nkey Enter\n", "", "", false,
       "QX0195.002", "QX0195.003"},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMagazine(Issues(3, 3));
    StartReader(c.script);
    if (!c.startMusic.empty()) shell::SetCurrentMusicFile(c.startMusic);
    if (!c.startIssue.empty()) shell::SetCurrentIssueFile(c.startIssue);
    EXPECT_EQ(shell::RunIssuePanel(), c.changed);
    EXPECT_EQ(shell::CurrentMusicFile(), c.music);
    EXPECT_EQ(shell::CurrentIssueFile(), c.issue);
    TearDown();
  }
}

// Whether the entry " label " is drawn at list x, window row: over the first
// 15 pixel rows of each character cell, glyph bits in colour ink, the other
// pixels in paper (any colour but ink when paper is negative).
bool EntryShown(const std::vector<uint8_t>& pixels, int x, int row, const std::string& label, int ink,
                int paper) {
  const std::string text = " " + label + " ";
  const uint8_t* font = machine::Font8x16();
  for (size_t i = 0; i < text.size(); ++i) {
    for (int gy = 0; gy < 15; ++gy) {
      const uint8_t bits = font[static_cast<uint8_t>(text[i]) * 16 + gy];
      for (int b = 0; b < 8; ++b) {
        const uint8_t c = PixelAt(pixels, x + static_cast<int>(i) * 8 + b, 209 + 15 * row + gy);
        const bool glyph = (bits & (0x80 >> b)) != 0;
        if (glyph && c != ink) return false;
        if (!glyph && (paper >= 0 ? c != paper : c == ink)) return false;
      }
    }
  }
  return true;
}

TEST_F(IssuePanelTest, TwelveIssuesScrollTheIssueListOnly) {
  MakeMagazine(Issues(12, 3));
  std::string script;
  for (int i = 0; i < 11; ++i) script += "key PgDn\n";
  StartReader(script + "snap twelve\nkey Enter\n");
  EXPECT_TRUE(shell::RunIssuePanel());
  EXPECT_EQ(shell::CurrentIssueFile(), "QX1295.003");
  EXPECT_EQ(shell::CurrentMusicFile(), "QX0195.002");

  const std::vector<uint8_t> shown = SnapPixels(snaps_ / "twelve.png");
  ASSERT_EQ(shown.size(), 720u * 480u);
  // Issues 4..12 in rows 1..9: the ones that lost the mark black on white,
  // the twelfth marked white on blue.
  for (int row = 1; row <= 8; ++row) {
    const int issue = row + 3;
    const std::string label = (issue < 10 ? "0" : "") + std::to_string(issue) + "/95";
    EXPECT_TRUE(EntryShown(shown, 352, row, label, 0, 15)) << "row " << row;
  }
  EXPECT_TRUE(EntryShown(shown, 352, 9, "12/95", 15, 1));
  // The music list is where it was: 01/95 marked, the others in black on the artwork.
  EXPECT_TRUE(EntryShown(shown, 264, 1, "01/95", 15, 1));
  EXPECT_TRUE(EntryShown(shown, 264, 2, "02/95", 0, -1));
  EXPECT_TRUE(EntryShown(shown, 264, 3, "03/95", 0, -1));
}

TEST_F(IssuePanelTest, WithAnEmptyListTheCurrentFileStays) {
  MakeMagazine(Issues(2, 2));
  // The catalogue looks in the program's directory; here one holds only music
  // and one nothing at all.
  const std::filesystem::path onlyMusic = dir_->path() / "only-music";
  std::filesystem::create_directory(onlyMusic);
  std::filesystem::copy_file(dir_->path() / "QX0295.002", onlyMusic / "QX0295.002");

  StartReader("key Enter\n");
  shell::SetProgramDir(onlyMusic.string() + "/");
  EXPECT_FALSE(shell::RunIssuePanel());
  EXPECT_EQ(shell::CurrentMusicFile(), "QX0295.002");
  EXPECT_EQ(shell::CurrentIssueFile(), "QX0195.003");
  TearDown();

  MakeMagazine(Issues(2, 2));
  std::filesystem::create_directory(dir_->path() / "empty");
  StartReader("key Down\nkey PgDn\nkey Enter\n");
  shell::SetProgramDir((dir_->path() / "empty").string() + "/");
  EXPECT_FALSE(shell::RunIssuePanel());
  EXPECT_EQ(shell::CurrentMusicFile(), "QX0195.002");
  EXPECT_EQ(shell::CurrentIssueFile(), "QX0195.003");
}

}  // namespace
}  // namespace reader_test
