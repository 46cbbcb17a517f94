// SPDX-License-Identifier: MIT
// Every issue of a magazine folder, as the tools take them: no limit on their
// number (the reader's own catalogue keeps its limit), in the order they
// appeared.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "export/magazine_files.h"

namespace tools {

// The issue files in dir (names of ten characters whose third to sixth read
// as a number, two spellings of one name taken once), each with its music
// module; the folder is listed once. Ordered by year, then number: in
// QXnnyy, nn is the number and yy the year, from 80 in the 1900s, below 80
// in the 2000s. Names that are not two two-digit numbers follow, in the
// folder's order. Each issue's folder is its name in code page 437, as UTF-8.
std::vector<IssueFiles> EveryIssue(const std::filesystem::path& dir);

// The place of an issue file's name in that order: year * 100 + number, or
// -1 for a name that is not QXnnyy with digits.
int IssueOrder(std::string_view name);

}  // namespace tools
