// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/test_support.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::Tool;
using tool_test::ToolRun;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class WebSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"index.html", "torvex.js", "torvex.wasm"}) Write(reader() / name, name);
  }
  fs::path reader() const { return dir_.path() / "reader"; }
  fs::path out() const { return dir_.path() / "site"; }
  // A magazine's files, with what a build leaves beside them.
  void Magazine(const fs::path& dir) {
    Write(dir / "TORVEX.002", "font");
    Write(dir / "TORVEX.EXE", "program");
    Write(dir / "qx0126.003", "issue!");
    Write(dir / "cmake_install.cmake", "not a magazine file");
    Write(dir / "sources" / "picture.pcx", "not a magazine file");
  }
  ToolRun Web(const fs::path& magazine) { return Tool({"web", "--reader", reader(), magazine, out()}); }

  TempDir dir_;
};

TEST_F(WebSiteTest, OneMagazineGetsTheReaderItsFilesAndManifests) {
  Magazine(dir_.path() / "demo");
  const ToolRun run = Web(dir_.path() / "demo" / "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Listing(out()), (std::vector<std::string>{"demo", "index.html", "magazines.json", "torvex.js", "torvex.wasm"}));
  EXPECT_EQ(Listing(out() / "demo"), (std::vector<std::string>{"TORVEX.002", "TORVEX.EXE", "magazine.json", "qx0126.003"}));
  EXPECT_EQ(ReadFileBytes(out() / "demo" / "qx0126.003"), "issue!");
  EXPECT_EQ(ReadFileBytes(out() / "torvex.wasm"), "torvex.wasm");
  EXPECT_EQ(ReadFileBytes(out() / "magazines.json"), "[\"demo\"]\n");
  EXPECT_EQ(ReadFileBytes(out() / "demo" / "magazine.json"),
            "{\"files\": [\n  {\"name\": \"TORVEX.002\", \"size\": 4},\n  {\"name\": \"TORVEX.EXE\", \"size\": 7},\n"
            "  {\"name\": \"qx0126.003\", \"size\": 6}\n]}\n");
}

TEST_F(WebSiteTest, AFolderOfMagazinesListsEach) {
  Magazine(dir_.path() / "all" / "spring");
  Magazine(dir_.path() / "all" / "autumn");
  Write(dir_.path() / "all" / "notes" / "README.TXT", "not a magazine");
  const ToolRun run = Web(dir_.path() / "all");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(out() / "magazines.json"), "[\"autumn\", \"spring\"]\n");
  EXPECT_TRUE(fs::exists(out() / "spring" / "magazine.json"));
  EXPECT_FALSE(fs::exists(out() / "notes"));
  EXPECT_NE(run.out.find("2 magazine(s) (autumn, spring), 6 files"), std::string::npos) << run.out;
}

// A link to a private file outside, a link to the tool's environment and a
// FIFO in a magazine: none is read or published, each is named; the site is
// as open as the umask allows.
TEST_F(WebSiteTest, OnlyPlainFilesArePublished) {
  const fs::path demo = dir_.path() / "demo";
  Magazine(demo);
  TempDir home;
  const fs::path key = home.Write("id_rsa", "PRIVATE KEY");
  fs::create_symlink(key, demo / "QX0126.002");
  fs::create_symlink("/proc/self/environ", demo / "QX0226.003");
  ASSERT_EQ(0, mkfifo((demo / "QX0326.003").c_str(), 0644));
  const mode_t old = umask(022);
  const ToolRun run = Web(demo);
  umask(old);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Listing(out() / "demo"), (std::vector<std::string>{"TORVEX.002", "TORVEX.EXE", "magazine.json", "qx0126.003"}));
  EXPECT_EQ(ReadFileBytes(out() / "demo" / "magazine.json").find("QX0"), std::string::npos);
  for (const char* note : {"left out 'QX0126.002', a symbolic link", "left out 'QX0226.003', a symbolic link",
                           "left out 'QX0326.003', a FIFO"}) {
    EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
  }
  for (const fs::path& path : {out(), out() / "demo", out() / "index.html", out() / "demo" / "qx0126.003"}) {
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info)) << path;
    EXPECT_EQ((S_ISDIR(info.st_mode) ? 0755 : 0644), info.st_mode & 07777) << path;
  }
}

TEST_F(WebSiteTest, RefusalsLeaveNoSite) {
  Magazine(dir_.path() / "demo");
  Write(dir_.path() / "empty" / "README.TXT", "no magazine here");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"web", "--reader", reader(), dir_.path() / "empty", out()}, 1, "holds no magazine"},
      {{"web", "--reader", reader(), dir_.path() / "missing", out()}, 1, "is not a folder"},
      {{"web", "--reader", dir_.path() / "demo", dir_.path() / "demo", out()}, 1, "no web reader in"},
      {{"web", dir_.path() / "demo"}, 2, "usage: torvex-tool web"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out())) << c.message;
  }
}

}  // namespace
