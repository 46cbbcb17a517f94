// SPDX-License-Identifier: MIT
// The end screen as the running reader leaves it, from headless snapshots:
// the end page of the issue that is current at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "host/screen_render.h"
#include "machine/vga.h"
#include "support/test_support.h"
#include "test_main_menu_fixture.h"

namespace {

using testing_support::RunProcess;
using testing_support::TempDir;

constexpr size_t kPage = machine::kTextPageBytes;

// An end page of its own for each issue, in many colours, without blinking
// cells so that the picture does not depend on the blink phase.
std::string EndPage(char letter) {
  std::string page(kPage, '\0');
  for (size_t cell = 0; cell < kPage / 2; ++cell) {
    page[cell * 2] = static_cast<char>(cell % 7 == 0 ? 0xDB : letter + cell % 5);
    page[cell * 2 + 1] = static_cast<char>((cell / 3) % 0x80);
  }
  return page;
}

void ReplaceEndPage(const std::filesystem::path& issue, const std::string& page) {
  std::fstream file(issue, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(issue) - kPage));
  file.write(page.data(), static_cast<std::streamsize>(page.size()));
}

// Runs the reader on the magazine with a script that snaps the end screen.
std::filesystem::path RunToTheEnd(const TempDir& dir, const std::string& mainMenuKeys) {
  const auto script = dir.Write("script.txt", "key Enter\nwait 5\n" + mainMenuKeys + "key Esc\nwait 100\nsnap end\n");
  const auto result = RunProcess({TORVEX_BINARY, "--headless", "--script", script.string(), "--snap-dir",
                                  dir.path().string(), dir.path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // Standard output is no terminal here: the end page is not printed to it.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  return dir.path() / "end.png";
}

// The snapshot shows the page cell for cell in 16-line cells; the cell with
// the blinking cursor (column 80, row 24) is left out.
void ExpectEndScreen(const std::filesystem::path& png, const std::string& page) {
  ASSERT_TRUE(std::filesystem::exists(png));
  machine::TextScreen text{};
  std::copy(page.begin(), page.end(), text.mem.begin());
  text.maxScanLine = 15;
  std::vector<uint32_t> expected(host::kTextScreenWidth * host::kTextScreenHeight);
  host::RenderText(text, machine::Font8x16(), {true, false}, expected.data());
  const tools::RgbImage image = tools::ReadPng(png, host::kTextScreenWidth, host::kTextScreenHeight);
  int differing = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (x / 9 == 79 && y / 16 == 23) continue;
      const uint8_t* p = &image.rgb[(y * image.width + x) * 3];
      differing += (0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]) != expected[y * image.width + x];
    }
  }
  EXPECT_EQ(differing, 0);
}

class ExitScreenSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    reader_test::WriteMagazine(dir.path(), {{{"QX0195.003"}, {"QX0295.003"}}, {"QX0195.002"}});
    ReplaceEndPage(dir.path() / "QX0195.003", EndPage('A'));
    ReplaceEndPage(dir.path() / "QX0295.003", EndPage('a'));
  }
  TempDir dir;
};

TEST_F(ExitScreenSnapshot, ShowsTheEndPageOfTheIssueOpenAtStart) {
  ExpectEndScreen(RunToTheEnd(dir, ""), EndPage('A'));
}

TEST_F(ExitScreenSnapshot, FollowsAnIssueChosenInTheIssuePanel) {
  ExpectEndScreen(RunToTheEnd(dir, "key Alt+N\nwait 5\nkey PgDn\nwait 5\nkey Enter\nwait 5\n"), EndPage('a'));
}

}  // namespace
