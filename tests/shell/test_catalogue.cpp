// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/catalogue.h"
#include "support/test_support.h"

namespace {

using shell::GetIssueLabel;
using shell::IssueLabel;
using testing_support::TempDir;

// SetUp clears the catalogue before each test, because a scan only fills lists that are still
// empty and would otherwise keep the previous test's entries.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::ResetCatalogue(); }
  std::string Dir() const { return dir.path().string() + "/"; }
  TempDir dir;
};

// The label is characters three to six with a slash after the second pair: QX0195.003 gives 01/95,
// and a four-character name gives 01/ with nothing after the slash.
TEST(MakeIssueLabel, CharactersThreeToSix) {
  EXPECT_EQ(shell::MakeIssueLabel("QX0195.003"), "01/95");
  EXPECT_EQ(shell::MakeIssueLabel("ab1299.002"), "12/99");
  EXPECT_EQ(shell::MakeIssueLabel("QX01"), "01/");
}

// Only ten-character names with extension 002 (music) or 003 (issue) count, so the 9- and
// 11-character names, TORVEX.002, QX12.002 and the 004 file are skipped.
TEST_F(CatalogueTest, ListsTenCharacterNumberedNamesInDirectoryOrder) {
  for (const char* name : {"QX0195.002", "ab0195.002", "qx0296.002", "QX195.002", "QX01950.002", "TORVEX.002",
                           "QX12.002", "QX0397.003", "QX0397.004"}) {
    dir.Write(name, "");
  }
  shell::ScanIssueFiles(Dir());
  const auto& music = shell::MusicLabels();
  ASSERT_EQ(music.count, 3);
  EXPECT_EQ(music.labels[1], "01/95");  // AB0195.002: first two characters not examined
  EXPECT_EQ(music.labels[2], "01/95");  // QX0195.002
  EXPECT_EQ(music.labels[3], "02/96");
  ASSERT_EQ(shell::IssueLabels().count, 1);
  EXPECT_EQ(shell::IssueLabels().labels[1], "03/97");

  IssueLabel label = "keep";
  // Labels are numbered from 1, so index 0 and index 4, one past the three entries, leave the
  // label untouched.
  for (uint16_t index : {0, 4}) {
    GetIssueLabel(shell::kMusicList, index, label);
    EXPECT_EQ(label, "keep") << index;
  }
  GetIssueLabel(shell::kIssueList, 2, label);
  EXPECT_EQ(label, "keep");
  GetIssueLabel(shell::kMusicList, 3, label);
  EXPECT_EQ(label, "02/96");
  GetIssueLabel(shell::kIssueList, 1, label);
  EXPECT_EQ(label, "03/97");
}

TEST_F(CatalogueTest, FilledListsStayEmptyListsAreScannedAgain) {
  dir.Write("QX0195.002", "");
  shell::ScanIssueFiles(Dir());
  EXPECT_EQ(shell::MusicLabels().count, 1);
  EXPECT_EQ(shell::IssueLabels().count, 0);
  IssueLabel label = "keep";
  GetIssueLabel(shell::kIssueList, 1, label);
  EXPECT_EQ(label, "keep");

  dir.Write("QX0295.002", "");
  dir.Write("qx0295.003", "");
  shell::ScanIssueFiles(Dir());
  EXPECT_EQ(shell::MusicLabels().count, 1);  // not seen: the list was filled
  ASSERT_EQ(shell::IssueLabels().count, 1);
  EXPECT_EQ(shell::IssueLabels().labels[1], "02/95");
}

TEST_F(CatalogueTest, AtMostFourHundred) {
  for (int i = 0; i < 450; ++i) {
    char name[16];
    // The names run from QA0190.002 at i 0 to QD1099.002 at i 399 (letter A+3, month 99/10+1 = 10,
    // year 9+90 = 99), and the fifty QE names lie past the cap.
    std::snprintf(name, sizeof name, "Q%c%02d%02d.002", 'A' + i / 100, i % 100 / 10 + 1, i % 10 + 90);
    dir.Write(name, "");
  }
  shell::ScanIssueFiles(Dir());
  const auto& music = shell::MusicLabels();
  ASSERT_EQ(music.count, 400);
  EXPECT_EQ(music.labels[1], "01/90");      // QA0190.002
  EXPECT_EQ(music.labels[400], "10/99");    // QD1099.002, the last before QE....
}

}  // namespace
