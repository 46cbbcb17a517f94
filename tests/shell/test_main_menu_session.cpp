// SPDX-License-Identifier: MIT
// The whole reader driven by a script, as a user would use it: headless, and
// in a real window on an X server of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

using testing_support::XServer;

// Through the setup screen (Continue), then an article paged forward and
// back, another issue chosen, each panel opened and closed, and Esc. In the
// window a wait is real time: each is long enough for the page brought in or
// the panel drawn before it to be finished on a busy machine, too.
constexpr const char* kSession = R"(key Enter
wait 45
snap start
key Down
key Enter
key PgDn
wait 45
snap paged
key PgUp
key Alt+N
key PgDn
key Enter
wait 45
snap second
key Alt+V
key Up
key Esc
key Alt+C
key Enter
click 620 464
wait 45
snap info
key Esc
wait 45
snap closed
key Esc
wait 45
snap end
)";

struct Session {
  testing_support::ProcessResult result;
  std::filesystem::path snaps;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteMagazine(dir_.path(), MagazinePlan{{{"QX0195.003", 12, 3}, {"QX0295.003", 4, 2}},
                                            {"QX0195.002", "QX0295.002"}});
    std::ofstream(dir_.path() / "session.txt") << kSession;
    std::filesystem::create_directory(dir_.path() / "snaps");
  }

  std::vector<std::string> Command(bool headless) const {
    std::vector<std::string> argv{TORVEX_BINARY};
    if (headless) argv.push_back("--headless");
    for (const char* option : {"--script", "session.txt", "--snap-dir", "snaps"}) argv.push_back(option);
    argv.push_back(dir_.path().string());
    return argv;
  }

  // Every step of the session left its snapshot, each of the screen it was taken on.
  void ExpectSessionSnaps() const {
    const std::filesystem::path snaps = dir_.path() / "snaps";
    for (const char* name : {"start", "paged", "second", "info", "closed"}) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(std::filesystem::exists(snaps / (std::string(name) + ".png")));
      EXPECT_EQ(SnapPixels(snaps / (std::string(name) + ".png")).size(), 720u * 480u);
    }
    ASSERT_TRUE(std::filesystem::exists(snaps / "end.png"));
    EXPECT_EQ(SnapPixels(snaps / "end.png").size(), 720u * 400u);  // the text-mode end page

    const std::vector<uint8_t> start = SnapPixels(snaps / "start.png");
    const std::vector<uint8_t> paged = SnapPixels(snaps / "paged.png");
    const std::vector<uint8_t> second = SnapPixels(snaps / "second.png");
    const std::vector<uint8_t> info = SnapPixels(snaps / "info.png");
    const std::vector<uint8_t> closed = SnapPixels(snaps / "closed.png");
    auto region = [](const std::vector<uint8_t>& p, int x1, int y1, int x2, int y2) {
      std::vector<uint8_t> out;
      for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) out.push_back(PixelAt(p, x, y));
      }
      return out;
    };
    // Paging changed the page window; the other issue brought its own title page and label.
    EXPECT_NE(region(start, 40, 40, 679, 239), region(paged, 40, 40, 679, 239));
    EXPECT_NE(region(start, 40, 40, 679, 239), region(second, 40, 40, 679, 239));
    EXPECT_NE(region(start, 530, 10, 610, 32), region(second, 530, 10, 610, 32));
    // The information panel (opened by its button) covered its place; closing put the screen back.
    EXPECT_NE(region(info, 280, 182, 455, 309), region(second, 280, 182, 455, 309));
    EXPECT_EQ(region(closed, 0, 0, 719, 447), region(second, 0, 0, 719, 447));
  }

  testing_support::TempDir dir_;
};

TEST_F(SessionTest, HeadlessSessionFromSetupToTheEndPage) {
  const testing_support::ProcessResult result = testing_support::RunProcess(Command(true), dir_.path());
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  ExpectSessionSnaps();
}

TEST_F(SessionTest, WindowSessionUnderXvfb) {
  if (!XServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  // The system's D-Bus and GL libraries that SDL's window brings in keep a few
  // blocks to the end (some from libraries already unloaded, so no suppression
  // can name them); leaks of the reader's own code are looked for in the
  // headless session, which runs the same code without those libraries.
  setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const testing_support::ProcessResult result = testing_support::RunProcess(Command(false), dir_.path());
  unsetenv("DISPLAY");
  unsetenv("LSAN_OPTIONS");
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  ExpectSessionSnaps();
}

}  // namespace
}  // namespace reader_test
