// SPDX-License-Identifier: MIT
// An issue's sources as the issue tool reads them. Input: files one after
// another, each starting with a line "=== NAME" (the first one's line may be
// left out: it is issue.txt). An accepted issue is built, and the reader
// must read back the index the tool wrote.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "content/issue_file.h"
#include "fuzz_support.h"
#include "authoring/issue_source.h"
#include "formats/issue_writer.h"

namespace {

constexpr std::string_view kMark = "=== ";

// A plain name inside the scratch directory, or "" for one that is not.
std::string SafeName(std::string_view name) {
  if (name.empty() || name.size() > 40 || name.front() == '.') return "";
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    if (!plain) return "";
  }
  return std::string(name);
}

void WriteBundle(const std::filesystem::path& dir, std::string_view input) {
  std::string name = "issue.txt";
  size_t at = 0;
  if (input.substr(0, kMark.size()) == kMark) {
    const size_t end = input.find('\n');
    name = SafeName(input.substr(kMark.size(), end - kMark.size()));
    at = end == std::string_view::npos ? input.size() : end + 1;
  }
  while (at <= input.size()) {
    size_t next = input.find("\n" + std::string(kMark), at);
    const size_t stop = next == std::string_view::npos ? input.size() : next + 1;
    if (!name.empty()) {
      const std::string_view body = input.substr(at, stop - at);
      fuzz::WriteFile((dir / name).string(), body.data(), body.size());
    }
    if (next == std::string_view::npos) break;
    const size_t lineStart = next + 1 + kMark.size();
    const size_t lineEnd = input.find('\n', lineStart);
    name = SafeName(input.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                              : lineEnd - lineStart));
    at = lineEnd == std::string_view::npos ? input.size() + 1 : lineEnd + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratch();
  const std::filesystem::path dir = "sources";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  WriteBundle(dir, std::string_view(reinterpret_cast<const char*>(data), size));

  tools::IssueContent issue;
  std::string bytes;
  try {
    issue = tools::ReadIssueSources(dir);
    bytes = tools::BuildIssueFile(issue);
  } catch (const std::invalid_argument&) {
    return 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
  fuzz::WriteFile("QX0199.003", bytes.data(), bytes.size());
  content::ResetArticleIndex();
  if (!fuzz::RunToStop([] { content::ReadArticleIndex("QX0199.003"); })) fuzz::Fail("the issue built is not read");
  const content::ArticleIndex& index = content::CurrentArticleIndex();
  if (index.articleCount != issue.articles.size()) fuzz::Fail("the issue built reads back another article count");
  for (size_t a = 0; a < issue.articles.size(); ++a) {
    if (index.titles[a] != issue.articles[a].title) fuzz::Fail("the issue built reads back another title");
  }
  return 0;
}
