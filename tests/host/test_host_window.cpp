// SPDX-License-Identifier: MIT
// The window backend for real: an Xvfb server of its own, the SDL window on
// it, events pushed through SDL, and a scripted snapshot checked pixel by pixel.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "machine/waits.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "host/screen_render.h"
#include "machine/vga.h"
#include "support/test_support.h"

namespace {

using namespace machine;
using namespace host;

using testing_support::XServer;

// The colour the test pattern gives to the byte column at (column, row).
int PatternColour(int column, int row) { return (column + row / 8) % 16; }

// The event goes onto SDL's queue with SDL_PushEvent, for the host to read as if it had been
// typed.
void PushKey(SDL_Keycode key, uint16_t mod) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

// The message goes to stderr, and the 1 becomes the child's exit status for the parent to check.
int Fail(const char* what) {
  std::fprintf(stderr, "window child: %s\n", what);
  return 1;
}

// Runs in the forked child with DISPLAY set: the SDL backend from start to stop.
int RunWindowChild(const std::string& scriptPath, const std::string& snapDir) {
  ResetHost();
  ResetKeyboard();
  ResetMouseDriver();
  ResetVga();
  HostOptions options;
  options.scriptPath = scriptPath;
  options.snapDir = snapDir;
  std::string error;
  if (!HostStart(options, error)) return Fail(error.c_str());
  // With DISPLAY set and headless not requested, the host must have opened a window.
  if (HostHeadless()) return Fail("started headless");

  SetVideoMode(kGraphicsMode);
  // All 8 pixels of a byte column get one colour by setting or clearing the whole byte in each
  // plane. For example, column 3 on row 17 is (3 + 2) % 16 = 5, so planes 0 and 2 are set to 0xFF.
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int column = 0; column < 90; ++column) {
      const int colour = PatternColour(column, row);
      for (int plane = 0; plane < 4; ++plane) {
        Video().plane[plane][row * kRowBytes + column] = (colour >> plane) & 1 ? 0xFF : 0x00;
      }
    }
  }

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9");  // é
  SDL_PushEvent(&text);
  PushKey(SDLK_UP, KMOD_NONE);
  PushKey(SDLK_c, KMOD_LALT);
  PushKey(SDLK_a, KMOD_LCTRL);
  PushKey(SDLK_RETURN, KMOD_NONE);
  // é becomes 0x82. Up and Alt+C come as a 0 then a scan code, Ctrl+A gives 1 and Return gives 13.
  const std::vector<uint8_t> expected{0x82, 0, kScanUp, 0, kScanAltC, 1, 13};
  for (const uint8_t code : expected) {
    if (ReadKey() != code) return Fail("key codes differ");
  }

  // The window's centre is the picture's centre: screen 360,240, driver 280,240.
  int width = 0, height = 0;
  // The window with ID 1 is taken as the host's window.
  SDL_GetWindowSize(SDL_GetWindowFromID(1), &width, &height);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = 1;
  motion.motion.x = width / 2;
  motion.motion.y = height / 2;
  SDL_PushEvent(&motion);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.x = width / 2;
  press.button.y = height / 2;
  SDL_PushEvent(&press);
  // The ±1 bounds below allow for rounding when window coordinates are mapped to the picture.
  const MouseState mouse = MouseGetState();
  if (mouse.x < 279 || mouse.x > 281 || mouse.y < 239 || mouse.y > 241) return Fail("pointer mapping");
  if (mouse.buttons != 2) return Fail("right button");

  // The script waits, snaps and ends; then the reader is told the user left.
  while (ReadKey() != 27) {
  }
  if (!InputClosed()) return Fail("not closed at the end of the script");
  HostStop();
  return 0;
}

// A PNG as 0xFFRRGGBB words; empty when it cannot be read.
std::vector<uint32_t> ReadPngWords(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> words(PNG_IMAGE_SIZE(image) / 4);
  if (!png_image_finish_read(&image, nullptr, words.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return words;
}

// The screenshot keys, the title and --scale, in the forked child.
int RunDesktopChild(const std::string& shots) {
  ResetHost();
  ResetKeyboard();
  ResetMouseDriver();
  ResetVga();
  HostOptions options;
  options.title = "Magazine";
  options.screenshotDir = shots;
  // With scale 2, the window is expected to be 1280 × 960.
  options.scale = 2;
  std::string error;
  if (!HostStart(options, error)) return Fail(error.c_str());
  SDL_Window* window = SDL_GetWindowFromID(1);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width != 1280 || height != 960) return Fail("scaled window size");
  if (std::string(SDL_GetWindowTitle(window)) != "Magazine - torvex") return Fail("title");
  HostSetTitleDetail("01/95");
  if (std::string(SDL_GetWindowTitle(window)) != "Magazine, issue 01/95 - torvex") return Fail("title with label");

  // Attribute 0x1E is yellow on blue, so the text is visible in the screenshot.
  TextSetAttribute(0x1E);
  TextWrite("Screenshot");
  // F12 and Ctrl+F5 each save a screenshot, and Return follows them. The first key read must be
  // 13, with nothing left queued.
  PushKey(SDLK_F12, KMOD_NONE);
  PushKey(SDLK_F5, KMOD_LCTRL);
  PushKey(SDLK_RETURN, KMOD_NONE);
  // Neither screenshot key reaches the program.
  if (ReadKey() != 13 || KeyQueued()) return Fail("a screenshot key was delivered");
  const std::string title = SDL_GetWindowTitle(window);
  // The title reports the save path, which starts with the directory and "/torvex_".
  if (title.rfind("Screenshot saved to " + shots + "/torvex_", 0) != 0) return Fail(title.c_str());

  // Both are the text screen as shown, at its own size.
  std::vector<std::vector<uint32_t>> shown;
  // Two references are made, with the cursor shown and hidden, because its blink phase at capture
  // time is not known. The resize keeps only the first 400 rows of the 720-wide render.
  for (const bool cursor : {true, false}) {
    shown.emplace_back(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    RenderScreen(TextPhase{true, cursor}, shown.back().data());
    shown.back().resize(static_cast<size_t>(kTextScreenWidth) * kTextScreenHeight);
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) {
    ++files;
    int w = 0, h = 0;
    const std::vector<uint32_t> words = ReadPngWords(entry.path().string(), w, h);
    if (w != kTextScreenWidth || h != kTextScreenHeight) return Fail("screenshot size");
    if (words != shown[0] && words != shown[1]) return Fail("screenshot pixels");
  }
  // Exactly one file is expected per screenshot key.
  if (files != 2) return Fail("two screenshots");
  HostStop();
  return 0;
}

int RunFullScreenChild() {
  ResetHost();
  HostOptions options;
  options.fullscreen = true;
  std::string error;
  if (!HostStart(options, error)) return Fail(error.c_str());
  // Full screen is expected to use SDL's desktop full-screen mode.
  const bool full = (SDL_GetWindowFlags(SDL_GetWindowFromID(1)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  HostStop();
  return full ? 0 : Fail("not full screen");
}

// Runs child() in a forked process with a window on an X server of its own
// (one window per server: the server resets when its last client leaves).
void ExpectWindowChild(int (*child)(const std::string&), const std::string& argument) {
  // Without Xvfb, the test is skipped rather than failed.
  if (!XServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // _exit ends the child without running atexit handlers or static destructors, so gtest's
    // teardown does not run twice.
    _exit(child(argument));
  }
  int status = 0;
  // The parent waits for the child and expects a normal exit with status 0.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HostWindow, ScreenshotKeysTitleAndScale) {
  testing_support::TempDir dir;
  ExpectWindowChild(RunDesktopChild, (dir.path() / "Pictures").string());
}

TEST(HostWindow, StartsInFullScreen) {
  // A lambda with no captures converts to the plain function pointer that ExpectWindowChild takes.
  ExpectWindowChild([](const std::string&) { return RunFullScreenChild(); }, "");
}

TEST(HostWindow, ShowsThePictureAndSnapsItUnderXvfb) {
  if (!XServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  testing_support::TempDir dir;
  // The script waits 3 retraces and then snaps "window", which becomes window.png in the temporary
  // directory.
  const auto script = dir.Write("script.txt", "wait 3\nsnap window\n");

  const pid_t child = fork();
  if (child == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The dummy audio driver avoids needing a sound device under Xvfb.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    _exit(RunWindowChild(script.string(), dir.path().string()));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.path() / "window.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 480u);
  // The points are the corners, the centre and two inner points. For example, (9,8) is byte column
  // 1 on row 8, colour (1 + 1) % 16 = 2, and (100,333) is column 12 on row 333, colour (12 + 41) %
  // 16 = 5.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {9, 8}, {719, 479}, {360, 240}, {100, 333}}) {
    const Rgb want = kPalette[PatternColour(x / 8, y)];
    const size_t at = (static_cast<size_t>(y) * 720 + x) * 3;
    EXPECT_EQ(rgb[at], want.r) << x << "," << y;
    EXPECT_EQ(rgb[at + 1], want.g) << x << "," << y;
    EXPECT_EQ(rgb[at + 2], want.b) << x << "," << y;
  }
}

}  // namespace
