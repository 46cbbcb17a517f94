// SPDX-License-Identifier: MIT
#include "export/magazine_collection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "export/issue_list.h"
#include "library/magazine_archive.h"
#include "machine/dos_file.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// The endings of the archives a collection may hold, as the reader opens them.
constexpr std::array<const char*, 17> kArchiveEndings = {
    ".zip", ".7z", ".rar", ".lha", ".lzh", ".tar", ".tgz", ".tbz", ".tbz2", ".txz",
    ".gz",  ".bz2", ".xz", ".zst", ".z",   ".cab", ".iso"};

bool IsArchiveName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::any_of(kArchiveEndings.begin(), kArchiveEndings.end(), [&](const char* ending) {
    const std::string_view e(ending);
    return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  });
}

// A folder counts as a magazine when it has at least one issue file or a TORVEX.002; each test
// lists the folder's issues in full.
bool IsMagazineFolder(const fs::path& dir) {
  return !EveryIssue(dir).empty() || !machine::FindFiles(dir.string(), "TORVEX.002").empty();
}

}  // namespace

std::vector<MagazineSource> MagazinesAt(const std::string& where, bool& collection) {
  // collection is set false first, so every return but the last one leaves it false.
  collection = false;
  std::error_code ec;
  // A path that is no folder, such as an archive, or a folder that is itself a magazine comes back
  // alone; the error_code form makes a missing path count as no folder instead of throwing.
  if (!fs::is_directory(where, ec) || IsMagazineFolder(where)) return {{where, library::MagazineName(where)}};
  std::vector<MagazineSource> magazines;
  // When the folder cannot be listed the iterator ends at once and ec is set, leaving magazines
  // empty.
  for (const auto& entry : fs::directory_iterator(where, ec)) {
    const std::string name = entry.path().filename().string();
    // Links are not followed out of the collection.
    if (entry.is_symlink(ec) || name.empty() || name[0] == '.') continue;
    if ((entry.is_directory(ec) && IsMagazineFolder(entry.path())) || (entry.is_regular_file(ec) && IsArchiveName(name)))
      magazines.push_back({entry.path().string(), name});
  }
  // With neither magazine folders nor archives inside, where itself is returned and collection
  // stays false.
  if (magazines.empty()) return {{where, library::MagazineName(where)}};
  // Sorting by name gives the same order whatever order the directory listed.
  std::sort(magazines.begin(), magazines.end(),
            [](const MagazineSource& a, const MagazineSource& b) { return a.name < b.name; });
  collection = true;
  return magazines;
}

std::string SiteFolderName(const std::string& name, std::vector<std::string>& taken) {
  std::string base;
  // Each byte other than a letter, digit, '.', '_' or '-' becomes '-': Best Of! gives Best-Of-.
  for (const char c : name) base += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ? c : '-';
  // An empty result or one starting with '.' gets magazine in front, so .x becomes magazine.x and
  // no folder is hidden or nameless.
  if (base.empty() || base[0] == '.') base = "magazine" + base;
  std::string folder = base;
  // Clashes get -2, -3 and so on: a second Best-Of- becomes Best-Of--2.
  for (int n = 2; std::find(taken.begin(), taken.end(), folder) != taken.end(); ++n) folder = base + "-" + std::to_string(n);
  taken.push_back(folder);
  return folder;
}

}  // namespace tools
