// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/issue_writer.h"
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

}  // namespace
