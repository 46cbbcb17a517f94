// SPDX-License-Identifier: MIT
#include "export/issue_list.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "machine/dos_file.h"
#include "machine/vga.h"
#include "shell/catalogue.h"
#include "shell/startup.h"

namespace tools {

namespace {

// Six characters, a dot and a three-character ending, as in QX0190.003.
constexpr size_t kIssueNameLength = 10;  // NNNNNN.EXT

std::string Upper(std::string s) {
  // The lambda takes unsigned char so bytes above 0x7F reach toupper as non-negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

int IssueOrder(std::string_view name) {
  // The digits sit at positions 2 to 5, so a name shorter than six characters has no place.
  if (name.size() < 6) return -1;
  const std::string_view digits = name.substr(2, 4);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  // For QX0190.003 the digits 0190 give number 1 and year 90, hence 1990 and the order 199001;
  // QX0305 gives 2005 and 200503.
  const int number = (digits[0] - '0') * 10 + (digits[1] - '0');
  const int yy = (digits[2] - '0') * 10 + (digits[3] - '0');
  return (yy >= 80 ? 1900 + yy : 2000 + yy) * 100 + number;
}

std::vector<IssueFiles> EveryIssue(const std::filesystem::path& dir) {
  const std::vector<std::string> modules = machine::FindFiles(dir.string(), "*.002");
  std::vector<IssueFiles> issues;
  std::unordered_set<std::string> folders;
  for (const std::string& name : machine::FindFiles(dir.string(), "*.003")) {
    // Names of another length or without an issue number in the middle are skipped without any
    // report.
    if (name.size() != kIssueNameLength || !shell::IsIssueNumber(std::string_view(name).substr(2, 4))) continue;
    const std::string folder = Upper(name.substr(0, 6));
    // insert reports false for a folder already seen, so a second spelling such as qx0190.003
    // beside QX0190.003 is skipped and the one FindFiles gave first is kept.
    if (!folders.insert(folder).second) continue;
    // The first spelling in the folder's order, as the reader finds it.
    const auto module = std::find_if(modules.begin(), modules.end(),
                                     [&](const std::string& m) { return Upper(m) == folder + ".002"; });
    // The folder is named as the DOS program showed the name: in code page 437.
    issues.push_back({name, module == modules.end() ? std::string() : *module, shell::MakeIssueLabel(name),
                      machine::Cp437ToUtf8(folder)});
  }
  // Every ordered name comes before every name with -1, ordered ones by value; two -1 names
  // compare equal, so stable_sort keeps them in FindFiles order.
  std::stable_sort(issues.begin(), issues.end(), [](const IssueFiles& a, const IssueFiles& b) {
    const int x = IssueOrder(a.issue), y = IssueOrder(b.issue);
    return x >= 0 && (y < 0 || x < y);
  });
  return issues;
}

}  // namespace tools
