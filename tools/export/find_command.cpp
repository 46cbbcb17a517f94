// SPDX-License-Identifier: MIT
#include "export/find_command.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "common/arguments.h"
#include "common/output_file.h"
#include "content/issue_file.h"
#include "export/magazine_files.h"
#include "export/reader_views.h"
#include "export/search_text.h"
#include "machine/vga.h"

namespace tools {

namespace {

constexpr const char* kUsage = "find [--regex] [--color auto|always|never] [--] PATTERN MAGAZINE";
constexpr const char* kMarkOn = "\x1b[1;31m";
constexpr const char* kMarkOff = "\x1b[m";

// Where a page stands in its issue, as the output line names it.
struct PagePlace {
  std::string issue;  // "QX0126"
  std::string item;   // `article 2 "Title"`, `title page` or `end page`
  int page = 1;
};

// A private folder that the reader's loader may open its copies in: it
// opens every file for writing too, which the magazine's own files need not allow.
class StagingFolder {
 public:
  StagingFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex-find-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~StagingFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Search {
 public:
  Search(const TextMatcher& matcher, bool mark, std::ostream& out) : matcher_(matcher), mark_(mark), out_(out) {}

  void Page(const PagePlace& place, const content::TextPage& page) {
    const auto lines = PageLines(page);
    for (int row = 0; row < kPageRows; ++row) {
      if (!matcher_.Find(lines[row], spans_)) continue;
      found_ = true;
      out_ << place.issue << "  " << place.item << "  page " << place.page << "  line " << row + 1 << ": "
           << Marked(lines[row]) << "\n";
    }
  }

  bool Found() const { return found_; }

 private:
  std::string Marked(const std::u32string& line) const {
    if (!mark_) return ToUtf8(line);
    std::string text;
    size_t at = 0;
    for (const auto& [begin, end] : spans_) {
      text += ToUtf8(std::u32string_view(line).substr(at, begin - at)) + kMarkOn;
      text += ToUtf8(std::u32string_view(line).substr(begin, end - begin)) + kMarkOff;
      at = end;
    }
    return text + ToUtf8(std::u32string_view(line).substr(at));
  }

  const TextMatcher& matcher_;
  bool mark_;
  std::ostream& out_;
  std::vector<MatchSpan> spans_;
  bool found_ = false;
};

// Every page of one issue, in the order the reader shows them: the title
// page, each article's pages, the end page. A page that lies beyond the end
// of the file is reported and the others are still searched; returns false
// after a problem.
bool SearchIssue(const std::filesystem::path& dir, const IssueFiles& files, const StagingFolder& staging,
                 Search& search, std::ostream& err) {
  const std::string path = (dir / files.issue).string();
  bool whole = true;
  auto report = [&](const std::string& problem) {
    err << "torvex-tool find: " << path << ": " << problem << "\n";
    whole = false;
  };
  std::string bytes;
  try {
    bytes = ReadWholeFile(dir / files.issue);
  } catch (const std::runtime_error& e) {
    err << "torvex-tool find: " << e.what() << "\n";
    return false;
  }
  const content::IndexForm* form =
      bytes.size() <= UINT32_MAX ? content::IndexFormForSize(static_cast<uint32_t>(bytes.size())) : nullptr;
  if (form == nullptr) {
    report("not an issue file (its size, " + std::to_string(bytes.size()) + " bytes, fits no index form)");
    return false;
  }
  WriteFileAtomically(staging.Path() / files.issue, bytes);
  const content::ArticleIndex index = ReadIndex(staging.Path(), files.issue);
  std::filesystem::remove(staging.Path() / files.issue);

  auto searchPage = [&](const std::string& item, int page, uint64_t offset) {
    if (offset + content::kTextPageBytes > bytes.size()) {
      report((item == "title page" || item == "end page" ? "the " + item : item + " page " + std::to_string(page)) +
             " lies beyond the end of the file (offset " + std::to_string(offset) + ")");
      return;
    }
    content::TextPage cells;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), content::kTextPageBytes, cells.begin());
    search.Page({files.folder, item, page}, cells);
  };
  searchPage("title page", 1, form->bytes);
  for (int a = 1; a <= index.articleCount; ++a) {
    const std::string item = "article " + std::to_string(a) + " \"" + machine::Cp437ToUtf8(index.titles[a - 1]) + "\"";
    const auto start = static_cast<uint32_t>(index.startOffsets[a - 1]);
    for (int p = 1; p <= index.pageCounts[a - 1]; ++p)
      searchPage(item, p, uint64_t{start} + content::kTextPageBytes * (p - 1u));
  }
  searchPage("end page", 1, bytes.size() < content::kTextPageBytes ? bytes.size() : bytes.size() - content::kTextPageBytes);
  return whole;
}

bool MarkMatches(const std::string& when, const std::ostream& out) {
  if (when == "always") return true;
  if (when == "never") return false;
  if (when != "auto") throw UsageError("--color takes auto, always or never, not \"" + when + "\"");
  return &out == &std::cout && isatty(STDOUT_FILENO) == 1;
}

constexpr int kFound = 0, kNothing = 1, kError = 2;

int Find(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // "--" ends the options, so that a pattern may start with '-'.
  const auto dashes = std::find(args.begin(), args.end(), "--");
  Arguments a = Split(std::vector<std::string>(args.begin(), dashes), {"--regex"}, {"--color"});
  if (dashes != args.end()) a.operands.insert(a.operands.end(), dashes + 1, args.end());
  Expect(a, 2, kUsage);
  const bool mark = MarkMatches(a.Has("--color") ? a.options.at("--color") : "auto", out);
  const TextMatcher matcher(a.operands[0], a.Has("--regex"));
  const MagazineFiles magazine = OpenMagazine(a.operands[1]);
  if (magazine.issues.empty()) {
    err << "torvex-tool find: " << a.operands[1] << ": no issue files (QXnnyy.003) in this folder\n";
    return kError;
  }
  const StagingFolder staging;
  Search search(matcher, mark, out);
  bool failed = false;
  for (const IssueFiles& issue : magazine.issues) {
    if (!SearchIssue(magazine.dir, issue, staging, search, err)) failed = true;
  }
  out.flush();
  if (failed) return kError;
  return search.Found() ? kFound : kNothing;
}

}  // namespace

int FindCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Find(args, out, err);
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    err << "torvex-tool find: " << e.what() << "\n";
    return kError;
  }
}

}  // namespace tools
