// SPDX-License-Identifier: MIT
// Magazines made for the tests of the main screen and its panels, and a
// reader brought up to its main menu in this process, headless, with a script.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "setup/settings_record.h"
#include "support/test_support.h"

namespace reader_test {

struct IssuePlan {
  std::string name;  // e.g. QX0195.003
  int articles = 3;
  int pagesPerArticle = 2;
};

struct MagazinePlan {
  std::vector<IssuePlan> issues;
  std::vector<std::string> music;  // e.g. QX0195.002
};

// Writes TORVEX.EXE (a patterned picture whose lower part holds distinct panel
// artwork), TORVEX.002, the issue files and the music modules into dir.
void WriteMagazine(const std::filesystem::path& dir, const MagazinePlan& plan);
// The title of an article of the issue numbered from 1 in the magazine's order.
std::string ArticleTitle(int issue, int article);

// "" when the two pictures of a region width pixels wide match, else how
// many pixels differ and where the first one lies (relative to x0, y0).
std::string Differences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width,
                        int x0, int y0);

// Colour index of each pixel of rows 0..479.
std::vector<uint8_t> ScreenPixels();
uint8_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y);
// Rows 0..479 of all four planes.
std::vector<uint8_t> VisiblePlanes();
// A snapshot PNG turned back into palette indices.
std::vector<uint8_t> SnapPixels(const std::filesystem::path& png);

class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Makes the magazine and changes into it.
  void MakeMagazine(const MagazinePlan& plan);
  // Resets every module, starts the headless host on script and brings the
  // reader up as start-up does: graphics, glyph sheet, main screen, mouse,
  // pointer area, music. The main menu is not entered.
  void StartReader(const std::string& script);
  // The list box as drawn now (x 264..663, y 253..446).
  static std::vector<uint8_t> ListBox();
  // Differences of the list box from ExpectedListBox.
  static std::string ListBoxDifferences(int first, int markedRow);
  // Differences of the page window from ExpectedPage.
  static std::string PageDifferences(const std::string& fileName, uint32_t offset);
  // The list box redrawn from scratch: titles first..first+8 of the open
  // issue in rows 1..9, row markedRow marked. Leaves the screen as it found it.
  static std::vector<uint8_t> ExpectedListBox(int first, int markedRow);
  // The page window (x 40..679, y 40..239) as drawn now, and as a fresh
  // drawing of the page at offset in fileName would leave it.
  static std::vector<uint8_t> PageWindow();
  static std::vector<uint8_t> ExpectedPage(const std::string& fileName, uint32_t offset);
  // Offset of page (1-based) of article (1-based) of the open issue.
  static uint32_t PageOffset(int article, int page);

  // The sound settings the reader starts its music with.
  setup::SoundSettings settings_ = setup::kInitialSettings;
  std::unique_ptr<testing_support::TempDir> dir_;
  std::unique_ptr<testing_support::ScopedCwd> cwd_;
  std::filesystem::path snaps_;
};

}  // namespace reader_test
