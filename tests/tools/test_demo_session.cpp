// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "common/png_image.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::RunProcess;
using testing_support::TempDir;
using tool_test::DemoDir;
using tool_test::Tool;

// Pixels of colour (r, g, b) in a rectangle of a 720-wide snapshot.
int CountColour(const tools::RgbImage& image, int x1, int y1, int x2, int y2, uint8_t r, uint8_t g, uint8_t b) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      n += p[0] == r && p[1] == g && p[2] == b;
    }
  return n;
}

// The demo magazine built by the tools as the build does, then opened by the
// reader itself: the main screen shows the picture, the title page, the
// issue label and the article titles.
TEST(DemoSessionTest, TheReaderOpensTheDemoMagazine) {
  TempDir dir;
  const std::string mag = dir.path().string() + "/";
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
  ASSERT_EQ(0, Tool({"font", font, mag + "TORVEX.002"}).exitCode);
  ASSERT_EQ(0, Tool({"picture", "--demo", mag + "picture.pcx"}).exitCode);
  ASSERT_EQ(0, Tool({"program", "--picture", mag + "picture.pcx", "--settings", "device=1", mag + "TORVEX.EXE"}).exitCode);
  for (const std::string issue : {"QX0126", "QX0226"}) {
    ASSERT_EQ(0, Tool({"issue", (DemoDir() / issue).string(), mag + issue + ".003"}).exitCode);
    ASSERT_EQ(0, Tool({"module", (DemoDir() / issue / "music.txt").string(), mag + issue + ".002"}).exitCode);
  }
  const auto script = dir.Write("script.txt", "key Enter\nwait 5\nsnap main\nkey Esc\nwait 100\n");
  auto run = RunProcess({TORVEX_BINARY, "--headless", "--script", script.string(), "--snap-dir", mag, mag});
  ASSERT_EQ(0, run.exitCode) << run.out << run.err;

  const tools::RgbImage main = tools::ReadPng(dir.path() / "main.png", 720, 480);
  // Titles in dark red in the white list box, the label in the blue label box.
  EXPECT_GT(CountColour(main, 264, 253, 663, 446, 170, 0, 0), 500);
  EXPECT_GT(CountColour(main, 530, 10, 610, 32, 170, 0, 0), 50);
  EXPECT_GT(CountColour(main, 530, 10, 610, 32, 0, 0, 170), 500);
  // The title page fills the page area: its banner is yellow.
  EXPECT_GT(CountColour(main, 40, 40, 679, 239, 255, 255, 85), 500);
  // The key guide and the buttons are the picture's.
  EXPECT_GT(CountColour(main, 6, 249, 255, 476, 170, 170, 170), 10000);
}

}  // namespace
