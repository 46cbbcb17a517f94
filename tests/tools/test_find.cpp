// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "formats/issue_writer.h"
#include "machine/vga.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::TempDir;
using tool_test::DemoDir;
using tool_test::Tool;

// The demo magazine's two issues, built once for the tests here.
const TempDir& DemoMagazine() {
  static const TempDir dir;
  static const bool built = [] {
    for (const std::string issue : {"QX0126", "QX0226"})
      EXPECT_EQ(0, Tool({"issue", (DemoDir() / issue).string(), (dir.path() / (issue + ".003")).string()}).exitCode);
    return true;
  }();
  EXPECT_TRUE(built);
  return dir;
}

tool_test::ToolRun Find(std::vector<std::string> options, const std::string& pattern, const std::string& magazine) {
  std::vector<std::string> args{"find"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(pattern);
  args.push_back(magazine);
  return Tool(args);
}

TEST(FindTest, NamesTheIssueArticlePageAndLineOfEachMatch) {
  struct Case {
    std::vector<std::string> options;
    std::string pattern;
    std::string output;
  } cases[] = {
      // A line on page 2 of the last article of the first issue; case is ignored.
      {{}, "DISKMAGS appeared",
       "QX0126  article 6 \"Diskmags: a short history\"  page 2  line 16:     Diskmags appeared on the Commodore 64, "
       "the Atari ST and the Amiga, and\n"},
      // Letters beyond ASCII, from code page 437, fold too.
      {{}, "É Ü Ñ", "QX0126  article 5 \"Making an issue\"  page 2  line 15:     blocks: é ü ñ ß ½ ░▒▓ ╔═╗.\n"},
      {{"--regex"}, "\\bF1[01]\\b",
       "QX0126  article 1 \"Welcome to Torvex\"  page 1  line 14:     in a window or full screen (press Alt+Enter or "
       "F11), and reads the\n"},
      {{"--regex"}, "^\\s+new here\\?",
       "QX0126  title page  page 1  line 22:                 New here? Start with article 1 and press Enter.\n"},
      // Matches in both issues, in catalogue order; the title and end pages by name.
      {{}, "issue 2/26",
       "QX0126  end page  page 1  line 14:                 Issue 2/26 is already here: open it with Alt+N.\n"
       "QX0226  title page  page 1  line 9:                           Issue 2/26  ·  February 2026\n"
       "QX0226  end page  page 1  line 10:                   Thank you for reading issue 2/26 of Torvex.\n"},
      // A pattern that starts with '-' after "--".
      {{"--"}, "-running",
       "QX0226  article 6 \"Diskmags: scenes and people\"  page 2  line 16:     long-running PC diskmags such as Hugi "
       "still found readers after the turn\n"},
      // Marked as on a terminal.
      {{"--color", "always"}, "alt+enter",
       "QX0126  article 1 \"Welcome to Torvex\"  page 1  line 14:     in a window or full screen (press "
       "\x1b[1;31mAlt+Enter\x1b[m or F11), and reads the\n"},
  };
  for (const Case& c : cases) {
    const auto run = Find(c.options, c.pattern, DemoMagazine().path().string());
    EXPECT_EQ(0, run.exitCode) << c.pattern << run.err;
    EXPECT_EQ(c.output, run.out) << c.pattern;
    EXPECT_EQ("", run.err) << c.pattern;
  }
}

TEST(FindTest, ExitsOneWhenNothingMatches) {
  for (const auto& [options, pattern] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "zebra crossing"}, {{}, "Diskmags  appeared"}, {{"--regex"}, "^Diskmags$"}}) {
    const auto run = Find(options, pattern, DemoMagazine().path().string());
    EXPECT_EQ(1, run.exitCode) << pattern;
    EXPECT_EQ("", run.out + run.err) << pattern;
  }
}

TEST(FindTest, ErrorsExitTwoAndTheOtherIssuesAreStillSearched) {
  TempDir dir;
  tools::IssueContent issue;
  tools::PutPageText(issue.titlePage, 0, 0, "needle on the title page", 0x07);
  issue.articles.push_back({"Cut short", {tools::FilledPage(' ', 0x07), tools::FilledPage(' ', 0x07)}});
  tools::PutPageText(issue.articles[0].pages[0], 0, 3, "needle on page 1", 0x1E);
  tools::PutPageText(issue.endPage, 0, 24, "needle at the end", 0x07);
  const std::string bytes = tools::BuildIssueFile(issue);
  // Cut by two pages: the size still fits the index, but the article's last page lies beyond the end.
  dir.Write("QX0126.003", bytes.substr(0, bytes.size() - 8000));
  dir.Write("QX0226.003", std::string(100, 'x'));  // fits no index form
  const std::string mag = dir.path().string();

  const auto run = Find({}, "needle", mag);
  EXPECT_EQ(2, run.exitCode);
  // What the cut file still holds is searched; its last page now stands as the end page.
  EXPECT_EQ(
      "QX0126  title page  page 1  line 1: needle on the title page\n"
      "QX0126  article 1 \"Cut short\"  page 1  line 4: needle on page 1\n"
      "QX0126  end page  page 1  line 4: needle on page 1\n",
      run.out);
  EXPECT_EQ("torvex-tool find: " + mag + "/QX0126.003: article 1 \"Cut short\" page 2 lies beyond the end of the file (offset 11601)\n" +
                "torvex-tool find: " + mag + "/QX0226.003: not an issue file (its size, 100 bytes, fits no index form)\n",
            run.err);

  struct Refused {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"find", "--regex", "(unclosed", mag}, "not a valid regular expression"},
      {{"find", "x", (dir.path() / "missing").string()}, "no such file or folder"},
      {{"find", "x", (dir.path() / "QX0226.003").string()}, "it is not an archive the reader can open"},
      {{"find", "x", DemoDir().string()}, "no issue files"},
      {{"find", "\xC3", mag}, "not UTF-8"},
      {{"find", "x"}, "usage: torvex-tool find"},
      {{"find", "--color", "sometimes", "x", mag}, "--color takes auto, always or never"},
  };
  for (const Refused& r : refused) {
    const auto result = Tool(r.args);
    EXPECT_EQ(2, result.exitCode) << r.message;
    EXPECT_EQ("", result.out) << r.message;
    EXPECT_NE(std::string::npos, result.err.find(r.message)) << result.err;
  }
}

// A pattern that backtracking engines take exponential time or stack depth
// over ends at once, or is refused; the syntax is RE2's.
TEST(FindTest, RegularExpressionsTakeLinearTime) {
  TempDir dir;
  tools::IssueContent issue;
  tools::PutPageText(issue.titlePage, 0, 0, std::string(60, 'a') + "!", 0x07);
  std::string cp437;
  ASSERT_TRUE(machine::Utf8ToCp437("Über ÆSOP", cp437));
  tools::PutPageText(issue.titlePage, 0, 1, cp437, 0x07);
  dir.Write("QX0126.003", tools::BuildIssueFile(issue));
  const std::string mag = dir.path().string();
  std::string nested;
  for (int i = 0; i < 8000; ++i) nested += '(';
  nested += 'a';
  for (int i = 0; i < 8000; ++i) nested += ')';

  struct Case {
    std::string pattern;
    std::string magazine;
    int exitCode;
    std::string out;  // a part of standard output, or of standard error for exit 2
  } cases[] = {
      {"(a+)+$", mag, 1, ""},
      {"(a|aa)+!", mag, 0, "line 1: aaaa"},
      {"(\\w+\\s?)+$", DemoMagazine().path().string(), 0, "QX0226  end page"},
      // Case folds over Unicode, the text as the DOS program showed it.
      {"^über\\s+æ", mag, 0, "line 2: Über ÆSOP"},
      {"\\p{Lu}{3}", mag, 0, "line 2"},
      // 8,000 nested groups, without a stack to overflow; a longer pattern is refused.
      {nested, mag, 0, "line 1: aaaa"},
      {"(" + nested + ")+" + nested, mag, 2, "32005 bytes long; at most 16384 are taken"},
      {"(unclosed", mag, 2, "not a valid regular expression: missing ): (unclosed"},
      {"a{2,1001}", mag, 2, "invalid repetition size: {2,1001}"},
  };
  for (const Case& c : cases) {
    const auto run = Find({"--regex"}, c.pattern, c.magazine);
    const std::string shown = c.pattern.substr(0, 40);
    EXPECT_EQ(c.exitCode, run.exitCode) << shown << run.err;
    EXPECT_NE(std::string::npos, (c.exitCode == 2 ? run.err : run.out).find(c.out)) << shown << run.out << run.err;
  }
}

// Runs find and export over the magazine of huge files with far less memory
// than either file; 0 when both did what they should.
int SearchAndExportInLittleMemory(const std::string& mag, const std::string& out) {
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizers' shadow memory needs more address space than this.
  const rlimit limit{512u << 20, 512u << 20};
  setrlimit(RLIMIT_AS, &limit);
#endif
  const auto found = Find({}, "needle", mag);
  const auto exported = Tool({"export", "--quiet", mag, out});
  const bool right =
      found.exitCode == 2 && found.out == "QX0126  title page  page 1  line 1: needle\n" &&
      found.err == "torvex-tool find: " + mag +
                       "/QX0326.003: not an issue file (its size, 2147483648 bytes, fits no index form)\n" &&
      exported.exitCode == 1 &&
      exported.err.find("QX0326.003: 2147483648 bytes fit neither index form") != std::string::npos &&
      std::filesystem::exists(out + "/QX0426/end.txt") && std::filesystem::exists(out + "/QX0126/title.png");
  if (!right) std::cerr << found.exitCode << found.out << found.err << exported.exitCode << exported.err;
  std::cerr.flush();
  return right ? 0 : 1;
}

// Issue files are looked at by size before anything is read: one that fits
// no index form is named and skipped, one that does is read for its index
// and pages only, so that neither costs the file's size in memory.
TEST(FindTest, HugeIssueFilesCostOnlyTheirIndexAndPages) {
  TempDir dir;
  tools::IssueContent issue;
  tools::PutPageText(issue.titlePage, 0, 0, "needle", 0x07);
  dir.Write("QX0126.003", tools::BuildIssueFile(issue));
  // Sparse files, as an archive's sparse members are unpacked: 2 GiB, which
  // fits no index form, and a large index with 536,871 pages behind it.
  const auto sparse = [&](const std::string& name, off_t size) {
    std::filesystem::resize_file(dir.Write(name, ""), static_cast<uintmax_t>(size));
  };
  sparse("QX0326.003", off_t{1} << 31);
  sparse("QX0426.003", 3601 + off_t{4000} * 536871);
  const std::string mag = dir.path().string();
  const std::string out = (dir.path() / "site").string();

  EXPECT_EXIT(_exit(SearchAndExportInLittleMemory(mag, out)), testing::ExitedWithCode(0), "");
}

// Every issue file is searched, past the reader's catalogue of 400, ordered
// by year (from 80 in the 1900s) and then by number.
TEST(FindTest, EveryIssueIsSearchedByYearThenNumber) {
  TempDir dir;
  std::vector<std::string> expected;
  for (const char* year : {"80", "99", "00", "26", "79"}) {
    for (int number = 1; number <= 90; ++number) {
      const std::string name = std::string(number < 10 ? "QX0" : "QX") + std::to_string(number) + year;
      tools::IssueContent issue;
      tools::PutPageText(issue.titlePage, 0, 0, "needle in " + name, 0x07);
      expected.push_back(name + "  title page  page 1  line 1: needle in " + name + "\n");
      // By name, QX0180 would come right before QX0199.
      dir.Write(name + ".003", tools::BuildIssueFile(issue));
    }
  }
  const auto run = Find({}, "needle", dir.path().string());
  EXPECT_EQ(0, run.exitCode) << run.err;
  std::string all;
  for (const std::string& line : expected) all += line;
  EXPECT_EQ(all, run.out);
}

}  // namespace
