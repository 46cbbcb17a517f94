// SPDX-License-Identifier: MIT
#include "authoring/issue_source.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "content/headline_font.h"
#include "common/output_file.h"
#include "authoring/page_markup.h"
#include "authoring/diagnostics.h"
#include "formats/ansi_reader.h"
#include "machine/vga.h"

namespace tools {

namespace {

constexpr uint8_t kFullPageAttribute = 0x07;

// Only ASCII letters are raised to capitals here; code page 437 accented letters are handled
// through kCapitals in HeadlineForm.
uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// This returns a pointer into HeadlineCharset so that HeadlineWidth can index GlyphWidths with it.
// An ASCII small letter matches its capital; nullptr means the glyph sheet has no such character.
const uint8_t* GlyphOf(uint8_t c) {
  auto it = std::find(content::HeadlineCharset.begin(), content::HeadlineCharset.end(), Upper(c));
  return it == content::HeadlineCharset.end() ? nullptr : &*it;
}

// Only the first "..." becomes the ellipsis character, and later ones stay as three dots.
std::string WithEllipsis(std::string text) {
  size_t at = text.find("...");
  if (at != std::string::npos) text.replace(at, 3, 1, static_cast<char>(content::kEllipsisChar));
  return text;
}

// The line and the columns are kept so that errors found later, after the list has been read, can
// still point into the contents file.
struct Entry {
  std::string kind;
  std::filesystem::path file;
  std::string title;  // articles only, UTF-8
  size_t line;
  size_t fileColumn, titleColumn;
};

// Lower-case letters whose capitals code page 437 has: what a title drawn in
// a glyph sheet without the small letter shows instead.
constexpr std::pair<uint8_t, uint8_t> kCapitals[] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                                     {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

// Column (counted in characters, from 1) of byte offset at in text.
size_t ColumnOf(std::string_view text, size_t at) {
  size_t column = 1;
  // Column counts UTF-8 lead bytes, not continuation bytes. For example, in "é x" byte offset 3 is
  // column 3.
  for (size_t i = 0; i < at && i < text.size(); ++i) column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return column;
}

bool HasExtension(const std::filesystem::path& file, const char* wanted) {
  std::string ext = file.extension().string();
  // Extensions are compared case-insensitively, so ".ANS" is treated the same as ".ans".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == wanted;
}
bool IsBinary(const std::filesystem::path& file) { return HasExtension(file, ".bin"); }
bool IsAnsi(const std::filesystem::path& file) { return HasExtension(file, ".ans"); }

// The title problems of titleCp437 (empty when it fits the article list).
// titleUtf8 is the title as the maker wrote it, for the messages.
std::vector<std::pair<size_t, std::string>> TitleProblems(const std::string& titleCp437, const std::string& titleUtf8) {
  std::vector<std::pair<size_t, std::string>> problems;  // index of the character (0: the whole title), what
  const std::string shown = "\"" + titleUtf8 + "\"";
  // Length is counted in code page 437 bytes, so each character counts as one.
  if (titleCp437.size() > content::kTitleCapacity) {
    problems.push_back({0, "title " + shown + " has " + std::to_string(titleCp437.size()) +
                               " characters; a title holds at most 30"});
  }
  for (size_t i = 0; i < titleCp437.size(); ++i) {
    const char ch = titleCp437[i];
    // A space needs no glyph and is never reported.
    if (ch != ' ' && !GlyphOf(static_cast<uint8_t>(ch))) {
      problems.push_back({i + 1, "title " + shown + ": the headline font has no glyph for \"" +
                                     machine::Cp437ToUtf8(std::string(1, ch)) + "\""});
    }
  }
  // The width is measured even when glyphs are missing; those characters add nothing to it.
  int width = HeadlineWidth(titleCp437);
  if (width > 400) {
    problems.push_back({0, "title " + shown + " is " + std::to_string(width) +
                               " pixels wide in the headline font; the article list holds 400"});
  }
  return problems;
}

}  // namespace

std::string HeadlineForm(const std::string& titleCp437) {
  std::string out = titleCp437;
  for (char& ch : out) {
    const auto c = static_cast<uint8_t>(ch);
    for (auto [small, capital] : kCapitals) {
      // A small letter is replaced only when the sheet lacks it and has its capital, so a sheet
      // that has the small letter keeps it.
      if (c == small && !GlyphOf(small) && GlyphOf(capital)) ch = static_cast<char>(capital);
    }
  }
  return out;
}

int HeadlineWidth(const std::string& cp437) {
  int width = 0;
  // "..." is turned into the ellipsis first, so it is measured as one glyph. A space adds 8
  // pixels, and a character without a glyph adds nothing.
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
  auto problems = TitleProblems(titleCp437, machine::Cp437ToUtf8(titleCp437));
  // Only the first problem is reported.
  if (!problems.empty()) throw std::invalid_argument(problems.front().second);
}

IssueContent ReadIssueSources(const std::filesystem::path& dir, std::vector<std::string>* notes) {
  Diagnostics diagnostics;
  // All sources are read before throwing, so one exception lists every error of the run; notes are
  // handed back only when there were no errors.
  IssueContent issue = ReadIssueSources(dir, diagnostics);
  diagnostics.ThrowIfErrors();
  if (notes) *notes = diagnostics.Notes();
  return issue;
}

IssueContent ReadIssueSources(const std::filesystem::path& dir, Diagnostics& diagnostics) {
  const std::filesystem::path contents = dir / kIssueContentsFile;
  const std::string list = contents.string();
  IssueContent issue;
  if (!std::filesystem::is_directory(dir)) {
    diagnostics.Error(dir.string(), 0, 0, "not a directory");
    return issue;
  }
  if (!std::filesystem::exists(contents)) {
    diagnostics.Error(dir.string(), 0, 0,
                      std::string("no ") + kIssueContentsFile + " naming the title page, the articles and the end page");
    return issue;
  }
  const std::string listText = ReadWholeFile(contents);
  if (!IsUtf8(listText)) {
    // MarkupPage is called here only for its error report, and the page it returns is discarded.
    MarkupPage(listText, kFullPageAttribute, list, diagnostics);  // names the first byte that is not UTF-8
    return issue;
  }
  std::istringstream text(listText);
  std::vector<Entry> entries;
  size_t lineNumber = 0, replaced = 0, firstReplaced = 0;
  for (std::string line; std::getline(text, line);) {
    ++lineNumber;
    // The trailing '\r' is removed so that files with CRLF line endings read the same as files
    // with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    Entry e;
    std::string file;
    // Blank lines are skipped, and so is any line whose first word starts with '#'.
    if (!(words >> e.kind) || e.kind.front() == '#') continue;
    if (e.kind != "title" && e.kind != "article" && e.kind != "end") {
      diagnostics.Error(list, lineNumber, ColumnOf(line, line.find(e.kind)),
                        "unknown entry \"" + e.kind + "\"; the entries are title, article and end");
      continue;
    }
    if (!(words >> file)) {
      diagnostics.Error(list, lineNumber, ColumnOf(line, line.size()) , e.kind + " needs a page file");
      continue;
    }
    e.file = dir / file;
    e.line = lineNumber;
    // The search for the file name starts after the kind, so a file name that also appears inside
    // the kind is not matched there.
    e.fileColumn = ColumnOf(line, line.find(file, line.find(e.kind) + e.kind.size()));
    // The title is the rest of the line after the file name, with leading whitespace removed.
    std::getline(words >> std::ws, e.title);
    e.titleColumn = e.title.empty() ? 0 : ColumnOf(line, line.rfind(e.title));
    if (e.kind == "article" && e.title.empty()) {
      diagnostics.Error(list, lineNumber, ColumnOf(line, line.size()), "article " + file + " needs a title");
      continue;
    }
    if (e.kind != "article" && !e.title.empty()) {
      diagnostics.Error(list, lineNumber, e.titleColumn, "unexpected text after " + file);
      continue;
    }
    const size_t before = replaced;
    // The replacements are counted across all titles, and only the first line that had one is
    // recorded for the note.
    e.title = PlainTypography(e.title, replaced);
    if (replaced != before && firstReplaced == 0) firstReplaced = lineNumber;
    entries.push_back(e);
  }
  if (replaced > 0) {
    diagnostics.Note(list, firstReplaced, 0,
                     std::to_string(replaced) + " typographic character" + (replaced == 1 ? "" : "s") +
                         " in titles written in plain forms (' \" - and ...), the first on this line");
  }

  for (const char* kind : {"title", "end"}) {
    auto count = std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.kind == kind; });
    // The page counts are checked only when no error has been recorded yet.
    if (count != 1 && !diagnostics.HasErrors()) {
      diagnostics.Error(list, 0, 0,
                        std::string("an issue has exactly one ") + kind + " page; found " + std::to_string(count));
    }
  }
  // Entries are handled in the order of the list, so articles keep their listed order.
  for (const Entry& e : entries) {
    if (!std::filesystem::exists(e.file)) {
      diagnostics.Error(list, e.line, e.fileColumn, "page file " + e.file.string() + " does not exist");
      continue;
    }
    const std::string bytes = ReadWholeFile(e.file);
    const std::string source = e.file.string();
    if (e.kind != "article") {
      // A page that fails to read stays all zero and is still stored in the issue.
      content::TextPage page{};
      if (IsAnsi(e.file)) {
        page = ReadAnsiPage(bytes, source, diagnostics);
      } else if (!IsBinary(e.file)) {
        page = MarkupPage(bytes, kFullPageAttribute, source, diagnostics);
      } else if (bytes.size() != content::kTextPageBytes) {
        diagnostics.Error(source, 0, 0, "a binary page is 4000 bytes, this file has " + std::to_string(bytes.size()));
      } else {
        std::copy(bytes.begin(), bytes.end(), page.begin());
      }
      (e.kind == "title" ? issue.titlePage : issue.endPage) = page;
      continue;
    }
    IssueArticle article;
    std::string titleCp437;
    if (!machine::Utf8ToCp437(e.title, titleCp437)) {
      // Name the first character that code page 437 lacks.
      size_t at = 0, length = 1;
      std::string one;
      for (; at < e.title.size(); at += length) {
        length = 1;
        while (at + length < e.title.size() && (static_cast<unsigned char>(e.title[at + length]) & 0xC0) == 0x80) {
          ++length;
        }
        if (!machine::Utf8ToCp437(e.title.substr(at, length), one)) break;
      }
      diagnostics.Error(list, e.line, e.titleColumn + ColumnOf(e.title, at) - 1,
                        "title \"" + e.title + "\": code page 437 has no \"" + e.title.substr(at, length) + "\"");
      // The title is filled with '?' so that the remaining title checks can still run on it.
      titleCp437 = std::string(e.title.size(), '?');
    }
    // Checks run on the headline form, while ArticlePages receives the unconverted code page 437
    // title.
    article.title = HeadlineForm(titleCp437);
    for (const auto& [index, what] : TitleProblems(article.title, e.title)) {
      diagnostics.Error(list, e.line, index == 0 ? e.titleColumn : e.titleColumn + index - 1, what);
    }
    if (IsAnsi(e.file)) {
      article.pages.push_back(ReadAnsiPage(bytes, source, diagnostics));
    } else if (IsBinary(e.file)) {
      // After this error, only the whole pages are copied, and any trailing partial page is left
      // out.
      if (bytes.empty() || bytes.size() % content::kTextPageBytes != 0) {
        diagnostics.Error(source, 0, 0,
                          "a binary article is a whole number of 4000-byte pages, this file has " +
                              std::to_string(bytes.size()) + " bytes");
      }
      for (size_t at = 0; at + content::kTextPageBytes <= bytes.size(); at += content::kTextPageBytes) {
        content::TextPage page;
        std::copy_n(bytes.begin() + static_cast<long>(at), page.size(), page.begin());
        article.pages.push_back(page);
      }
    } else {
      article.pages = ArticlePages(titleCp437, bytes, source, diagnostics);
    }
    issue.articles.push_back(std::move(article));
  }
  return issue;
}

}  // namespace tools
