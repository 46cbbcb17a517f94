// SPDX-License-Identifier: MIT
// The commands for a whole magazine: new writes a starter's sources, check
// looks for every problem of a magazine's (or an issue's, or a tune's)
// sources without building, build makes the magazine's files from
// magazine.txt, writing only those whose sources changed, and build --watch
// does so again on every saved change.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

int NewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int BuildCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Builds the magazine at src into outDir (notes on err, what was written on
// out); throws std::invalid_argument listing every problem, writing nothing.
// Returns how many files were written.
size_t BuildMagazine(const std::filesystem::path& src, const std::filesystem::path& outDir, std::ostream& out,
                     std::ostream& err);

// Builds, then builds again after each change to the sources until
// keepGoing() says no (it is asked at least every quarter second). A build
// that fails is reported and waits for the next change. Returns the number
// of builds.
size_t WatchMagazine(const std::filesystem::path& src, const std::filesystem::path& outDir, std::ostream& out,
                     std::ostream& err, const std::function<bool()>& keepGoing);

}  // namespace tools
