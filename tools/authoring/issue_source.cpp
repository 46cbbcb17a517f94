// SPDX-License-Identifier: MIT
#include "authoring/issue_source.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "content/headline_font.h"
#include "common/output_file.h"
#include "authoring/page_markup.h"
#include "machine/vga.h"

namespace tools {

namespace {

constexpr uint8_t kFullPageAttribute = 0x07;

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

const uint8_t* GlyphOf(uint8_t c) {
  auto it = std::find(content::HeadlineCharset.begin(), content::HeadlineCharset.end(), Upper(c));
  return it == content::HeadlineCharset.end() ? nullptr : &*it;
}

std::string WithEllipsis(std::string text) {
  size_t at = text.find("...");
  if (at != std::string::npos) text.replace(at, 3, 1, static_cast<char>(content::kEllipsisChar));
  return text;
}

bool IsBinary(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".bin";
}

struct Entry {
  std::string kind;
  std::filesystem::path file;
  std::string title;  // articles only, UTF-8
  size_t line;
};

std::string Where(const std::filesystem::path& contents, size_t line) {
  return contents.string() + ":" + std::to_string(line) + ": ";
}

// Reads the named page file, or says which line named a file that is not there.
std::string ReadPageFile(const std::filesystem::path& contents, const Entry& e) {
  if (!std::filesystem::exists(e.file)) {
    throw std::invalid_argument(Where(contents, e.line) + "page file " + e.file.string() + " does not exist");
  }
  return ReadWholeFile(e.file);
}

content::TextPage SinglePage(const std::filesystem::path& contents, const Entry& e) {
  std::string bytes = ReadPageFile(contents, e);
  if (!IsBinary(e.file)) {
    return MarkupPage(bytes, kFullPageAttribute, e.file.string());
  }
  if (bytes.size() != content::kTextPageBytes) {
    throw std::invalid_argument(e.file.string() + ": a binary page is 4000 bytes, this file has " +
                                std::to_string(bytes.size()));
  }
  content::TextPage page;
  std::copy(bytes.begin(), bytes.end(), page.begin());
  return page;
}

}  // namespace

int HeadlineWidth(const std::string& cp437) {
  int width = 0;
  for (char ch : WithEllipsis(cp437)) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (const uint8_t* glyph = GlyphOf(c)) {
      width += content::GlyphWidths[static_cast<size_t>(glyph - content::HeadlineCharset.data())];
    } else if (c == ' ') {
      width += 8;
    }
  }
  return width;
}

void CheckTitle(const std::string& titleCp437) {
  const std::string shown = "\"" + machine::Cp437ToUtf8(titleCp437) + "\"";
  if (titleCp437.size() > content::kTitleCapacity) {
    throw std::invalid_argument("title " + shown + " has " + std::to_string(titleCp437.size()) +
                                " characters; a title holds at most 30");
  }
  for (char ch : WithEllipsis(titleCp437)) {
    if (ch != ' ' && !GlyphOf(static_cast<uint8_t>(ch))) {
      throw std::invalid_argument("title " + shown + ": the headline font has no glyph for \"" +
                                  machine::Cp437ToUtf8(std::string(1, ch)) + "\"");
    }
  }
  int width = HeadlineWidth(titleCp437);
  if (width > 400) {
    throw std::invalid_argument("title " + shown + " is " + std::to_string(width) +
                                " pixels wide in the headline font; the article list holds 400");
  }
}

IssueContent ReadIssueSources(const std::filesystem::path& dir) {
  const std::filesystem::path contents = dir / kIssueContentsFile;
  if (!std::filesystem::is_directory(dir)) {
    throw std::invalid_argument(dir.string() + " is not a directory");
  }
  if (!std::filesystem::exists(contents)) {
    throw std::invalid_argument(dir.string() + " has no " + kIssueContentsFile +
                                " naming the title page, the articles and the end page");
  }
  std::istringstream text(ReadWholeFile(contents));
  std::vector<Entry> entries;
  size_t lineNumber = 0;
  for (std::string line; std::getline(text, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    Entry e;
    std::string file;
    if (!(words >> e.kind) || e.kind.front() == '#') continue;
    if (e.kind != "title" && e.kind != "article" && e.kind != "end") {
      throw std::invalid_argument(Where(contents, lineNumber) + "unknown entry \"" + e.kind +
                                  "\"; the entries are title, article and end");
    }
    if (!(words >> file)) {
      throw std::invalid_argument(Where(contents, lineNumber) + e.kind + " needs a page file");
    }
    e.file = dir / file;
    e.line = lineNumber;
    std::getline(words >> std::ws, e.title);
    if (e.kind == "article" && e.title.empty()) {
      throw std::invalid_argument(Where(contents, lineNumber) + "article " + file + " needs a title");
    }
    if (e.kind != "article" && !e.title.empty()) {
      throw std::invalid_argument(Where(contents, lineNumber) + "unexpected text after " + file);
    }
    entries.push_back(e);
  }

  IssueContent issue;
  for (const char* kind : {"title", "end"}) {
    auto count = std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.kind == kind; });
    if (count != 1) {
      throw std::invalid_argument(contents.string() + ": an issue has exactly one " + kind + " page; found " +
                                  std::to_string(count));
    }
  }
  for (const Entry& e : entries) {
    if (e.kind == "title") {
      issue.titlePage = SinglePage(contents, e);
    } else if (e.kind == "end") {
      issue.endPage = SinglePage(contents, e);
    } else {
      IssueArticle article;
      if (!machine::Utf8ToCp437(e.title, article.title)) {
        throw std::invalid_argument(Where(contents, e.line) + "title \"" + e.title +
                                    "\" has a character that code page 437 lacks");
      }
      try {
        CheckTitle(article.title);
      } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(Where(contents, e.line) + error.what());
      }
      std::string bytes = ReadPageFile(contents, e);
      if (IsBinary(e.file)) {
        if (bytes.empty() || bytes.size() % content::kTextPageBytes != 0) {
          throw std::invalid_argument(e.file.string() +
                                      ": a binary article is a whole number of 4000-byte pages, "
                                      "this file has " +
                                      std::to_string(bytes.size()) + " bytes");
        }
        for (size_t at = 0; at < bytes.size(); at += content::kTextPageBytes) {
          content::TextPage page;
          std::copy_n(bytes.begin() + static_cast<long>(at), page.size(), page.begin());
          article.pages.push_back(page);
        }
      } else {
        article.pages = ArticlePages(article.title, bytes, e.file.string());
      }
      issue.articles.push_back(std::move(article));
    }
  }
  return issue;
}

}  // namespace tools
