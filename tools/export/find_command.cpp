// SPDX-License-Identifier: MIT
#include "export/find_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "common/arguments.h"
#include "content/issue_file.h"
#include "export/issue_list.h"
#include "export/issue_reading.h"
#include "export/magazine_collection.h"
#include "export/search_text.h"
#include "library/magazine_archive.h"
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

class Search {
 public:
  Search(const TextMatcher& matcher, bool mark, std::ostream& out) : matcher_(matcher), mark_(mark), out_(out) {}

  void Page(const PagePlace& place, const content::TextPage& page) {
    const PageCharacters text(page);
    if (!matcher_.MayMatch(text)) return;
    for (int row = 0; row < kPageRows; ++row) {
      const std::string_view line = text.Row(row);
      if (!matcher_.Find(line, spans_)) continue;
      found_ = true;
      out_ << place.issue << "  " << place.item << "  page " << place.page << "  line " << row + 1 << ": "
           << Marked(line) << "\n";
    }
  }

  bool Found() const { return found_; }

 private:
  // Only the lines that matched are converted to UTF-8.
  std::string Marked(std::string_view line) const {
    if (!mark_) return machine::Cp437ToUtf8(line);
    std::string text;
    size_t at = 0;
    for (const auto& [begin, end] : spans_) {
      text += machine::Cp437ToUtf8(line.substr(at, begin - at)) + kMarkOn;
      text += machine::Cp437ToUtf8(line.substr(begin, end - begin)) + kMarkOff;
      at = end;
    }
    return text + machine::Cp437ToUtf8(line.substr(at));
  }

  const TextMatcher& matcher_;
  bool mark_;
  std::ostream& out_;
  std::vector<MatchSpan> spans_;
  bool found_ = false;
};

// Every page of one issue, in the order the reader shows them: the title
// page, each article's pages, the end page, each read from the file in
// place. A file whose size fits no index form costs a look at its size. A
// page that lies beyond the end of the file is reported and the others are
// still searched; returns false after a problem.
bool SearchIssue(const std::filesystem::path& dir, const IssueFiles& files, const std::string& prefix, Search& search,
                 std::ostream& err) {
  const std::string path = (dir / files.issue).string();
  bool whole = true;
  auto report = [&](const std::string& problem) {
    err << "torvex-tool find: " << path << ": " << problem << "\n";
    whole = false;
  };
  try {
    const IssueReader issue(dir / files.issue);
    const content::IndexForm* form = issue.Form();
    if (form == nullptr) {
      report("not an issue file (its size, " + std::to_string(issue.Size()) + " bytes, fits no index form)");
      return false;
    }
    const content::ArticleIndex& index = issue.Index();
    content::TextPage cells;
    auto searchPage = [&](const std::string& item, int page, uint64_t offset) {
      if (!issue.Page(offset, cells)) {
        report((item == "title page" || item == "end page" ? "the " + item : item + " page " + std::to_string(page)) +
               " lies beyond the end of the file (offset " + std::to_string(offset) + ")");
        return;
      }
      search.Page({prefix + files.folder, item, page}, cells);
    };
    const uint64_t size = issue.Size();
    searchPage("title page", 1, form->bytes);
    for (int a = 1; a <= index.articleCount; ++a) {
      const std::string item =
          "article " + std::to_string(a) + " \"" + machine::Cp437ToUtf8(index.titles[a - 1]) + "\"";
      const auto start = static_cast<uint32_t>(index.startOffsets[a - 1]);
      for (int p = 1; p <= index.pageCounts[a - 1]; ++p)
        searchPage(item, p, uint64_t{start} + content::kTextPageBytes * (p - 1u));
    }
    searchPage("end page", 1, size < content::kTextPageBytes ? size : size - content::kTextPageBytes);
  } catch (const std::runtime_error& e) {
    report(e.what());
  }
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
  bool collection = false;
  const std::vector<MagazineSource> magazines = MagazinesAt(a.operands[1], collection);
  Search search(matcher, mark, out);
  bool failed = false;
  for (const MagazineSource& magazine : magazines) {
    // Only the issue files are read: the folder is listed once, not once an
    // issue as for export's modules.
    std::string error;
    std::vector<std::string> notes;
    const std::filesystem::path dir = library::OpenMagazine(magazine.where, error, notes);
    for (const std::string& note : notes) err << "torvex-tool: " << note << "\n";
    if (dir.empty() && !collection) throw std::runtime_error(error);
    const std::vector<IssueFiles> issues = dir.empty() ? std::vector<IssueFiles>() : EveryIssue(dir);
    if (issues.empty()) {
      err << "torvex-tool find: " << magazine.where << ": "
          << (dir.empty() ? error : "no issue files (QXnnyy.003) in this folder") << "\n";
      failed = true;
      continue;
    }
    // In a collection each line starts with its magazine's name.
    const std::string prefix = collection ? magazine.name + "  " : "";
    for (const IssueFiles& issue : issues) {
      if (!SearchIssue(dir, issue, prefix, search, err)) failed = true;
    }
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
