// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "machine/waits.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "host/snapshot.h"
#include "library/build_notice.h"
#include "machine/vga.h"
#include "support/test_support.h"

namespace {

using namespace machine;
using namespace host;

class HeadlessHost : public ::testing::Test {
 protected:
  // Resetting in both SetUp and TearDown keeps the host, keyboard, mouse and VGA state from
  // passing from one test to the next.
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    ResetHost();
    ResetKeyboard();
    ResetMouseDriver();
    ResetVga();
  }

  // Starts the headless host with the given script.
  void Start(const std::string& script) {
    HostOptions options;
    options.headless = true;
    // The script file is written into this test's own temporary directory.
    options.scriptPath = dir_.Write("script.txt", script).string();
    options.snapDir = (dir_.path() / "snaps").string();  // made at start
    std::string error;
    // An ASSERT inside a helper returns only from Start. The test body goes on after a failed
    // start.
    ASSERT_TRUE(HostStart(options, error)) << error;
  }

  // Because gtest makes a fresh fixture for each test, each test gets its own temporary directory.
  testing_support::TempDir dir_;
};

struct Png {
  bool ok = false;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// ReadPng uses libpng's simplified API to read the file as 3 bytes per pixel in row order, so
// rgb[0..2] is pixel 0,0. The ok field is false when the file cannot be opened or decoded.
Png ReadPng(const std::filesystem::path& path) {
  Png png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // When the file cannot be opened, the result is returned with ok false, a size of 0 and no
  // pixels.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  image.format = PNG_FORMAT_RGB;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  png.ok = png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) != 0;
  png.width = image.width;
  png.height = image.height;
  return png;
}

// The long wait in the script keeps the input open, so only the retraces move the clock. Graphics
// mode runs at 59.15 Hz, so one retrace is 1000 / 59.15 ≈ 16.9 ms, which reads as 16 whole ms.
TEST_F(HeadlessHost, RetracesPaceTheVirtualClockByMode) {
  Start("wait 1000000\n");
  SetVideoMode(kGraphicsMode);
  WaitRetrace();
  EXPECT_EQ(ClockMilliseconds(), 16u);  // 16.9 ms
  for (int i = 1; i < 5915; ++i) WaitRetrace();
  EXPECT_EQ(ClockMilliseconds(), 100000u);  // 5915 retraces at 59.15 Hz

  SetVideoMode(kTextMode);
  // Text mode runs at 70 retraces a second, about 14.3 ms each. 70 retraces move the clock from
  // 100000 to 101000.
  WaitRetrace();
  EXPECT_EQ(ClockMilliseconds(), 100014u);  // 14.3 ms
  for (int i = 1; i < 70; ++i) WaitRetrace();
  EXPECT_EQ(ClockMilliseconds(), 101000u);

  // Delay adds exactly the requested milliseconds to the virtual clock.
  Delay(10);
  EXPECT_EQ(ClockMilliseconds(), 101010u);
  // A wait for input with nothing to come goes to the next retrace (the 71st of that second).
  WaitForEvent();
  // 71 × 1000 / 70 ≈ 1014.3 ms after 101000 gives 101014.
  EXPECT_EQ(ClockMilliseconds(), 101014u);
  EXPECT_FALSE(InputClosed());
}

TEST_F(HeadlessHost, PollingLoopsAdvanceTheClockInsteadOfSpinning) {
  // The key comes after 30 graphics retraces: 30 × 16.9 = 507 ms.
  Start("wait 30\nkey a\n");
  SetVideoMode(kGraphicsMode);
  int polls = 0;
  while (!KeyPressed()) ++polls;
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_GE(ClockMilliseconds(), 507u);  // 30 retraces
  // A poll that finds no key moves the clock on, so the loop ends after a bounded number of polls
  // rather than spinning without end.
  EXPECT_LT(polls, 40 * 33);
}

TEST_F(HeadlessHost, ReadKeySleepsUntilTheScriptDeliversThenLeavesWithEsc) {
  Start("wait 3\nkey Up\nkey x\n");
  SetVideoMode(kGraphicsMode);
  // The script's Up arrives as an extended key: a 0, then the scan code. The 3 retraces before it
  // make about 50 ms.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), kScanUp);
  EXPECT_GE(ClockMilliseconds(), 50u);
  EXPECT_EQ(ReadKey(), 'x');
  // The script is used up: the user has left.
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 27);
  // Once the input is closed, KeyPressed keeps reporting a key, so that polling loops read the
  // Esc.
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(InputClosed());
}

TEST_F(HeadlessHost, NoScriptMeansTheFirstWaitForInputLeaves) {
  Start("");
  EXPECT_FALSE(KeyPressed());
  WaitForEvent();
  EXPECT_TRUE(InputClosed());
  EXPECT_EQ(ReadKey(), 27);
}

TEST_F(HeadlessHost, ClosingFinishesAHalfReadExtendedKey) {
  Start("");
  // A 0 followed by a scan code forms one extended key. Here the input closes after only its 0 has
  // been read.
  PushKeyCode(0);
  PushKeyCode(kScanPgDn);
  PushKeyCode('z');
  EXPECT_EQ(ReadKey(), 0);
  WaitForEvent();
  ASSERT_TRUE(InputClosed());
  EXPECT_EQ(ReadKey(), kScanPgDn);
  // The queued 'z' is never returned: after the pending scan code, the reader gets Esc.
  EXPECT_EQ(ReadKey(), 27);
}

// A reader that waits for input the way the menus do, noting what it sees.
struct Observation {
  MouseState mouse;
  bool key;
};

// Watch stops early once the input closes. A key is recorded, and read so the next one can come,
// only while the input is open, so the Esc given after closing is not counted. WaitForEvent moves
// on to the next event.
std::vector<Observation> Watch(int iterations) {
  std::vector<Observation> seen;
  for (int i = 0; i < iterations && !InputClosed(); ++i) {
    const bool key = KeyPressed();
    const MouseState mouse = MouseGetState();
    seen.push_back({mouse, key && !InputClosed()});
    if (key && !InputClosed()) ReadKey();
    WaitForEvent();
  }
  return seen;
}

TEST_F(HeadlessHost, ClickIsHeldOverSeveralPollsAndKeysKeepTheirPlace) {
  // The click's spot is screen 130,50. MouseDriverReset sets the driver's default ranges and
  // position before watching.
  Start("click 130 50\nkey a\n");
  MouseDriverReset();
  const std::vector<Observation> seen = Watch(40);
  ASSERT_FALSE(seen.empty());
  // Each index starts at seen.size(), which stands for "not seen".
  size_t firstDown = seen.size(), downPolls = 0, firstKey = seen.size();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].mouse.buttons == 1) {
      firstDown = std::min(firstDown, i);
      ++downPolls;
      // The pointer had reached the click's spot before the press: driver x = screen x - 80.
      EXPECT_EQ(seen[i].mouse.x, 50);
      EXPECT_EQ(seen[i].mouse.y, 50);
    }
    if (seen[i].key) firstKey = std::min(firstKey, i);
  }
  EXPECT_GE(downPolls, 2u);
  ASSERT_LT(firstKey, seen.size());
  // The key shows up only after the button's last held poll, so it stays behind the click in the
  // order of the script.
  EXPECT_GT(firstKey, firstDown + downPolls - 1);
  EXPECT_EQ(seen[firstKey].mouse.buttons, 0);
  EXPECT_TRUE(InputClosed());
}

TEST_F(HeadlessHost, ClosingReleasesTheButtons) {
  // The script presses the button and ends without releasing it.
  Start("down\n");
  for (int i = 0; i < 20 && !InputClosed(); ++i) {
    MouseGetState();
    WaitForEvent();
  }
  EXPECT_TRUE(InputClosed());
  EXPECT_EQ(MouseGetState().buttons, 0);
}

TEST_F(HeadlessHost, SnapWritesTheScreenAsShown) {
  // The script snaps the text screen, gives a key, waits 2 retraces, then snaps the graphics
  // screen into the snaps directory made at start.
  Start("snap text\nkey a\nwait 2\nsnap graphics\n");
  TextClear();
  TextWrite("Hi");
  EXPECT_TRUE(KeyPressed());  // delivers the first snapshot and the key
  SetVideoMode(kGraphicsMode);
  Video().plane[2][0] = 0x80;  // pixel 0,0 red (colour 4)
  // WaitForDismiss runs through the rest of the script, which takes the second snapshot, until the
  // input closes.
  WaitForDismiss();
  EXPECT_TRUE(InputClosed());

  const Png text = ReadPng(dir_.path() / "snaps" / "text.png");
  ASSERT_TRUE(text.ok);
  // The text screen is 720 × 400: 80 columns of 9 pixels and 25 rows of 16 lines.
  EXPECT_EQ(text.width, 720u);
  EXPECT_EQ(text.height, 400u);
  const Png graphics = ReadPng(dir_.path() / "snaps" / "graphics.png");
  ASSERT_TRUE(graphics.ok);
  EXPECT_EQ(graphics.width, 720u);
  EXPECT_EQ(graphics.height, 480u);
  // Colour 4 renders as RGB 170, 0, 0. rgb[3] is the red byte of pixel 1, which is black.
  EXPECT_EQ(graphics.rgb[0], 170);
  EXPECT_EQ(graphics.rgb[1], 0);
  EXPECT_EQ(graphics.rgb[2], 0);
  EXPECT_EQ(graphics.rgb[3], 0);
}

TEST_F(HeadlessHost, SnapIntoAMissingDirectoryIsReportedNotFatal) {
  // When the parent directory is missing, SnapScreen returns false and the program goes on.
  EXPECT_FALSE(SnapScreen((dir_.path() / "no" / "such.png").string()));
  EXPECT_TRUE(SnapScreen((dir_.path() / "ok.png").string()));
  EXPECT_TRUE(ReadPng(dir_.path() / "ok.png").ok);
}

// A snapshot replaces an earlier snapshot and nothing else: not a file of
// another kind, not a PNG of another size, not what a link points to.
TEST_F(HeadlessHost, SnapNeverReplacesAFileThatIsNotASnapshot) {
  const auto snaps = dir_.path() / "snaps";
  std::filesystem::create_directories(snaps);
  // old.png is written by SnapScreen itself, so a later snapshot may replace it.
  EXPECT_TRUE(SnapScreen((snaps / "old.png").string()));
  const std::string oldBytes = testing_support::ReadFileBytes(snaps / "old.png");
  const std::string program = "MZ the program";
  // The program file lies outside the snaps directory; link.png points at it.
  dir_.Write("TORVEX.EXE", program);
  dir_.Write("snaps/notes.png", "notes");
  std::filesystem::create_symlink(dir_.path() / "TORVEX.EXE", snaps / "link.png");
  std::filesystem::create_directory(snaps / "folder.png");
  // A PNG of another size is someone else's picture.
  std::vector<uint32_t> pixel(16 * 16, 0xFF00FF00);
  std::string error;
  // This is a real 16 × 16 PNG, so its size differs from any screen.
  ASSERT_TRUE(WritePng((snaps / "photo.png").string(), pixel.data(), 16, 16, error)) << error;
  const std::string photo = testing_support::ReadFileBytes(snaps / "photo.png");

  // stderr is captured so that the script's messages can be checked.
  testing::internal::CaptureStderr();
  Start("snap notes\nsnap link\nsnap folder\nsnap photo\nwait 1\nsnap old\n");
  SetVideoMode(kGraphicsMode);
  Video().plane[2][0] = 0x80;
  WaitForDismiss();
  const std::string messages = testing::internal::GetCapturedStderr();

  EXPECT_EQ(testing_support::ReadFileBytes(snaps / "notes.png"), "notes");
  EXPECT_TRUE(std::filesystem::is_symlink(snaps / "link.png"));
  EXPECT_EQ(testing_support::ReadFileBytes(dir_.path() / "TORVEX.EXE"), program);
  EXPECT_TRUE(std::filesystem::is_directory(snaps / "folder.png"));
  EXPECT_EQ(testing_support::ReadFileBytes(snaps / "photo.png"), photo);
  EXPECT_NE(testing_support::ReadFileBytes(snaps / "old.png"), oldBytes);
  // old.png was replaced, and it now holds the red pixel set above.
  EXPECT_EQ(ReadPng(snaps / "old.png").rgb[0], 170);
  const std::string script = (dir_.path() / "script.txt").string();
  // Each message names the script path, the script line and the full path of the file that was
  // left alone.
  for (const auto& [line, name] : {std::pair{1, "notes"}, {2, "link"}, {3, "folder"}, {4, "photo"}}) {
    EXPECT_NE(messages.find("torvex: script " + script + ", line " + std::to_string(line) + ": '" +
                            (snaps / name).string() + ".png' is not a snapshot; it is left as it is\n"),
              std::string::npos)
        << messages;
  }
  // The directory holds notes, link, folder, photo and old: five entries.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(snaps), {}), 5);  // no temporary file left
}

TEST(MouseDriver, ResetRangesAndClamping) {
  // This test needs no HostStart; it only resets the host and the driver around its calls.
  ResetHost();
  ResetMouseDriver();
  // Reset ignores the host's buttons: the position is centred at 320,240 and the buttons read 0.
  MouseHostSetButtons(5);
  MouseDriverReset();
  MouseState state = MouseGetState();
  EXPECT_EQ(state.x, 320);
  EXPECT_EQ(state.y, 240);
  EXPECT_EQ(state.buttons, 0);

  MouseSetXRange(600, 20);  // reversed limits are taken in order
  MouseSetYRange(10, 300);
  // Positions are clamped to the ranges: 5000 becomes 600, and -40 becomes 10.
  MouseHostMoveTo(5000, -40);
  state = MouseGetState();
  EXPECT_EQ(state.x, 600);
  EXPECT_EQ(state.y, 10);
  // MoveBy is relative: 600 - 1000 and 10 + 1000 clamp to 20 and 300.
  MouseHostMoveBy(-1000, 1000);
  state = MouseGetState();
  EXPECT_EQ(state.x, 20);
  EXPECT_EQ(state.y, 300);
  MouseSetPosition(700, 100);
  EXPECT_EQ(MouseGetState().x, 600);
  // Narrowing a range moves the position inside it.
  MouseSetXRange(100, 200);
  EXPECT_EQ(MouseGetState().x, 200);

  MouseHostSetButtons(2);
  // After the software reset, the position is centred and the ranges are wide again, so 639 can be
  // reached. The buttons still follow the host's value of 2.
  MouseSoftwareReset();
  state = MouseGetState();
  EXPECT_EQ(state.x, 320);
  EXPECT_EQ(state.y, 240);
  EXPECT_EQ(state.buttons, 2);
  MouseHostMoveTo(639, 479);
  EXPECT_EQ(MouseGetState().x, 639);

  uint16_t masks[32];
  // Each mask word is i × 3, so word 31 is 93.
  for (int i = 0; i < 32; ++i) masks[i] = static_cast<uint16_t>(i * 3);
  MouseSetGraphicsCursor(1, 0, masks);
  const MouseCursorShape shape = MouseGetGraphicsCursor();
  EXPECT_EQ(shape.hotX, 1);
  EXPECT_EQ(shape.hotY, 0);
  EXPECT_EQ(shape.masks[31], 93);
  ResetMouseDriver();
}

// With --watch, a build's notice in the magazine's folder ends the input
// only while builds are accepted; one noticed before (on the setup screen)
// waits for it. Taking the notice lets input go on. Other files do nothing.
TEST_F(HeadlessHost, ABuildsNoticeEndsTheInputWhileBuildsAreAccepted) {
  // The working directory is the temporary directory, where the notice files are written for the
  // watch to see.
  testing_support::ScopedCwd cwd(dir_.path());
  HostOptions options;
  options.headless = true;
  options.watch = true;
  std::string error;
  ASSERT_TRUE(HostStart(options, error)) << error;
  // The watch runs on a thread of its own: it is given time to see a file.
  const auto takeNotice = [] {
    for (int i = 0; i < 500; ++i) {
      if (TakeBuildNotice()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  // Writing an issue file must not end the input.
  dir_.Write("QX0195.003", "an issue file");
  // The notice is written under another name and then renamed into place, so the watch sees it
  // whole.
  dir_.Write("notice.tmp", "built\n");
  std::filesystem::rename(dir_.path() / "notice.tmp", dir_.path() / library::kBuildNoticeFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(InputClosed());
  // While builds are not accepted, the notice cannot be taken yet.
  EXPECT_FALSE(TakeBuildNotice());
  AcceptBuilds(true);
  // The loop polls for up to 5 seconds for the watch thread to close the input.
  for (int i = 0; i < 500 && !InputClosed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(InputClosed());
  // Taking the notice opens the input again.
  EXPECT_TRUE(TakeBuildNotice());
  EXPECT_FALSE(InputClosed());

  // Builds are accepted now, so the notice is taken as soon as the watch sees it.
  dir_.Write(library::kBuildNoticeFile, "built\n");
  EXPECT_TRUE(takeNotice());
  EXPECT_FALSE(InputClosed());
  // Rewriting the issue file still does nothing.
  dir_.Write("QX0195.003", "written again");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(InputClosed());
  HostStop();
}

}  // namespace
