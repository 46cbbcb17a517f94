// SPDX-License-Identifier: MIT
#include "authoring/magazine_source.h"

#include <algorithm>
#include <sstream>

#include "authoring/build_commands.h"
#include "common/arguments.h"
#include "common/output_file.h"

namespace tools {

namespace {

// The words of a line with the column each starts at; a "#" starts a comment.
std::vector<std::pair<std::string, size_t>> Words(const std::string& line) {
  // Columns are 1-based. For example, "  font a.ttf # x" gives ("font", 3) and ("a.ttf", 8). A '#'
  // starts a comment only at the start of a word; inside a word such as "a#b" it is part of the
  // word.
  std::vector<std::pair<std::string, size_t>> words;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos || line[at] == '#') break;
    size_t end = line.find_first_of(" \t", at);
    if (end == std::string::npos) end = line.size();
    words.push_back({line.substr(at, end - at), at + 1});
    at = end;
  }
  return words;
}

}  // namespace

// Always returns what it could read, even when there were problems; callers decide what to do by
// looking at diagnostics.
MagazineSource ReadMagazineSource(const std::filesystem::path& dir, Diagnostics& diagnostics) {
  MagazineSource magazine;
  magazine.dir = dir;
  const std::filesystem::path file = dir / kMagazineFile;
  const std::string source = file.string();
  if (!std::filesystem::exists(file)) {
    diagnostics.Error(dir.string(), 0, 0,
                      std::string("no ") + kMagazineFile +
                          " naming the font, the picture and the issues (torvex-tool new DIR writes a starter)");
    // Returning early means a missing magazine.txt gives one error, not the "no font line" and
    // similar errors at the end as well.
    return magazine;
  }
  std::istringstream text(ReadWholeFile(file));
  size_t number = 0;
  bool sawFont = false, sawPicture = false;
  for (std::string line; std::getline(text, line);) {
    ++number;
    // Strips the carriage return of CRLF line ends, so words and columns come out the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = Words(line);
    if (words.empty()) continue;
    const std::string& key = words[0].first;
    // The column is the word's own. For a word index past the end, such as a missing operand, it
    // is one past the end of the line; word 0 points at the key.
    auto error = [&](size_t word, const std::string& what) {
      diagnostics.Error(source, number, word < words.size() ? words[word].second : line.size() + 1, what);
    };
    // Relative paths are taken from dir. With std::filesystem's operator/, an absolute path such
    // as the font's replaces dir entirely.
    auto path = [&](size_t word) { return dir / words[word].first; };
    if (key == "font" && words.size() >= 2) {
      sawFont = true;
      magazine.font = path(1);
      for (size_t w = 2; w < words.size(); ++w) {
        if (words[w].first == "outline") {
          magazine.outline = true;
        } else if (words[w].first == "size" && w + 1 < words.size()) {
          ++w;
          try {
            magazine.fontSize = std::stoi(words[w].first);
          } catch (const std::exception&) {
            error(w, "the font's size is a number of pixels, not \"" + words[w].first + "\"");
          }
        } else {
          error(w, "after the font's file come \"size N\" and \"outline\", not \"" + words[w].first + "\"");
        }
      }
      if (!std::filesystem::exists(magazine.font)) error(1, "font file " + magazine.font.string() + " does not exist");
    } else if (key == "picture" && words.size() == 2) {
      sawPicture = true;
      magazine.picture = path(1);
      if (!std::filesystem::exists(magazine.picture)) {
        error(1, "picture " + magazine.picture.string() + " does not exist");
      }
    } else if (key == "settings" && words.size() == 2) {
      magazine.settings = words[1].first;
      try {
        // Called only to check the settings; the result is discarded, and BuildMagazine encodes
        // the settings again.
        SettingsRecord(magazine.settings);
      } catch (const std::exception& e) {
        error(1, e.what());
      }
    } else if (key == "issue" && (words.size() == 3 || words.size() == 4)) {
      // The music defaults to music.txt inside the issue's folder. The line number is kept with
      // the issue.
      MagazineIssue issue{words[1].first, path(2), words.size() == 4 ? path(3) : path(2) / "music.txt", number};
      // The name is checked by building its .003 file name. A duplicate is reported at the second
      // line that uses the name.
      if (!IsIssueFileName(issue.name + ".003")) {
        error(1, "an issue's name is QXnnyy (issue nn of year yy), not \"" + issue.name + "\"");
      } else if (std::any_of(magazine.issues.begin(), magazine.issues.end(),
                             [&](const MagazineIssue& i) { return i.name == issue.name; })) {
        error(1, "issue " + issue.name + " is named twice");
      }
      // The music is checked only when the folder exists, so each issue line reports at most one
      // of these two problems.
      if (!std::filesystem::is_directory(issue.folder)) {
        error(2, "issue folder " + issue.folder.string() + " does not exist");
      } else if (!std::filesystem::exists(issue.music)) {
        error(words.size() == 4 ? 3 : 2, "the issue's music " + issue.music.string() +
                                             " does not exist (every issue has a tune)");
      }
      // The issue is kept even when it has errors, so later duplicate checks and WatchedFolders
      // still see it.
      magazine.issues.push_back(issue);
    } else if (key == "font" || key == "picture" || key == "settings" || key == "issue") {
      error(0, "write " + std::string(key == "font"       ? "font FILE [size N] [outline]"
                                      : key == "picture"  ? "picture FILE.png"
                                      : key == "settings" ? "settings device=sb16,rate=44,volume=200"
                                                          : "issue QXnnyy FOLDER [MUSIC.txt]"));
    } else {
      error(0, "unknown line \"" + key + "\"; the lines are font, picture, settings and issue");
    }
  }
  if (!sawFont) diagnostics.Error(source, 0, 0, "no font line naming the headline font");
  if (!sawPicture) diagnostics.Error(source, 0, 0, "no picture line naming the background picture");
  if (magazine.issues.empty()) diagnostics.Error(source, 0, 0, "no issue line: a magazine has at least one issue");
  return magazine;
}

}  // namespace tools
