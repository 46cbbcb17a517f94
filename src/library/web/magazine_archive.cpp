// SPDX-License-Identifier: MIT
// Where a magazine's files come from, in the browser: the page hands the
// reader an unpacked magazine folder (torvex-tool web publishes it so), so
// there is no archive to open and no cache to unpack into.
#include "library/magazine_archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace library {

namespace fs = std::filesystem;

fs::path OpenMagazine(const std::string& arg, std::string& error, std::vector<std::string>&) {
  struct stat info {};
  if (stat(arg.c_str(), &info) != 0) {
    error = "cannot open magazine directory '" + arg + "': " + std::strerror(errno);
    return {};
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(arg, ec);
  if (S_ISDIR(info.st_mode)) return absolute;
  if (S_ISREG(info.st_mode) && IsProgramFile(absolute)) return absolute.parent_path();
  error = "'" + arg + "' is no magazine folder; archives are opened by the desktop reader";
  return {};
}

}  // namespace library
