// SPDX-License-Identifier: MIT
#include "export/magazine_files.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "machine/dos_file.h"
#include "library/magazine_archive.h"
#include "shell/catalogue.h"
#include "shell/startup.h"

namespace tools {

namespace {

constexpr size_t kIssueNameLength = 10;  // NNNNNN.EXT

std::string FirstMatch(const std::filesystem::path& dir, const std::string& pattern) {
  const std::vector<std::string> found = machine::FindFiles(dir.string(), pattern);
  return found.empty() ? std::string() : found.front();
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

MagazineFiles OpenMagazine(const std::string& where) {
  // A folder, its TORVEX.EXE or an archive, opened as the reader opens them.
  std::string error;
  std::vector<std::string> notes;
  const std::filesystem::path dir = library::OpenMagazine(where, error, notes);
  if (dir.empty()) throw std::runtime_error(error);
  for (const std::string& note : notes) std::cerr << "torvex-tool: " << note << "\n";
  MagazineFiles magazine;
  // Absolute, since the reader's loaders change the current directory while they work.
  magazine.dir = std::filesystem::absolute(dir);
  magazine.programFile = FirstMatch(magazine.dir, "TORVEX.EXE");
  magazine.glyphSheet = FirstMatch(magazine.dir, "TORVEX.002");
  // The issues the catalogue lists, in its order: names of ten characters
  // whose third to sixth read as a number. Two spellings of one name make one
  // issue.
  for (const std::string& name : machine::FindFiles(magazine.dir.string(), "*.003")) {
    if (magazine.issues.size() >= shell::kMaxLabels) break;
    if (name.size() != kIssueNameLength || !shell::IsIssueNumber(std::string_view(name).substr(2, 4))) continue;
    const std::string folder = Upper(name.substr(0, 6));
    if (std::any_of(magazine.issues.begin(), magazine.issues.end(),
                    [&](const IssueFiles& i) { return i.folder == folder; })) {
      continue;
    }
    magazine.issues.push_back(
        {name, FirstMatch(magazine.dir, name.substr(0, 6) + ".002"), shell::MakeIssueLabel(name), folder});
  }
  return magazine;
}

}  // namespace tools
