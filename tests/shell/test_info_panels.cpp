// SPDX-License-Identifier: MIT
// The information and volume panels, and what every panel leaves behind.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/drawing.h"
#include "input/mouse.h"
#include "machine/mouse_driver.h"
#include "machine/sound_system.h"
#include "machine/sound_system_internal.h"
#include "setup/settings_record.h"
#include "shell/info_panels.h"
#include "shell/issue_panel.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

MagazinePlan SmallMagazine() {
  return MagazinePlan{{{"QX0195.003", 3, 1}, {"QX0295.003", 3, 1}}, {"QX0195.002", "QX0295.002"}};
}

class InfoPanelsTest : public ReaderTest {
 protected:
  // Starts the reader with the pointer drawn on the button bar, as the main
  // menu has it when a panel opens; the script's events come once the panel waits.
  void StartAtButtonBar(const std::string& script) {
    StartReader("wait 1\n" + script);
    input::ShowPointer();
    input::PollMouse();
  }
};

struct PanelRun {
  std::string name;
  std::function<void()> run;
};

TEST_F(InfoPanelsTest, EveryPanelLeavesTheMainScreenAsItWasAndThePointerOnTheButtonBar) {
  const PanelRun panels[] = {
      {"information", shell::RunInfoPanel},
      {"volume", shell::RunVolumePanel},
      {"issue", [] { shell::RunIssuePanel(); }},
  };
  for (const PanelRun& panel : panels) {
    SCOPED_TRACE(panel.name);
    MakeMagazine(SmallMagazine());
    StartAtButtonBar("move 330 240\nkey Down\nkey Up\nkey Esc\n");
    input::HidePointer();
    const std::vector<uint8_t> before = VisiblePlanes();
    input::ShowPointer();
    panel.run();
    input::HidePointer();
    EXPECT_TRUE(VisiblePlanes() == before);
    EXPECT_EQ(input::MouseX(), 290);
    EXPECT_EQ(input::MouseY(), 448);
    machine::MouseHostMoveTo(2000, 2000);
    EXPECT_EQ(input::MouseX(), 584);
    EXPECT_EQ(input::MouseY(), 479);
    TearDown();
  }
}

// Whether the snapshot shows the information panel's artwork from the
// off-screen rows, all but the pointer's 8x8 box at screen (skipX, skipY) and
// the frame of the close button (402..447, 194..215), which a press redraws.
bool InfoArtworkShown(const std::vector<uint8_t>& shown, int skipX, int skipY) {
  const shell::PanelGeometry& g = shell::InfoPanelGeometry;
  for (int r = g.firstRow; r <= g.lastRow; ++r) {
    const int y = r - g.rowOffset;
    for (int i = 0; i < g.width * 8; ++i) {
      const int x = g.screenColumn * 8 + i;
      if (x >= skipX && x < skipX + 8 && y >= skipY && y < skipY + 8) continue;
      const bool frame = (x == 402 || x == 447) && y >= 194 && y <= 215;
      if (frame || ((y == 194 || y == 215) && x >= 402 && x <= 447)) continue;
      if (PixelAt(shown, x, y) != display::GetPixel(g.artworkColumn * 8 + i, r)) return false;
    }
  }
  return true;
}

struct CloseCase {
  std::string name;
  std::string script;  // a snapshot "still" is taken while the panel must be open
  bool closesBeforeLate;
};

TEST_F(InfoPanelsTest, InformationPanelClosesOnlyOnEscEnterOrItsButton) {
  const CloseCase cases[] = {
      {"Esc", "key Esc\nsnap late\n", true},
      {"Enter", "key Enter\nsnap late\n", true},
      {"close button", "click 420 200\nsnap late\n", true},
      {"arrows and clicks elsewhere", "key Down\nkey Up\nkey Alt+C\nclick 300 250\nmove 450 300\nsnap still\nsnap late\n",
       false},
      {"released outside the close button", "move 420 200\ndown\nmove 450 300\nup\nsnap still\nsnap late\n", false},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMagazine(SmallMagazine());
    StartAtButtonBar(c.script);
    shell::RunInfoPanel();
    EXPECT_EQ(std::filesystem::exists(snaps_ / "late.png"), !c.closesBeforeLate);
    if (!c.closesBeforeLate) {
      EXPECT_TRUE(InfoArtworkShown(SnapPixels(snaps_ / "still.png"), 450, 300));
    }
    TearDown();
  }
}

bool Audible() {
  std::vector<uint8_t> out(8192 * 4);
  machine::RenderCard(out.data(), 8192);
  for (uint8_t b : out) {
    if (b != 0) return true;
  }
  return false;
}

struct VolumeCase {
  std::string name;
  uint8_t start;
  std::string script;
  uint8_t volume;
  uint8_t playerBefore;  // the player's volume set behind the panel's back
  bool audibleAfter;     // tells whether the panel handed a volume to the player
  bool closesBeforeLate;
};

// Up (334..355) and down (360..381) buttons on y 246..267, close on 335..380, 217..238.
TEST_F(InfoPanelsTest, VolumePanelStepsByOneWithinItsLimits) {
  const VolumeCase cases[] = {
      {"Up at 255 calls nothing", 255, "key Up\n", 255, 0, false, true},
      {"up button at 255 calls nothing", 255, "click 344 256\n", 255, 0, false, true},
      {"Down at 0 calls nothing", 0, "key Down\n", 0, 255, true, true},
      {"down button at 0 calls nothing", 0, "click 370 256\n", 0, 255, true, true},
      {"Up to 255 is handed on", 254, "key Up\n", 255, 0, true, true},
      {"Down to 0 is handed on", 1, "key Down\n", 0, 255, false, true},
      {"one step per key and click", 100, "key Up\nkey Up\nclick 344 256\nclick 370 256\nkey Down\n", 101, 0,
       true, true},
      {"click released outside", 100, "move 344 256\ndown\nmove 344 275\nup\nsnap late\n", 100, 0, false, false},
      {"other keys", 100, "key PgUp\nkey Left\nkey x\nsnap late\n", 100, 0, false, false},
      {"Enter keeps the change", 100, "key Up\nkey Enter\nsnap late\n", 101, 0, true, true},
      {"close button", 100, "key Down\nclick 357 227\nsnap late\n", 99, 0, true, true},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMagazine(SmallMagazine());
    settings_ = setup::kInitialSettings;
    settings_.deviceIndex = 5;  // a card, so that the volume can be heard
    settings_.volume = c.start;
    StartAtButtonBar(c.script);
    machine::PlayerSetVolume(c.playerBefore);
    shell::RunVolumePanel();
    EXPECT_EQ(setup::Settings().volume, c.volume);
    EXPECT_EQ(Audible(), c.audibleAfter);
    EXPECT_EQ(std::filesystem::exists(snaps_ / "late.png"), !c.closesBeforeLate);
    TearDown();
  }
}

}  // namespace
}  // namespace reader_test
