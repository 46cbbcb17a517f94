// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "content/issue_file.h"
#include "formats/issue_writer.h"
#include "support/test_support.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

// An issue whose article a is titled "<prefix> a" with a pages.
tools::IssueContent MakeIssue(const std::string& prefix, int articles, bool smallForm) {
  tools::IssueContent issue;
  issue.smallForm = smallForm;
  for (int a = 1; a <= articles; ++a) {
    issue.articles.push_back({prefix + " " + std::to_string(a),
                              std::vector<content::TextPage>(a % 4, tools::FilledPage('0' + a % 10, 7))});
  }
  return issue;
}

class IssueFileTest : public ::testing::Test {
 protected:
  void SetUp() override { content::ResetArticleIndex(); }
  void Read(const std::string& bytes) {
    dir_.Write("QX0195.003", bytes);
    ScopedCwd cwd(dir_.path());
    content::ReadArticleIndex("qx0195.003");
  }
  TempDir dir_;
};

TEST_F(IssueFileTest, FormsAreToldApartBySize) {
  struct Case {
    uint32_t size;
    const content::IndexForm* form;
  };
  for (const Case& c : {Case{3601, &content::kLargeIndex}, Case{7601, &content::kLargeIndex},
                        Case{4541, &content::kSmallIndex}, Case{541, &content::kSmallIndex},
                        Case{3600, nullptr}, Case{540, nullptr}, Case{0, nullptr}, Case{4000, nullptr}}) {
    EXPECT_EQ(c.form, content::IndexFormForSize(c.size)) << c.size;
  }
}

TEST_F(IssueFileTest, LargeFormReadsEveryEntry) {
  const tools::IssueContent issue = MakeIssue("Large", 100, false);
  const std::string bytes = tools::BuildIssueFile(issue);
  Read(bytes);
  const auto& index = content::CurrentArticleIndex();
  EXPECT_EQ(100, index.articleCount);
  uint32_t next = 3601 + 4000;
  for (int a = 1; a <= 100; ++a) {
    EXPECT_EQ(issue.articles[a - 1].title, index.titles[a - 1]);
    EXPECT_EQ(static_cast<int32_t>(next), index.startOffsets[a - 1]);
    EXPECT_EQ(a % 4, index.pageCounts[a - 1]);
    next += 4000 * (a % 4);
  }
  EXPECT_EQ(next + 4000, bytes.size());
  EXPECT_EQ(3601u, content::TitlePageOffset());
}

TEST_F(IssueFileTest, IndexOnlyAndOnePageFiles) {
  // 3601 bytes: the index alone; 7601: one page, title and end page at once.
  for (const size_t size : {3601u, 7601u}) {
    content::ResetArticleIndex();
    std::string bytes = tools::BuildIssueFile(MakeIssue("T", 3, false)).substr(0, 3601);
    bytes.resize(size, 'x');
    Read(bytes);
    EXPECT_EQ(3, content::CurrentArticleIndex().articleCount) << size;
    EXPECT_EQ("T 2", content::CurrentArticleIndex().titles[1]) << size;
  }
}

TEST_F(IssueFileTest, SmallFormAfterLargeKeepsTheLaterEntries) {
  Read(tools::BuildIssueFile(MakeIssue("Large", 40, false)));
  const content::ArticleIndex large = content::CurrentArticleIndex();
  const std::string small = tools::BuildIssueFile(MakeIssue("Small", 5, true));
  ASSERT_EQ(0u, (small.size() - 541) % 4000);
  Read(small);
  const auto& index = content::CurrentArticleIndex();
  EXPECT_EQ(5, index.articleCount);
  EXPECT_EQ("Small 1", index.titles[0]);
  EXPECT_EQ("", index.titles[5]);  // entries 6..15 are the small file's own, empty
  EXPECT_EQ(0, index.pageCounts[14]);
  for (int e = 15; e < 100; ++e) {
    EXPECT_EQ(large.titles[e], index.titles[e]);
    EXPECT_EQ(large.startOffsets[e], index.startOffsets[e]);
    EXPECT_EQ(large.pageCounts[e], index.pageCounts[e]);
  }
  EXPECT_EQ(541 + 4000, index.startOffsets[0]);
  EXPECT_EQ(541u, content::TitlePageOffset());
}

TEST_F(IssueFileTest, SizesOfNeitherFormLeaveTheIndexAlone) {
  Read(tools::BuildIssueFile(MakeIssue("Kept", 7, false)));
  const content::ArticleIndex kept = content::CurrentArticleIndex();
  for (const size_t size : {3600u, 540u, 0u, 4000u}) {
    Read(std::string(size, '\x05'));
    const auto& index = content::CurrentArticleIndex();
    EXPECT_EQ(kept.titles, index.titles) << size;
    EXPECT_EQ(kept.startOffsets, index.startOffsets) << size;
    EXPECT_EQ(kept.articleCount, index.articleCount) << size;
  }
}

TEST_F(IssueFileTest, CountsAndTitleLengthsAreCutToTheRecord) {
  struct Case {
    bool smallForm;
    uint8_t storedCount;
    uint8_t expectedCount;
  };
  for (const Case& c : {Case{false, 255, 100}, Case{false, 100, 100}, Case{true, 16, 15}, Case{true, 200, 15}}) {
    std::string bytes = tools::BuildIssueFile(MakeIssue("Long", 2, c.smallForm));
    const content::IndexForm& form = c.smallForm ? content::kSmallIndex : content::kLargeIndex;
    bytes[form.bytes - 1] = static_cast<char>(c.storedCount);
    bytes[0] = static_cast<char>(200);           // title 1: length byte beyond 30
    bytes.replace(1, 30, std::string(30, 'W'));  // its 30 stored characters
    bytes[31] = 0;                               // title 2: empty
    Read(bytes);
    const auto& index = content::CurrentArticleIndex();
    EXPECT_EQ(c.expectedCount, index.articleCount);
    EXPECT_EQ(std::string(30, 'W'), index.titles[0]);
    EXPECT_EQ("", index.titles[1]);
  }
}

TEST_F(IssueFileTest, MissingFileStopsTheProgram) {
  ScopedCwd cwd(dir_.path());
  EXPECT_EXIT(content::ReadArticleIndex("QX0195.003"), ::testing::ExitedWithCode(2), "");
}

TEST(IssueWriterTest, RejectsWhatTheIndexCannotHold) {
  EXPECT_THROW(tools::BuildIssueFile(MakeIssue("x", 16, true)), std::invalid_argument);
  EXPECT_THROW(tools::BuildIssueFile(MakeIssue("x", 101, false)), std::invalid_argument);
  tools::IssueContent issue = MakeIssue("x", 1, false);
  issue.articles[0].title = std::string(31, 'T');
  EXPECT_THROW(tools::BuildIssueFile(issue), std::invalid_argument);
}

}  // namespace
