// SPDX-License-Identifier: MIT
// What the tools are given: one magazine, or a collection, a folder of
// magazines (their folders and archives mixed).
#pragma once

#include <string>
#include <vector>

namespace tools {

struct MagazineSource {
  std::string where;  // as OpenMagazine takes it
  std::string name;   // the folder's or the archive's name
};

// The magazines at where: where itself when it is a magazine (a folder with
// issue files or the glyph sheet, a TORVEX.EXE, an archive), else the
// folders in it that hold issue files and the archives in it, by name.
// collection tells which. Nothing when where is a folder of neither.
std::vector<MagazineSource> MagazinesAt(const std::string& where, bool& collection);

// A name made safe for a folder of a web site: letters, digits, '.', '_' and
// '-', the rest as '-'; unique among taken, to which it is added.
std::string SiteFolderName(const std::string& name, std::vector<std::string>& taken);

}  // namespace tools
