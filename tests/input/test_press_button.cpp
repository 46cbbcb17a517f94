// SPDX-License-Identifier: MIT
// PressButton driven by a headless script: the result depends on where the
// pointer is when the mouse button is let go.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "input/buttons.h"
#include "input_fixture.h"
#include "support/test_support.h"

namespace {

class PressButtonTest : public InputTest {
 protected:
  // Starts the headless host on script with the left button held over the button.
  void HoldOverButton(const std::string& script) {
    const std::filesystem::path path = dir_.path() / "script.txt";
    std::ofstream(path) << script;
    host::HostOptions options;
    options.headless = true;
    options.scriptPath = path.string();
    options.snapDir = dir_.path().string();
    std::string error;
    ASSERT_TRUE(host::HostStart(options, error)) << error;
    display::SetGraphicsMode();
    display::FillBox(0, 0, 719, 479, 7);
    machine::MouseHostMoveTo(kButton.left - 80 + 10, kButton.top + 5);
    machine::MouseHostSetButtons(1);
    input::ShowPointer();
  }

  void TearDown() override { host::ResetHost(); }

  // The colour of screen pixel (x, y) in snapshot NAME.png, as a palette index.
  int SnapPixel(const std::string& name, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (dir_.path() / (name + ".png")).c_str())) return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    for (int c = 0; c < 16; ++c) {
      const machine::Rgb& p = machine::kPalette[c];
      if (p.r == rgb[at] && p.g == rgb[at + 1] && p.b == rgb[at + 2]) return c;
    }
    return -1;
  }

  static constexpr input::ButtonRect kButton{200, 100, 230, 120};
  testing_support::TempDir dir_;
};

struct PressCase {
  const char* name;
  const char* script;
  uint8_t result;
};

TEST_F(PressButtonTest, ResultDependsOnThePointerAtTheRelease) {
  const PressCase cases[] = {
      {"released inside", "wait 3\nup\n", 7},
      {"out and back in", "move 300 110\nmove 229 120\nup\n", 7},
      {"released outside", "move 215 110\nmove 231 110\nup\n", 0},
      {"released just above", "move 215 99\nup\n", 0},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    HoldOverButton(c.script);
    EXPECT_EQ(input::PressButton(kButton, 7), c.result);
    EXPECT_EQ(input::PollMouse(), 0);
    input::HidePointer();
    // Raised again: top-left white, bottom-right dark grey.
    EXPECT_EQ(display::GetPixel(kButton.left, kButton.top), 15);
    EXPECT_EQ(display::GetPixel(kButton.right, kButton.bottom), 8);
    EXPECT_EQ(display::GetPixel(kButton.left, kButton.bottom), 8);
  }
}

TEST_F(PressButtonTest, TheLookFollowsThePointerAcrossTheEdge) {
  HoldOverButton(
      "wait 2\nsnap held\nmove 300 110\nwait 2\nsnap out\nmove 215 110\nwait 2\nsnap in\n"
      "move 300 110\nwait 2\nsnap out-again\nup\n");
  EXPECT_EQ(input::PressButton(kButton, 7), 0);
  // Pressed: the top-left corner dark, the bottom-right one white; raised the reverse.
  struct Look {
    const char* snap;
    int topLeft, bottomRight;
  };
  for (const Look& look : {Look{"held", 8, 15}, Look{"out", 15, 8}, Look{"in", 8, 15}, Look{"out-again", 15, 8}}) {
    EXPECT_EQ(SnapPixel(look.snap, kButton.left, kButton.top), look.topLeft) << look.snap;
    EXPECT_EQ(SnapPixel(look.snap, kButton.right, kButton.bottom), look.bottomRight) << look.snap;
  }
}

}  // namespace
