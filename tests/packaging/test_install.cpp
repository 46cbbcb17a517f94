// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::TempDir;

const fs::path kSource = TORVEX_SOURCE_DIR;

// One `cmake --install` of the build tree into a staging folder, shared by the tests.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = std::make_unique<TempDir>();
    install_ = RunProcess({TORVEX_CMAKE, "--install", TORVEX_BUILD_DIR, "--prefix", Prefix().string()});
  }
  static void TearDownTestSuite() { stage_.reset(); }
  static fs::path Prefix() { return stage_->path() / "usr"; }
  void SetUp() override { ASSERT_EQ(0, install_.exitCode) << install_.out << install_.err; }

  static std::unique_ptr<TempDir> stage_;
  static testing_support::ProcessResult install_;
};
std::unique_ptr<TempDir> InstallTest::stage_;
testing_support::ProcessResult InstallTest::install_;

TEST_F(InstallTest, EveryFileIsInItsPlace) {
  const char* files[] = {
      "bin/torvex",
      "bin/torvex-tool",
      "share/torvex/demo/TORVEX.EXE",
      "share/torvex/demo/TORVEX.002",
      "share/torvex/demo/QX0126.002",
      "share/torvex/demo/QX0126.003",
      "share/torvex/demo/QX0226.002",
      "share/torvex/demo/QX0226.003",
      "share/man/man1/torvex.1.gz",
      "share/man/man1/torvex-tool.1.gz",
      "share/applications/torvex.desktop",
      "share/icons/hicolor/scalable/apps/torvex.svg",
      "share/bash-completion/completions/torvex",
      "share/bash-completion/completions/torvex-tool",
      "share/doc/torvex/copyright",
      "share/doc/torvex/changelog.gz",
      "share/doc/torvex/examples/QX0126/issue.txt",
      "share/doc/torvex/examples/QX0226/music.txt",
      "share/metainfo/torvex.metainfo.xml",
  };
  for (const char* file : files) EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
  for (const char* program : {"bin/torvex", "bin/torvex-tool"}) {
    EXPECT_NE(fs::perms::none, fs::status(Prefix() / program).permissions() & fs::perms::others_exec) << program;
  }
  // The icons are PNGs of the size their folder names (ReadPng checks it).
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_NO_THROW(tools::ReadPng(Prefix() / "share/icons/hicolor" / folder / "apps/torvex.png", size, size)) << size;
  }
  // The demo is the one the build made.
  for (const auto& entry : fs::directory_iterator(Prefix() / "share/torvex/demo")) {
    EXPECT_EQ(ReadFileBytes(fs::path(TORVEX_BUILD_DIR) / "demo" / entry.path().filename()), ReadFileBytes(entry.path()))
        << entry.path().filename();
  }
}

// What software centres read: the metainfo passes AppStream's own validator,
// the desktop entry freedesktop's, and the entry offers every archive type
// the reader opens (a tar in each compression it unpacks).
TEST_F(InstallTest, MetainfoAndDesktopEntryValidate) {
  for (const char* program : {"/usr/bin/appstreamcli", "/usr/bin/desktop-file-validate"}) {
    if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
  }
  const auto metainfo = RunProcess(
      {"/usr/bin/appstreamcli", "validate", "--no-net", (Prefix() / "share/metainfo/torvex.metainfo.xml").string()});
  EXPECT_EQ(0, metainfo.exitCode) << metainfo.out << metainfo.err;
  const fs::path desktop = Prefix() / "share/applications/torvex.desktop";
  const auto entry = RunProcess({"/usr/bin/desktop-file-validate", desktop.string()});
  EXPECT_EQ(0, entry.exitCode) << entry.out << entry.err;
  EXPECT_EQ("", entry.out);
  const std::string text = ReadFileBytes(desktop);
  for (const char* type : {"application/zip", "application/x-7z-compressed", "application/vnd.rar",
                           "application/x-lha", "application/x-tar", "application/x-compressed-tar",
                           "application/x-bzip-compressed-tar", "application/x-xz-compressed-tar",
                           "application/x-zstd-compressed-tar", "application/x-lzma-compressed-tar"}) {
    EXPECT_NE(std::string::npos, text.find(std::string(type) + ";")) << type;
  }
}

TEST_F(InstallTest, InstalledProgramsAnswerVersionAndManualPagesFormatCleanly) {
  for (const char* program : {"torvex", "torvex-tool"}) {
    auto run = RunProcess({(Prefix() / "bin" / program).string(), "--version"});
    EXPECT_EQ(0, run.exitCode) << program;
    EXPECT_EQ(0u, run.out.find(std::string(program) + " " + TORVEX_VERSION + "\n")) << run.out;
    // groff reports every warning of the page's markup on standard error.
    const fs::path page = Prefix() / "share/man/man1" / (std::string(program) + ".1.gz");
    auto format = RunProcess({"/bin/sh", "-c", "gzip -dc \"$0\" | groff -man -ww -z", page.string()});
    EXPECT_EQ(0, format.exitCode) << program;
    EXPECT_EQ("", format.err) << program;
    auto text = RunProcess({"/bin/sh", "-c", "gzip -dc \"$0\"", page.string()});
    EXPECT_NE(std::string::npos, text.out.find(TORVEX_VERSION)) << program;
  }
}

// torvex --demo from the staged installation: the demo is copied into the
// user's data folder and opened there; a later start keeps that copy, with
// the settings the user chose in it.
TEST_F(InstallTest, DemoIsCopiedOnFirstUseAndKeptAfterwards) {
  TempDir user;
  const fs::path data = user.path() / "data";
  const fs::path copy = data / "torvex/demo";
  const fs::path installed = Prefix() / "share/torvex/demo";
  const fs::path script = user.Write("script.txt", "key Enter\nwait 5\nsnap main\nkey Esc\nwait 100\n");
  const auto runDemo = [&] {
    return RunProcess({"/usr/bin/env", "XDG_DATA_HOME=" + data.string(), "HOME=" + user.path().string(),
                       (Prefix() / "bin/torvex").string(), "--demo", "--headless", "--script", script.string(),
                       "--snap-dir", user.path().string()},
                      user.path());
  };

  auto first = runDemo();
  ASSERT_EQ(0, first.exitCode) << first.out << first.err;
  EXPECT_EQ("", first.err);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(installed)) {
    names.insert(entry.path().filename().string());
    EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(copy / entry.path().filename())) << entry.path();
  }
  std::set<std::string> copied;
  for (const auto& entry : fs::directory_iterator(copy)) copied.insert(entry.path().filename().string());
  EXPECT_EQ(names, copied);
  EXPECT_NO_THROW(tools::ReadPng(user.path() / "main.png", 720, 480));

  // A volume chosen on the setup screen (the record's last byte) survives the next start.
  const std::string original = ReadFileBytes(installed / "TORVEX.EXE");
  std::string chosen = original;
  chosen.back() = 100;
  user.Write("data/torvex/demo/TORVEX.EXE", chosen);
  fs::remove(copy / "QX0226.002");
  auto second = runDemo();
  ASSERT_EQ(0, second.exitCode) << second.out << second.err;
  EXPECT_EQ(chosen, ReadFileBytes(copy / "TORVEX.EXE"));
  EXPECT_EQ(original, ReadFileBytes(installed / "TORVEX.EXE"));
  // A file missing from the copy is brought back from the installation.
  EXPECT_EQ(ReadFileBytes(installed / "QX0226.002"), ReadFileBytes(copy / "QX0226.002"));
}

// A data folder where no copy can be made (a read-only file system): the
// demo opens where it is installed, and the installed files are only read.
TEST_F(InstallTest, TheInstalledDemoIsOnlyEverRead) {
  testing_support::SmallTmpfs data(1 << 20);
  if (!data.mounted()) GTEST_SKIP() << data.why();
  ASSERT_TRUE(data.MakeReadOnly());
  TempDir user;
  const fs::path installed = Prefix() / "share/torvex/demo";
  const std::string program = ReadFileBytes(installed / "TORVEX.EXE");
  const auto before = fs::last_write_time(installed / "TORVEX.EXE");
  const fs::path script = user.Write("script.txt", "key Enter\nwait 5\nkey Esc\nwait 100\n");
  auto run = RunProcess({"/usr/bin/env", "XDG_DATA_HOME=" + data.path().string(), "HOME=" + user.path().string(),
                         (Prefix() / "bin/torvex").string(), "--demo", "--headless", "--script", script.string()},
                        user.path());
  EXPECT_EQ(0, run.exitCode) << run.out << run.err;
  EXPECT_NE(std::string::npos, run.err.find("Read-only file system); it opens where it is installed")) << run.err;
  EXPECT_EQ(program, ReadFileBytes(installed / "TORVEX.EXE"));
  EXPECT_EQ(before, fs::last_write_time(installed / "TORVEX.EXE"));
}

TEST_F(InstallTest, DemoWithAMagazineOrWithoutAnInstallationIsRefused) {
  auto both = RunProcess({(Prefix() / "bin/torvex").string(), "--demo", "--headless", "somewhere"});
  EXPECT_EQ(2, both.exitCode);
  EXPECT_NE(std::string::npos, both.err.find("--demo opens the demo magazine; give no magazine")) << both.err;

  // The program copied elsewhere, away from its installed demo.
  TempDir alone;
  fs::copy_file(Prefix() / "bin/torvex", alone.path() / "torvex");
  auto missing = RunProcess({"/usr/bin/env", "XDG_DATA_HOME=" + (alone.path() / "data").string(),
                             (alone.path() / "torvex").string(), "--demo", "--headless"});
  EXPECT_EQ(2, missing.exitCode);
  EXPECT_NE(std::string::npos, missing.err.find("the demo magazine is not installed")) << missing.err;
  EXPECT_FALSE(fs::exists(alone.path() / "data"));
}

// Every option the programs list in --help is in their manual page and in
// their bash completion.
TEST(DocumentationTest, ManualPagesAndCompletionNameEveryOptionAndCommand) {
  struct Program {
    std::string binary;
    std::string name;
    bool commands;  // the first word of a line indented by two spaces is a command
  };
  const fs::path tool = fs::path(TORVEX_BINARY).parent_path() / "torvex-tool";
  const Program programs[] = {{TORVEX_BINARY, "torvex", false}, {tool.string(), "torvex-tool", true}};
  // The options (--name) of a line of --help and, for a command's line, its name.
  const auto listed = [](const std::string& line, bool commands) {
    std::vector<std::string> words;
    const bool command = commands && line.size() > 2 && line.compare(0, 2, "  ") == 0 && std::islower(line[2]);
    if (command) words.push_back(line.substr(2, line.find(' ', 2) - 2));
    for (size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at + 2)) {
      size_t end = at + 2;
      while (end < line.size() && (std::islower(line[end]) || line[end] == '-')) ++end;
      if (end > at + 2) words.push_back(line.substr(at, end - at));
      at = end - 2;
    }
    return words;
  };
  for (const Program& p : programs) {
    auto help = RunProcess({p.binary, "--help"});
    ASSERT_EQ(0, help.exitCode) << p.name;
    const std::string page = ReadFileBytes(kSource / "docs" / (p.name + ".1"));
    const std::string completion = ReadFileBytes(kSource / "packaging/bash-completion" / p.name);
    int found = 0;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      for (const std::string& word : listed(line, p.commands)) {
        std::string escaped;  // a manual page writes a dash as \-
        for (char c : word) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(std::string::npos, page.find(escaped)) << p.name << ".1 lacks " << word;
        EXPECT_NE(std::string::npos, completion.find(word)) << p.name << " completion lacks " << word;
        ++found;
      }
    }
    EXPECT_GT(found, 5) << p.name;
  }
}

// The completion scripts as bash runs them.
TEST(DocumentationTest, BashCompletesOptionsCommandsAndMagazines) {
  TempDir dir;
  dir.Write("issue7.zip", "");
  dir.Write("issue8.tar.xz", "");
  dir.Write("issue9.TAR.BZ2", "");
  dir.Write("notes.txt", "");
  fs::create_directory(dir.path() / "mag");
  struct Case {
    const char* script;
    const char* line;  // the words typed so far; completion of the last
    const char* expected;
  } cases[] = {
      {"torvex", "torvex --sc", "--scale --script"},
      {"torvex", "torvex --scale ", "1 2 3 4 5 6 7 8"},
      {"torvex", "torvex --filter ", "linear nearest sharp"},
      {"torvex", "torvex --d", "--demo"},
      {"torvex", "torvex ", "issue7.zip issue8.tar.xz issue9.TAR.BZ2 mag"},
      {"torvex-tool", "torvex-tool i", "icon issue"},
      {"torvex-tool", "torvex-tool picture --", "--check --demo --help --template"},
      {"torvex-tool", "torvex-tool font --", "--help --outline --size"},
  };
  for (const Case& c : cases) {
    const std::string function = std::string(c.script) == "torvex" ? "_torvex" : "_torvex_tool";
    const std::string program = "source \"$0\"; read -ra COMP_WORDS <<<\"$1\"; [[ $1 == *' ' ]] && COMP_WORDS+=('');"
                                "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                                function + "; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd ' '";
    auto run = RunProcess(
        {"/bin/bash", "-c", program, (kSource / "packaging/bash-completion" / c.script).string(), c.line}, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(std::string(c.expected) + "\n", run.out) << c.line;
  }
}

}  // namespace
