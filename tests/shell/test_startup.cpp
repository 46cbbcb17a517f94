// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "machine/vga.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using testing_support::RunProcess;
using testing_support::ScopedCwd;
using testing_support::TempDir;

// The exact standard output of the missing-files message: both runs of the program and the direct
// call to ShowMissingFiles compare against it whole, so any change to the message's wording or
// blank lines must be made here too.
const char* const kMissingFilesText =
    "\n"
    "FILE NOT FOUND ERROR!\n"
    "\n"
    "Be Sure that you have the following files installed:\n"
    "\n"
    "  TORVEX.EXE       -> Main Program\n"
    "  TORVEX.002       -> Torvex-Datafile 1\n"
    "  QXxxxx.002       -> Torvex-Datafile 2\n"
    "  QXxxxx.003       -> Torvex-Datafile 3\n"
    "\n"
    "The xxxx in TORVEX.002 and TORVEX.003 specify the number of\n"
    "the issue. E.G. QX0195.002 and QX0195.003 for the first issue\n"
    "of 1995\n"
    "\n";

// An issue number may have leading spaces, one sign and a $ before hex digits, but nothing after
// the digits and no tabs.
TEST(IsIssueNumber, Table) {
  struct Case {
    const char* text;
    bool number;
  };
  const Case cases[] = {
      {"0195", true},  {"1", true},     {"  12", true},  {"+012", true}, {"-9", true},
      {"$1aF", true},  {"-$ff", true},  {"$", false},    {"", false},    {"   ", false},
      {"+", false},    {"12.0", false}, {"12 ", false},  {"RVEX", false}, {"1a", false},
      {"$g1", false},  {"+-1", false},  {" + 1", false}, {"\t12", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::IsIssueNumber(c.text), c.number) << '"' << c.text << '"';
  // A view of four characters with a NUL inside is refused, so the whole view is checked rather
  // than stopping at the NUL.
  EXPECT_FALSE(shell::IsIssueNumber(std::string_view("01\0" "5", 4)));
}

// Each Check writes empty files into a fresh folder and runs CheckFiles with that folder as
// current directory; SetUp resets the start-up state so that files chosen by an earlier test do
// not carry over.
class CheckFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::ResetStartup(); }
  bool Check(std::initializer_list<const char*> names) {
    TempDir dir;
    for (const char* name : names) dir.Write(name, "");
    ScopedCwd cwd(dir.path());
    return shell::CheckFiles();
  }
};

// Of several numbered files the one with the lower number is taken whatever the case of its
// letters: QX0195 over qx0295, qx0396 over QX0496; QX12.003 does not count as an issue at all.
TEST_F(CheckFilesTest, FindsTheFirstNumberedFilesInAnyCase) {
  EXPECT_TRUE(Check({"torvex.002", "qx0295.002", "QX0195.002", "QX12.003", "qx0396.003", "QX0496.003"}));
  EXPECT_EQ(shell::CurrentMusicFile(), "QX0195.002");
  EXPECT_EQ(shell::CurrentIssueFile(), "qx0396.003");
}

TEST_F(CheckFilesTest, MissingFiles) {
  EXPECT_FALSE(Check({"QX0195.002", "QX0195.003"}));                 // no TORVEX.002
  EXPECT_FALSE(Check({"TORVEX.002", "QX0195.002", "QX12.003"}));     // no numbered issue
  // Five digits, as in QX01950.002, do not make a music file.
  EXPECT_FALSE(Check({"TORVEX.002", "QX0195.003", "QX01950.002"}));  // no music
  EXPECT_FALSE(Check({}));
}

TEST(ProgramFile, FoundInAnyCase) {
  shell::ResetStartup();
  TempDir dir;
  const std::string canonical = std::filesystem::canonical(dir.path()).string();
  ScopedCwd cwd(dir.path());
  shell::LocateProgramFile();
  EXPECT_EQ(shell::ProgramDir(), canonical + "/");
  EXPECT_EQ(shell::ProgramPath(), canonical + "/TORVEX.EXE");
  dir.Write("Torvex.Exe", "");
  shell::LocateProgramFile();
  EXPECT_EQ(shell::ProgramPath(), canonical + "/Torvex.Exe");
}

// The message goes both to standard output and into text memory at the cursor, in the attribute
// set before it. Rows are 160 bytes, a character then its attribute: the leading newline moves the
// cursor from row 3 to row 4, and the message's 14 newlines leave it at row 17, column 1.
TEST(MissingFilesMessage, WrittenToScreenAtTheCursor) {
  machine::ResetVga();
  machine::TextGotoXY(1, 3);
  machine::TextSetAttribute(0x1E);
  testing::internal::CaptureStdout();
  shell::ShowMissingFiles();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kMissingFilesText);
  const auto& text = machine::Text();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&text.mem[3 * 160]), 1), "F");  // line 2 on row 4
  EXPECT_EQ(text.mem[3 * 160 + 1], 0x1E);
  EXPECT_EQ(text.cursorRow, 17);
  EXPECT_EQ(text.cursorColumn, 1);
}

// Missing files still end the program with exit code 0; only standard error differs between the
// two runs.
TEST(Program, MissingFilesInAnEmptyDirectory) {
  TempDir dir;
  const auto inPlace = RunProcess({TORVEX_BINARY, "--headless"}, dir.path());
  EXPECT_EQ(inPlace.exitCode, 0);
  EXPECT_EQ(inPlace.out, kMissingFilesText);
  // Standard error says where the reader looked and what was not there.
  EXPECT_EQ(inPlace.err, "torvex: no magazine in '" + dir.path().string() +
                             "/': missing TORVEX.002, an issue's music QXnnyy.002, an issue's pages QXnnyy.003\n");
  // Given as an argument, and with the issue files present but TORVEX.002 missing.
  dir.Write("QX0195.002", "");
  dir.Write("QX0195.003", "");
  // Run from the root with the folder as argument, the error names the folder as given and,
  // separately, the folder it looked in, with its trailing slash.
  const auto elsewhere = RunProcess({TORVEX_BINARY, "--headless", dir.path().string()}, "/");
  EXPECT_EQ(elsewhere.exitCode, 0);
  EXPECT_EQ(elsewhere.out, kMissingFilesText);
  EXPECT_EQ(elsewhere.err, "torvex: no magazine in '" + dir.path().string() + "' (looked in '" + dir.path().string() +
                               "/'): missing TORVEX.002\n");
}

// No display: SDL's offscreen and dummy drivers are no window; the reader
// says so at once instead of waiting unseen.
TEST(Program, NoDisplayIsAClearErrorNotAWait) {
  TempDir magazine;
  for (const char* name : {"TORVEX.EXE", "TORVEX.002", "QX0195.002", "QX0195.003"}) magazine.Write(name, "");
  // timeout ends a run that waits for a display instead of failing, and its exit status would then
  // not be 2.
  const auto run = RunProcess({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                               "/usr/bin/timeout", "30", TORVEX_BINARY, "--fullscreen", magazine.path().string()});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("torvex: cannot open a window: no display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(--headless runs without one)\n"), std::string::npos) << run.err;
}

// Usage errors end with exit code 2. An empty expected text is found at position 0 of any output,
// so it checks nothing.
TEST(Program, CommandLine) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* inOut;
    const char* inErr;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: torvex [OPTIONS] [MAGAZINE]", ""},
      {{"--help"}, 0, "Alt+N the issue panel", ""},
      {{"--help"}, 0, "torvex-tool builds a magazine's files", ""},
      {{"--version"}, 0, "torvex ", ""},
      {{"--version"}, 0, "Licensed under the MIT licence", ""},
      {{"--bogus"}, 2, "", "unknown option '--bogus'"},
      {{"--script"}, 2, "", "'--script' needs a value"},
      {{"--snap-dir="}, 2, "", "'--snap-dir' needs a value"},
      {{"a", "b"}, 2, "", "more than one magazine given"},
      {{"--filter", "soft"}, 2, "", "'--filter' needs sharp, nearest or linear"},
      {{"/nonexistent-torvex-dir"}, 2, "", "'/nonexistent-torvex-dir': no such file or folder"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{TORVEX_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = RunProcess(argv, dir.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0];
    EXPECT_NE(result.out.find(c.inOut), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.inErr), std::string::npos) << result.err;
  }
}

}  // namespace
