// SPDX-License-Identifier: MIT
// How a magazine given on the command line is named, on the desktop and in
// the browser alike.
#include "library/magazine_archive.h"

namespace library {

namespace fs = std::filesystem;

bool IsProgramFile(const fs::path& path) {
  std::string name = path.filename().string();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name == "TORVEX.EXE";
}

std::string MagazineName(const std::string& arg) {
  std::error_code ec;
  fs::path path = fs::absolute(arg.empty() ? "." : arg, ec).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  if (IsProgramFile(path) && !fs::is_directory(path, ec)) path = path.parent_path();
  return path.filename().string();
}

}  // namespace library
