// SPDX-License-Identifier: MIT
// torvex-tool find: full-text search across every page of every issue of a
// magazine, printed one matching line at a time as grep does.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// find [--regex] [--color WHEN] [--] PATTERN MAGAZINE. Returns 0 when a line
// matched, 1 when none did, 2 on an error (a wrong command line, a magazine
// or an issue that cannot be read); errors go to err and the search goes on
// with the other issues.
int FindCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
