// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "authoring/magazine_commands.h"
#include "common/png_image.h"
#include "content/issue_file.h"
#include "setup/settings_record.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::Tool;

// The characters of an issue file's pages, without their attributes.
std::string Characters(const std::string& issueFile) {
  const std::string bytes = ReadFileBytes(issueFile);
  std::string chars;
  // Takes every second byte from offset 3601 to the end, so the bytes in between (the attributes,
  // per the comment above) are dropped; a file of 3601 bytes or fewer gives an empty string.
  for (size_t at = 3601; at < bytes.size(); at += 2) chars += bytes[at];
  return chars;
}

// Every test of the fixture needs this font, and SetUp skips the test when the file is absent
// rather than letting it fail.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

class MagazineBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kFont)) GTEST_SKIP() << kFont << " is not installed";
    // The article index and the settings are reset so that a test does not see what an earlier
    // test in the same process left in them.
    content::ResetArticleIndex();
    setup::ResetSettings();
  }
  // Gives the modification time of a file under the temporary out folder, so a test can prove that
  // a later build left that file untouched.
  fs::file_time_type Time(const std::string& name) const { return fs::last_write_time(dir_.path() / "out" / name); }

  TempDir dir_;
  // Declared after dir_ so the folder exists before the working directory moves into it; members
  // are destroyed in reverse order, so the old directory is restored before the folder is removed.
  ScopedCwd cwd_{dir_.path()};
};

// A maker's round: a starter from new, built, one page edited, built again
// (only that issue is written, the reader's saved settings stay), and read
// by the reader itself.
TEST_F(MagazineBuildTest, NewBuildEditRebuildAndRead) {
  auto made = Tool({"new", "mag"});
  ASSERT_EQ(0, made.exitCode) << made.err;
  // The starter must hold the magazine description, both pictures and one issue with its pages and
  // tune.
  for (const char* file : {"magazine.txt", "picture.png", "layout.png", "QX0126/issue.txt", "QX0126/music.txt"}) {
    EXPECT_TRUE(fs::exists(dir_.path() / "mag" / file)) << file;
  }
  auto first = Tool({"build", "mag", "out"});
  ASSERT_EQ(0, first.exitCode) << first.err;
  EXPECT_EQ("", first.err);
  // Four files are built; the listing below has five entries because the notice file is not
  // counted among them.
  EXPECT_NE(std::string::npos, first.out.find("4 of 4 files written")) << first.out;
  // With the magazine, the notice that tells a watching reader to open it again.
  EXPECT_EQ((std::vector<std::string>{".torvex-build", "QX0126.002", "QX0126.003", "TORVEX.002", "TORVEX.EXE"}),
            Listing("out"));
  const auto notice = Time(".torvex-build");
  // A second build with no source changed writes none of the four files and must leave the
  // notice's time as it was.
  auto unchanged = Tool({"build", "mag", "out"});
  EXPECT_NE(std::string::npos, unchanged.out.find("0 of 4 files written")) << unchanged.out;
  EXPECT_EQ(notice, Time(".torvex-build"));

  // The reader's setup screen saved a choice in the program file.
  std::string program = ReadFileBytes("out/TORVEX.EXE");
  // The settings record is the last 13 bytes of the program file: a 7-byte tag followed by 6 bytes
  // of choices.
  const std::string chosen = std::string("\x0CSETUP!", 7) + std::string("\x05\x02\x03\x02\x2C\x80", 6);
  // Overwriting the tail in place stands for what the reader's setup screen saves, without running
  // the reader.
  program.replace(program.size() - 13, 13, chosen);
  std::ofstream("out/TORVEX.EXE", std::ios::binary) << program;
  // Taken after the record was written, so only a rebuild could change these times.
  const auto font = Time("TORVEX.002"), music = Time("QX0126.002"), exe = Time("TORVEX.EXE");

  std::string page = ReadFileBytes("mag/QX0126/welcome.txt");
  // "## Welcome" is 10 characters long, so exactly the heading is replaced.
  page.replace(page.find("## Welcome"), 10, "## Hello, readers");
  std::ofstream("mag/QX0126/welcome.txt", std::ios::binary) << page;
  auto second = Tool({"build", "mag", "out"});
  ASSERT_EQ(0, second.exitCode) << second.err;
  EXPECT_NE(std::string::npos, second.out.find("out/QX0126.003: issue")) << second.out;
  // Only the issue file depends on the edited page, so one of the four files is rewritten.
  EXPECT_NE(std::string::npos, second.out.find("1 of 4 files written, the others up to date")) << second.out;
  EXPECT_EQ(font, Time("TORVEX.002"));
  EXPECT_EQ(music, Time("QX0126.002"));
  EXPECT_EQ(exe, Time("TORVEX.EXE"));
  // Characters() strips the attributes, so the new heading text can be found as one run.
  EXPECT_NE(std::string::npos, Characters("out/QX0126.003").find("Hello, readers"));

  // A new picture rebuilds the program file, which keeps the saved choice.
  ASSERT_EQ(0, Tool({"picture", "--template", "mag/picture.png"}).exitCode);
  auto third = Tool({"build", "mag", "out"});
  ASSERT_EQ(0, third.exitCode) << third.err;
  EXPECT_NE(std::string::npos, third.out.find("the settings record kept from the one before")) << third.out;
  // The rewritten program must end in the same 13 bytes that were placed there by hand.
  EXPECT_EQ(chosen, ReadFileBytes("out/TORVEX.EXE").substr(ReadFileBytes("out/TORVEX.EXE").size() - 13));
  setup::ReadSetupRecord("out/TORVEX.EXE");
  // The record that was carried over must still decode to device index 5.
  EXPECT_EQ(5, setup::Settings().deviceIndex);

  // Read headless, without a sound device: the edited article is there.
  program = ReadFileBytes("out/TORVEX.EXE");
  // A different 13-byte record is put in before the headless run, replacing the carried-over one.
  program.replace(program.size() - 13, 13, std::string("\x0CSETUP!\x01\x02\x03\x02\x16\xFF", 13));
  std::ofstream("out/TORVEX.EXE", std::ios::binary) << program;
  // The script opens the first article, waits, saves a snapshot named article, then leaves.
  const auto script = dir_.Write("script.txt", "key Enter\nwait 40\nsnap article\nkey Esc\nwait 100\n");
  auto run = RunProcess({TORVEX_BINARY, "--headless", "--script", script.string(), "--snap-dir",
                         dir_.path().string(), (dir_.path() / "out").string()});
  ASSERT_EQ(0, run.exitCode) << run.out << run.err;
  // The snapshot is read as 720 by 480 RGB, three bytes per pixel.
  const tools::RgbImage shot = tools::ReadPng(dir_.path() / "article.png", 720, 480);
  int yellow = 0;  // the heading in yellow in the page window
  for (int y = 40; y < 240; ++y)
    for (int x = 40; x < 680; ++x) {
      // The pixel offset is (y * 720 + x) * 3; for example x 40, y 40 gives (28800 + 40) * 3 =
      // 86520.
      const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * 720 + x) * 3];
      // Only an exact match with 255, 255, 85 counts, inside x 40..679 and y 40..239.
      yellow += p[0] == 255 && p[1] == 255 && p[2] == 85;
    }
  EXPECT_GT(yellow, 100);
}

TEST_F(MagazineBuildTest, CheckAndBuildReportEveryProblemAndWriteNothing) {
  ASSERT_EQ(0, Tool({"new", "mag"}).exitCode);
  EXPECT_EQ(0, Tool({"check", "mag"}).exitCode);
  std::ofstream("mag/magazine.txt", std::ios::app) << "issue QX0226 missing\nsettings device=sb99\ncover x\n";
  std::ofstream("mag/QX0126/title.txt", std::ios::app) << "{purple}x\n";
  // Check and build must report the same four errors with exit code 1.
  for (const char* command : {"check", "build"}) {
    auto run = command == std::string("check") ? Tool({"check", "mag"}) : Tool({"build", "mag", "out"});
    EXPECT_EQ(1, run.exitCode);
    for (const char* expected : {"mag/magazine.txt:16:14: issue folder mag/missing does not exist",
                                 "mag/magazine.txt:17:10: cannot read setting \"device=sb99\"",
                                 "mag/magazine.txt:18:1: unknown line \"cover\"",
                                 "mag/QX0126/title.txt:20:1: unknown colour \"purple\"", "4 errors"}) {
      EXPECT_NE(std::string::npos, run.err.find(expected)) << command << ": " << expected << "\n" << run.err;
    }
  }
  // Build found errors, so it must not even create the output folder.
  EXPECT_FALSE(fs::exists("out"));
  // check takes an issue's folder or a tune too.
  EXPECT_EQ(1, Tool({"check", "mag/QX0126"}).exitCode);
  // The tune file has no error of its own, so checking it alone passes.
  EXPECT_EQ(0, Tool({"check", "mag/QX0126/music.txt"}).exitCode);
  auto layout = Tool({"check", "mag/picture.png"});
  EXPECT_EQ(0, layout.exitCode);
  EXPECT_EQ("", layout.err);
  // A second new into the same, non-empty folder is refused instead of overwriting it.
  auto refused = Tool({"new", "mag"});
  EXPECT_EQ(1, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("mag already exists and is not empty"));
}

TEST_F(MagazineBuildTest, WatchBuildsAgainWhenASourceIsSaved) {
  ASSERT_EQ(0, Tool({"new", "mag"}).exitCode);
  std::ostringstream out, err;
  // Asked between builds: the first time, a page is saved; then the watch
  // goes on until it has built again (or for ten seconds at most).
  int asked = 0;
  // The callback runs between builds, and the watch goes on while it returns true. Its first call
  // appends to a page. After that it stops once a rebuild of one file shows in the output, or
  // after 40 calls.
  const size_t builds = tools::WatchMagazine("mag", "out", out, err, [&] {
    if (asked++ == 0) std::ofstream("mag/QX0126/end.txt", std::ios::app) << "{yellow}See you.\n";
    return out.str().find("1 of 4 files written") == std::string::npos && asked < 40;
  });
  // The two builds are the first one and the rebuild caused by the saved page.
  EXPECT_EQ(2u, builds) << out.str() << err.str();
  EXPECT_NE(std::string::npos, out.str().find("1 of 4 files written")) << out.str();
  EXPECT_NE(std::string::npos, Characters("out/QX0126.003").find("See you."));
}

TEST(SettingsTest, DevicesByNameAndPortsByAddress) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  ASSERT_EQ(0, Tool({"picture", "--demo", "p.pcx"}).exitCode);
  // Settings are given by name (device=sb16) and by address (port=240h); the test expects the same
  // 13-byte form as a record written by the setup screen.
  ASSERT_EQ(0, Tool({"program", "--picture", "p.pcx", "--settings", "device=sb16,port=240h,rate=44", "T.EXE"}).exitCode);
  EXPECT_EQ(std::string("\x0CSETUP!\x05\x04\x01\x01\x2C\xFF", 13), ReadFileBytes("T.EXE").substr(ReadFileBytes("T.EXE").size() - 13));
  auto bad = Tool({"program", "--picture", "p.pcx", "--settings", "device=adlib", "T.EXE"});
  // A device name outside the list is a usage error, exit code 2, and the message lists the names
  // that are accepted.
  EXPECT_EQ(2, bad.exitCode);
  EXPECT_NE(std::string::npos, bad.err.find("device=none|gus|sb|sbpro|sb16")) << bad.err;
}

}  // namespace
