// SPDX-License-Identifier: MIT
// Screenshots the user takes with a key: the pictures folder and names that never overwrite.
#include "host/screenshot.h"

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/snapshot.h"

namespace host {

namespace {

// Names tried for one second's screenshots before giving up.
constexpr int kMaxNamesPerSecond = 1000;

// Returns an empty string when HOME is unset, so paths built from it below then start without a
// home folder.
std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// user-dirs.dirs is a shell fragment of lines XDG_NAME_DIR="$HOME/folder" or
// XDG_NAME_DIR="/absolute/folder".
std::string FromUserDirsFile() {
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the configuration folder is
  // .config under the home folder.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path base =
      config != nullptr && config[0] == '/' ? std::filesystem::path(config) : std::filesystem::path(Home()) / ".config";
  std::ifstream in(base / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::string line, found;
  // A missing file fails the first getline, giving "". Every matching line overwrites found, so
  // the last valid XDG_PICTURES_DIR line wins.
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Pictures" becomes Home() + "/Pictures"; any other value must already be absolute or
    // the line is skipped.
    if (value.rfind("$HOME", 0) == 0) {
      value = Home() + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    found = value;
  }
  return found;
}

// Names carry local time only to the second, which is why SaveScreenshot numbers further shots
// taken within the same second.
std::string TimeStamp() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

}  // namespace

std::string PicturesDir() {
  const char* env = std::getenv("XDG_PICTURES_DIR");
  // An absolute $XDG_PICTURES_DIR wins outright; a relative one is ignored as if unset.
  if (env != nullptr && env[0] == '/') return env;
  return FromUserDirsFile();
}

bool SaveScreenshot(const std::string& dir, const uint32_t* pixels, int width, int height, std::string& path,
                    std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot use " + dir + ": " + ec.message();
    return false;
  }
  const std::string stem = (std::filesystem::path(dir) / ("torvex_" + TimeStamp())).string();
  // Tries torvex_STAMP.png, then torvex_STAMP_2.png, _3 and so on up to _1000. WriteNewPng reports
  // through existed whether the name was taken; only that case moves on to the next number, while
  // any other failure returns its error at once.
  for (int n = 1; n <= kMaxNamesPerSecond; ++n) {
    path = stem;
    if (n > 1) path.append(1, '_').append(std::to_string(n));
    path.append(".png");
    bool existed = false;
    if (WriteNewPng(path, pixels, width, height, existed, error)) return true;
    if (!existed) return false;
  }
  error = "too many screenshots in " + dir;
  return false;
}

}  // namespace host
