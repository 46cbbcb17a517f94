// SPDX-License-Identifier: MIT
// The setup screen as the running reader shows it, taken from headless
// snapshots and compared with the form drawn from the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "host/screen_render.h"
#include "machine/vga.h"
#include "setup/setup_screen.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::TempDir;

struct Recolour {
  int column, row, length;
  uint8_t attribute;
};

// The form page with some cells recoloured and some text written over it,
// rendered as the monitor shows it.
std::vector<uint32_t> ExpectedScreen(const std::vector<Recolour>& recolours,
                                     const std::vector<std::pair<std::pair<int, int>, std::string>>& texts) {
  machine::TextScreen text{};
  std::copy(setup::SetupScreenPage.begin(), setup::SetupScreenPage.end(), text.mem.begin());
  text.maxScanLine = 15;
  for (const auto& [at, s] : texts) {
    for (size_t i = 0; i < s.size(); ++i) text.mem[(at.second - 1) * 160 + (at.first - 1 + i) * 2] = s[i];
  }
  for (const Recolour& r : recolours) {
    for (int i = 0; i < r.length; ++i) text.mem[(r.row - 1) * 160 + (r.column - 1 + i) * 2 + 1] = r.attribute;
  }
  std::vector<uint32_t> out(host::kTextScreenWidth * host::kTextScreenHeight);
  host::RenderText(text, machine::Font8x16(), {true, false}, out.data());
  return out;
}

// Compares a snapshot with the expected picture, leaving out the one cell
// where the blinking cursor stands.
void ExpectSnapshot(const std::filesystem::path& png, const std::vector<uint32_t>& expected, int cursorColumn,
                    int cursorRow) {
  ASSERT_TRUE(std::filesystem::exists(png)) << png;
  const tools::RgbImage image = tools::ReadPng(png, host::kTextScreenWidth, host::kTextScreenHeight);
  int differing = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (x / 9 + 1 == cursorColumn && y / 16 + 1 == cursorRow) continue;
      const uint8_t* p = &image.rgb[(y * image.width + x) * 3];
      const uint32_t word = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      differing += word != expected[y * image.width + x];
    }
  }
  EXPECT_EQ(differing, 0) << png.filename();
}

TEST(SetupSnapshot, ReaderShowsTheFormAndTheDialogOnIt) {
  TempDir dir;
  const std::string program(2000, 'P');
  dir.Write("TORVEX.EXE", program);
  dir.Write("TORVEX.002", "");
  dir.Write("QX0195.002", "not needed: the setup is cancelled");
  dir.Write("QX0195.003", std::string(8000, ' '));
  dir.Write("script.txt",
            "snap form\n"
            "key Right\nkey Enter\nkey Right\nkey Enter\n"
            "snap fields\n"
            "key Esc\n");
  const auto result = RunProcess({TORVEX_BINARY, "--headless", "--script", (dir.path() / "script.txt").string(),
                                  "--snap-dir", dir.path().string(), dir.path().string()});
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  // Cancelled: the settings are not written.
  EXPECT_EQ(ReadFileBytes(dir.path() / "TORVEX.EXE"), program);

  // The stored options (the initial ones) in yellow, Continue under the cursor.
  const std::vector<Recolour> initial{{16, 11, 11, 14}, {16, 13, 5, 14}, {16, 15, 3, 14}, {16, 17, 3, 14}};
  std::vector<Recolour> form = initial;
  form.push_back({27, 19, 10, 31});
  ExpectSnapshot(dir.path() / "form.png", ExpectedScreen(form, {}), 37, 19);

  // Change, GUS chosen: its presets shown, the cursor on the first port.
  std::vector<Recolour> fields = initial;
  fields[0] = {16, 11, 11, 7};
  fields.push_back({27, 11, 5, 14});
  fields.push_back({16, 13, 5, 31});
  fields.push_back({69, 11, 7, 7});
  fields.push_back({69, 13, 5, 7});
  ExpectSnapshot(dir.path() / "fields.png", ExpectedScreen(fields, {{{69, 11}, " 44000 "}, {{69, 13}, " 128 "}}), 21,
                 13);
}

}  // namespace
