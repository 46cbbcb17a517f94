// SPDX-License-Identifier: MIT
// Errors a user who started the reader from the desktop sees, on an X server
// of the test's own (Xvfb) with the reader's real window: the missing-files
// message on the window's text screen, and a message box for a magazine that
// cannot be opened.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

// After GoogleTest, whose names Xlib's macros (None, Bool) would otherwise replace.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::XServer;

// The reader started on display, its standard output and error into files;
// returns its process id.
pid_t StartReader(const std::string& display, const std::vector<std::string>& args, const TempDir& dir,
                  const char* audioDriver = "dummy") {
  // Under the leak checker of the sanitizer build: what the session bus
  // library keeps for the life of the process (SDL opens it with the window)
  // is not the reader's.
  const auto suppressions = dir.Write("lsan.txt", "leak:libdbus-1.so\n");
  const std::string lsan = "suppressions=" + suppressions.string();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    if (!freopen((dir.path() / "out.txt").c_str(), "w", stdout) ||
        !freopen((dir.path() / "err.txt").c_str(), "w", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(TORVEX_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TORVEX_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// The exit code, or -1 when the program was still running after 30 seconds
// (it is then killed) or died of a signal.
int Finish(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The first viewable top-level window on the display, waiting up to 20
// seconds for one; 0 when none came.
Window WaitForWindow(Display* display) {
  for (int i = 0; i < 200; ++i) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned c = 0; c < count && found == 0; ++c) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[c], &attributes) && attributes.map_state == IsViewable) {
          found = children[c];
        }
      }
      XFree(children);
    }
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// Asks the window to close, as a window manager's close button does.
void CloseWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Whether the snapshot is of the text screen (720x400) with letters lit at
// the start of the given text row.
bool TextScreenLit(const fs::path& snapshot, int row) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, snapshot.c_str())) return false;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return false;
  if (image.width != 720 || image.height != 400) return false;
  int lit = 0;
  for (int y = 16 * row; y < 16 * row + 16; ++y) {
    for (int x = 0; x < 200; ++x) lit += grey[static_cast<size_t>(y) * 720 + x] > 0;
  }
  return lit > 100;
}

class WindowErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
  }
  XServer server_;
  TempDir dir_;
};

TEST_F(WindowErrors, MissingFilesStayOnTheWindowsTextScreen) {
  const auto magazine = dir_.path() / "magazine";
  std::filesystem::create_directory(magazine);
  // The window keeps the message until it is dismissed: the script snaps it
  // a while after, then a click dismisses it.
  const auto script = dir_.Write("script.txt", "wait 10\nsnap message\nclick 10 10\nwait 10\nsnap after\n");
  const pid_t pid = StartReader(server_.display(), {"--script", script.string(), "--snap-dir",
                                                    dir_.path().string(), magazine.string()}, dir_);
  ASSERT_EQ(Finish(pid), 0) << ReadFileBytes(dir_.path() / "err.txt");
  EXPECT_NE(ReadFileBytes(dir_.path() / "out.txt").find("FILE NOT FOUND ERROR!"), std::string::npos);
  EXPECT_NE(ReadFileBytes(dir_.path() / "err.txt").find("no magazine in '" + magazine.string() + "'"),
            std::string::npos);

  // Row 2 of the text screen: "FILE NOT FOUND ERROR!".
  EXPECT_TRUE(TextScreenLit(dir_.path() / "message.png", 1));
  // The click ended the wait before the script's last snapshot.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "after.png"));
}

// The demo's first issue in a magazine folder of the test's own; false when
// the demo is not built.
bool CopyDemo(const fs::path& magazine, bool withProgram) {
  const fs::path demo = fs::path(TORVEX_BINARY).parent_path() / "demo";
  if (!fs::exists(demo / "sources/picture.pcx")) return false;
  fs::create_directory(magazine);
  for (const char* name : {"TORVEX.002", "QX0126.002", "QX0126.003"}) fs::copy_file(demo / name, magazine / name);
  if (withProgram) fs::copy_file(demo / "TORVEX.EXE", magazine / "TORVEX.EXE");
  return true;
}

// The music error report (here: a Sound Blaster 16 chosen, and no audio
// device to play it on) stays on the window's text screen too.
TEST_F(WindowErrors, TheMusicErrorReportStaysOnTheWindow) {
  const fs::path demo = fs::path(TORVEX_BINARY).parent_path() / "demo";
  const fs::path magazine = dir_.path() / "magazine";
  if (!CopyDemo(magazine, false)) GTEST_SKIP() << "the demo magazine is not built";
  const fs::path tool = fs::path(TORVEX_BINARY).parent_path() / "torvex-tool";
  ASSERT_EQ(0, RunProcess({tool.string(), "program", "--picture", (demo / "sources/picture.pcx").string(), "--settings",
                           "device=5,port=2,irq=3,dma=2,rate=44,volume=255", (magazine / "TORVEX.EXE").string()})
                   .exitCode);
  const auto script = dir_.Write("script.txt", "key Enter\nwait 30\nsnap report\n");
  const pid_t pid = StartReader(server_.display(), {"--script", script.string(), "--snap-dir",
                                                    dir_.path().string(), magazine.string()}, dir_, "no-such-driver");
  EXPECT_EQ(Finish(pid), 1) << ReadFileBytes(dir_.path() / "err.txt");
  EXPECT_NE(ReadFileBytes(dir_.path() / "out.txt").find("DMF-Error:"), std::string::npos);
  EXPECT_EQ(TextScreenLit(dir_.path() / "report.png", 0), true);
}

// So does a run-time error report: an issue file cut short stops the reader
// with the DOS error for a short read when it shows a page.
TEST_F(WindowErrors, ARunTimeErrorReportStaysOnTheWindow) {
  const fs::path magazine = dir_.path() / "magazine";
  if (!CopyDemo(magazine, true)) GTEST_SKIP() << "the demo magazine is not built";
  fs::resize_file(magazine / "QX0126.003", 10);
  const auto script = dir_.Write("script.txt", "key Enter\nwait 30\nsnap report\n");
  const pid_t pid = StartReader(server_.display(), {"--script", script.string(), "--snap-dir",
                                                    dir_.path().string(), magazine.string()}, dir_);
  EXPECT_EQ(Finish(pid), 100) << ReadFileBytes(dir_.path() / "err.txt");
  EXPECT_NE(ReadFileBytes(dir_.path() / "out.txt").find("Runtime error 100 at "), std::string::npos);
  EXPECT_TRUE(TextScreenLit(dir_.path() / "report.png", 0));
}

TEST_F(WindowErrors, AMagazineThatCannotBeOpenedGetsAMessageBox) {
  Display* display = XOpenDisplay(server_.display().c_str());
  ASSERT_NE(display, nullptr);
  const auto archive = dir_.Write("issue.zip", "not an archive at all");
  const pid_t pid = StartReader(server_.display(), {archive.string()}, dir_);
  const Window box = WaitForWindow(display);
  EXPECT_NE(box, 0u) << "no message box";
  if (box != 0) CloseWindow(display, box);
  EXPECT_EQ(Finish(pid), 2);
  XCloseDisplay(display);
  EXPECT_NE(ReadFileBytes(dir_.path() / "err.txt").find("issue.zip"), std::string::npos);

  // Headless, nothing waits for anyone.
  const auto headless = RunProcess({TORVEX_BINARY, "--headless", archive.string()});
  EXPECT_EQ(headless.exitCode, 2);
}

}  // namespace
