// SPDX-License-Identifier: MIT
// A place in a magazine: how it is written, and the reader opening one after
// the setup screen as the keys a user would press would reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/place.h"
#include "support/test_support.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

TEST(PlaceTest, ParsesIssueArticleAndPage) {
  struct Case {
    const char* text;
    bool ok;
    const char* formatted;
  };
  const std::vector<Case> cases{
      {"QX0226/3/2", true, "QX0226/3/2"}, {"qx0226/3", true, "QX0226/3/1"}, {"QX0226", true, "QX0226"},
      {"QX0226/100/255", true, "QX0226/100/255"}, {"QX0226/0/1", false, ""}, {"QX0226/101", false, ""},
      {"QX0226/3/256", false, ""}, {"QX0226/3/", false, ""}, {"QX0226/3/2/1", false, ""},
      {"QX226/3", false, ""}, {"QX02+6", false, ""}, {"../x/3", false, ""}, {"", false, ""},
      {"QX0226/ 3", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    shell::Place place;
    ASSERT_EQ(shell::ParsePlace(c.text, place), c.ok);
    if (c.ok) {
      EXPECT_EQ(shell::FormatPlace(place), c.formatted);
    }
  }
}

class OpenPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteMagazine(dir_.path(), MagazinePlan{{{"QX0195.003", 12, 3}, {"QX0295.003", 4, 2}}, {"QX0195.002"}});
    std::filesystem::create_directory(dir_.path() / "snaps");
  }

  testing_support::ProcessResult Run(const std::string& script, std::vector<std::string> options) {
    std::ofstream(dir_.path() / "script.txt") << script;
    std::vector<std::string> argv{TORVEX_BINARY, "--headless", "--script", "script.txt", "--snap-dir", "snaps"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir_.path().string());
    return testing_support::RunProcess(argv, dir_.path());
  }

  std::vector<uint8_t> Snap(const std::string& name) { return SnapPixels(dir_.path() / "snaps" / (name + ".png")); }

  testing_support::TempDir dir_;
};

// Article 11 of the first issue is below the list's nine rows: the list has
// scrolled to it, and its third page is shown, as by Down, Enter and PgDn.
TEST_F(OpenPlaceTest, OpensTheArticleAndPageAsKeysWould) {
  auto run = Run("key Enter\nwait 200\nsnap opened\nkey Esc\nwait 100\n", {"--open", "QX0195/11/3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string keys = "key Enter\nwait 5\n";
  for (int i = 0; i < 10; ++i) keys += "key Down\n";
  keys += "key Enter\nkey PgDn\nkey PgDn\nwait 200\nsnap typed\nkey Esc\nwait 100\n";
  run = Run(keys, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Differences(Snap("opened"), Snap("typed"), 720, 0, 0), "");
}

TEST_F(OpenPlaceTest, AnotherIssueAndPlacesItCannotOpen) {
  auto run = Run("key Enter\nwait 200\nsnap opened\nkey Esc\nwait 100\n", {"--open=qx0295"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<uint8_t> second = Snap("opened");
  run = Run("key Enter\nwait 200\nsnap first\nkey Esc\nwait 100\n", {});
  EXPECT_NE(Differences(second, Snap("first"), 720, 0, 0), "");

  // An issue the magazine lacks is named; the reader opens as usual.
  run = Run("key Enter\nwait 200\nsnap missing\nkey Esc\nwait 100\n", {"--open", "QX0399/1/1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("torvex: the magazine has no issue QX0399"), std::string::npos) << run.err;
  EXPECT_EQ(Differences(Snap("missing"), Snap("first"), 720, 0, 0), "");

  run = Run("", {"--open", "QX0195/0"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("'--open' needs a place"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace reader_test
