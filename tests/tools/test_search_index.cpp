// SPDX-License-Identifier: MIT
// The site search's sharded index: words as the search sees them, the
// postings' numbers, and shards read back as the search script reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/search_index.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// The JSON strings of a script file, in order (the test's terms need no escapes).
std::vector<std::string> Strings(const std::string& text, size_t from = 0) {
  std::vector<std::string> strings;
  for (size_t open = text.find('"', from); open != std::string::npos; open = text.find('"', open + 1)) {
    const size_t close = text.find('"', open + 1);
    strings.push_back(text.substr(open + 1, close - open - 1));
    open = close;
  }
  return strings;
}

// Postings decoded as the search script decodes them: (page, line) pairs.
std::set<std::pair<uint32_t, uint32_t>> Decode(const std::string& text) {
  std::set<std::pair<uint32_t, uint32_t>> entries;
  size_t at = 0;
  const auto number = [&] {
    uint32_t value = 0;
    for (uint32_t scale = 1;; scale *= 27) {
      int digit = text.at(at++) - '#';
      if (digit > '\\' - '#') --digit;
      if (digit < 64) return value + digit * scale;
      value += (digit - 64) * scale;
    }
  };
  for (int64_t page = -1; at < text.size();) {
    page += number() + 1;
    for (bool more = true; more;) {
      const uint32_t line = number();
      entries.emplace(static_cast<uint32_t>(page), line / 2);
      more = line % 2 == 1;
    }
  }
  return entries;
}

TEST(SearchIndexTest, WordsAreLettersAndDigitsFoldedToLowerCase) {
  const std::pair<std::u32string, std::vector<std::u32string>> cases[] = {
      {U"The DISK-Magazine, issue #12!", {U"the", U"disk", U"magazine", U"issue", U"12"}},
      {U"CAFÉ Naïve ÜBER Æsop señor", {U"café", U"naïve", U"über", U"æsop", U"señor"}},
      {U"░▒▓ ╔═╗ e-mail x2", {U"e", U"mail", U"x2"}},
      {U"", {}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(words, tools::SearchWords(line));
}

TEST(SearchIndexTest, PostingNumbersArePrintableAndReadBack) {
  for (const uint32_t value : {0u, 1u, 63u, 64u, 1727u, 1728u, 46655u, 46656u, 1u << 26}) {
    // Line 1 of page value: a page is written as the step from the one
    // before less one, from page -1; a line doubled, plus one when more follow.
    std::string posting;
    tools::AppendPostingNumber(posting, value);
    tools::AppendPostingNumber(posting, 2);
    for (const char c : posting) EXPECT_TRUE(c >= '#' && c <= '~' && c != '\\') << value;
    EXPECT_EQ((std::set<std::pair<uint32_t, uint32_t>>{{value, 1}}), Decode(posting)) << value;
  }
  std::string small;
  tools::AppendPostingNumber(small, 63);
  EXPECT_EQ("c", small);  // past the skipped backslash
}

// An index of many pages, read back through its shards: every word in the
// one shard its first terms point to, with its pages and lines; a prefix
// found over the shards it spans; a word on every line in a shard of its own.
TEST(SearchIndexTest, ShardsHoldEachWordWhereTheIndexPointsAndPrefixesSpanThem) {
  TempDir dir;
  std::map<std::string, std::set<std::pair<uint32_t, uint32_t>>> expected;
  {
    tools::SearchIndexWriter writer(dir.path());
    for (uint32_t p = 0; p < 1200; ++p) {
      tools::SearchPage page{"QX0126", "01/26", "title page", 1, "QX0126/title.html", {}};
      for (uint32_t l = 0; l < 25; l += 2) {
        const std::string term = "term" + std::to_string((p * 7 + l * 13) % 3001);
        page.lines[l] = U"Every " + std::u32string(term.begin(), term.end()) + U" every";
        expected[term].emplace(p, l);
        expected["every"].emplace(p, l);
      }
      writer.Add(page);
    }
    writer.Finish();
  }
  const std::string index = ReadFileBytes(dir.path() / "search/index.js");
  ASSERT_EQ(0u, index.find("torvexSearch.index({\"pages\":1200,\"fold\":{")) << index.substr(0, 100);
  EXPECT_NE(std::string::npos, index.find("\"Ä\":\"ä\"")) << index.substr(0, 400);
  const std::vector<std::string> firsts = Strings(index, index.find("\"shards\":[") + 10);
  ASSERT_GT(firsts.size(), 4u);
  ASSERT_TRUE(std::is_sorted(firsts.begin(), firsts.end()));

  std::vector<std::map<std::string, std::string>> shards;
  for (size_t n = 0; n < firsts.size(); ++n) {
    const fs::path file = dir.path() / "search/s" / (std::to_string(n) + ".js");
    const std::string text = ReadFileBytes(file);
    ASSERT_EQ(0u, text.find("torvexSearch.shard(" + std::to_string(n) + ",[")) << file;
    const std::vector<std::string> strings = Strings(text);
    if (strings.size() > 2) {
      EXPECT_LE(text.size(), tools::SearchIndexWriter::kShardBytes + 64) << file;
    }
    ASSERT_EQ(0u, strings.size() % 2);
    auto& terms = shards.emplace_back();
    for (size_t i = 0; i < strings.size(); i += 2) terms[strings[i]] = strings[i + 1];
    EXPECT_EQ(firsts[n], terms.begin()->first);
    if (n + 1 < firsts.size()) {
      EXPECT_LT(terms.rbegin()->first, firsts[n + 1]);
    }
  }
  size_t found = 0;
  for (const auto& [term, lines] : expected) {
    const size_t n = static_cast<size_t>(std::upper_bound(firsts.begin(), firsts.end(), term) - firsts.begin()) - 1;
    ASSERT_TRUE(shards[n].count(term)) << term << " not in shard " << n;
    EXPECT_EQ(lines, Decode(shards[n].at(term))) << term;
    found += 1;
  }
  EXPECT_EQ(expected.size(), found);
  const size_t every = static_cast<size_t>(std::upper_bound(firsts.begin(), firsts.end(), "every") - firsts.begin()) - 1;
  EXPECT_EQ(1u, shards[every].size()) << "the word on every line has a shard of its own";

  // A prefix: from the shard that would hold the prefix itself to the last
  // that starts with it.
  const std::string prefix = "term1";
  size_t n = static_cast<size_t>(std::upper_bound(firsts.begin(), firsts.end(), prefix) - firsts.begin()) - 1;
  std::set<std::string> matched;
  size_t spanned = 0;
  for (; n < firsts.size() && (firsts[n] <= prefix || firsts[n].rfind(prefix, 0) == 0); ++n, ++spanned)
    for (const auto& [term, postings] : shards[n])
      if (term.rfind(prefix, 0) == 0) matched.insert(term);
  EXPECT_GT(spanned, 1u);
  std::set<std::string> wanted;
  for (const auto& [term, lines] : expected)
    if (term.rfind(prefix, 0) == 0) wanted.insert(term);
  EXPECT_EQ(wanted, matched);
  EXPECT_GT(wanted.size(), 1000u);

  // A page's text, in a folder of a thousand.
  const std::string page = ReadFileBytes(dir.path() / "search/p/1/1001.js");
  EXPECT_EQ(0u, page.find("torvexSearch.page(1001,{\"issue\":\"QX0126\"")) << page.substr(0, 100);
  EXPECT_NE(std::string::npos, page.find("\"lines\":[\"Every term")) << page;
}

}  // namespace
