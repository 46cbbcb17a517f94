// PressButton driven by a headless script: the result depends on where the
// pointer is when the mouse button is let go.
#include <filesystem>
#include <fstream>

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
    platform::HostOptions options;
    options.headless = true;
    options.scriptPath = path.string();
    std::string error;
    ASSERT_TRUE(platform::HostStart(options, error)) << error;
    display::FillBox(0, 0, 719, 479, 7);
    platform::MouseHostMoveTo(kButton.left - 80 + 10, kButton.top + 5);
    platform::MouseHostSetButtons(1);
    input::ShowPointer();
  }

  void TearDown() override { platform::ResetHost(); }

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

}  // namespace
