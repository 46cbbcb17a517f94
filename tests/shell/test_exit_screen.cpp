// SPDX-License-Identifier: MIT
// The exit screen: each effect leaves exactly the issue's end page, and the
// end page in its terminal form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/host.h"
#include "machine/vga.h"
#include "shell/exit_screen.h"
#include "support/test_support.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

constexpr size_t kPage = machine::kTextPageBytes;

// An end page in which every cell differs from its neighbours and the
// attributes run through all 256 values, blinking and bright backgrounds too.
std::string EndPage(int seed) {
  std::string page(kPage, '\0');
  for (size_t cell = 0; cell < kPage / 2; ++cell) {
    page[cell * 2] = static_cast<char>((cell * 31 + seed) % 256);
    page[cell * 2 + 1] = static_cast<char>((cell + seed * 17) % 256);
  }
  return page;
}

std::string VisiblePage() {
  const auto& mem = machine::Text().mem;
  return std::string(mem.begin(), mem.begin() + kPage);
}

class ExitScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetHost();
    machine::ResetVga();
    // The issue file: an index and pages in front, the end page last.
    dir.Write("QX0195.003", std::string(12345, 'x') + EndPage(1));
    dir.Write("qx0295.003", std::string(4321, 'y') + EndPage(2));
  }
  // Something on the screen and in the register's upper bits beforehand.
  void DirtyScreen() {
    auto& text = machine::Text();
    std::fill(text.mem.begin(), text.mem.begin() + kPage, 0x5A);
    text.maxScanLine = 0x40 | 15;
    text.attribute = 0x1E;
    machine::TextGotoXY(3, 3);
  }
  TempDir dir;
  ScopedCwd cwd{dir.path()};
};

TEST_F(ExitScreen, EveryEffectLeavesTheEndPage) {
  for (int effect = 1; effect <= shell::kExitEffects; ++effect) {
    SCOPED_TRACE(effect);
    DirtyScreen();
    shell::LoadEndPage("QX0195.003");
    shell::RunExitEffect(effect);
    EXPECT_TRUE(VisiblePage() == EndPage(1));
    const machine::TextScreen& text = machine::Text();
    EXPECT_EQ(text.cursorColumn, 80);
    EXPECT_EQ(text.cursorRow, 24);
    EXPECT_EQ(text.attribute, 7);
    EXPECT_EQ(text.maxScanLine, 0x40 | 15);
  }
}

TEST_F(ExitScreen, StretchKeepsTheRegistersOtherBits) {
  machine::Text().maxScanLine = 0xE0 | 15;
  shell::SetMaxScanLine(30);
  EXPECT_EQ(machine::Text().maxScanLine, 0xE0 | 30);
  shell::SetMaxScanLine(15);
  EXPECT_EQ(machine::Text().maxScanLine, 0xE0 | 15);
}

TEST_F(ExitScreen, RandomEffectShowsTheNamedIssuesEndPage) {
  DirtyScreen();
  shell::ShowExitScreen("QX0295.003");
  EXPECT_TRUE(VisiblePage() == EndPage(2));
  EXPECT_EQ(machine::Text().cursorColumn, 80);
  EXPECT_EQ(machine::Text().cursorRow, 24);
  DirtyScreen();
  shell::ShowExitScreen("QX0195.003");
  EXPECT_TRUE(VisiblePage() == EndPage(1));
}

TEST_F(ExitScreen, IssueFileTooShortOrMissingStopsWithRuntimeError) {
  dir.Write("QX0395.003", std::string(3999, 'z'));
  EXPECT_EXIT(shell::ShowExitScreen("QX0395.003"), testing::ExitedWithCode(100), "");
  EXPECT_EXIT(shell::ShowExitScreen("QX0495.003"), testing::ExitedWithCode(2), "");
}

TEST_F(ExitScreen, EndPageForTheTerminal) {
  auto& mem = machine::Text().mem;
  for (size_t i = 0; i < kPage; i += 2) mem[i] = ' ', mem[i + 1] = 0x07;
  const uint8_t cells[] = {'A', 0x07, 'B', 0x1E, 0xDB, 0x8C, 0xDB, 0x8C, 0x00, 0x07};
  std::copy(std::begin(cells), std::end(cells), mem.begin());
  const std::string out = shell::EndPageAnsi();
  const std::string firstRow = out.substr(0, out.find('\n') + 1);
  EXPECT_EQ(firstRow,
            "\x1b[0;38;2;170;170;170;48;2;0;0;0mA"
            "\x1b[0;38;2;255;255;85;48;2;0;0;170mB"
            "\x1b[0;38;2;255;85;85;48;2;0;0;0;5m\u2588\u2588"
            "\x1b[0;38;2;170;170;170;48;2;0;0;0m " +
                std::string(75, ' ') + "\x1b[0m\n");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 25);
}

}  // namespace
