// SPDX-License-Identifier: MIT
#include "library/demo_magazine.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#ifndef TORVEX_DEMO_FROM_BIN
#define TORVEX_DEMO_FROM_BIN "../share/torvex/demo"
#endif

namespace library {

namespace fs = std::filesystem;

namespace {

bool HoldsDemo(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "TORVEX.EXE", ec);
}

fs::path HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  return {};
}

}  // namespace

fs::path InstalledDemoDir() {
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& candidate :
       {executable.parent_path() / TORVEX_DEMO_FROM_BIN, executable.parent_path() / "demo"}) {
    if (HoldsDemo(candidate)) return candidate.lexically_normal();
  }
  return {};
}

fs::path UserDemoDir() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return fs::path(data) / "torvex" / "demo";
  const fs::path home = HomeDir();
  if (home.empty()) return {};
  return home / ".local" / "share" / "torvex" / "demo";
}

void CopyMissingDemoFiles(const fs::path& installed, const fs::path& user) {
  fs::create_directories(user);
  for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
    if (!entry.is_regular_file()) continue;
    const fs::path target = user / entry.path().filename();
    if (fs::exists(fs::symlink_status(target))) continue;
    const fs::path partial = user / (entry.path().filename().string() + ".partial");
    fs::copy_file(entry.path(), partial, fs::copy_options::overwrite_existing);
    fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    fs::rename(partial, target);
  }
}

fs::path PrepareDemo(std::string& note, std::string& error) {
  const fs::path installed = InstalledDemoDir();
  if (installed.empty()) {
    error = "the demo magazine is not installed (no TORVEX.EXE in " TORVEX_DEMO_FROM_BIN
            " from the program's folder)";
    return {};
  }
  const fs::path user = UserDemoDir();
  if (user.empty()) {
    note = "no home folder is known; the demo opens where it is installed and its settings are not kept";
    return installed;
  }
  try {
    CopyMissingDemoFiles(installed, user);
  } catch (const fs::filesystem_error& e) {
    note = "cannot copy the demo magazine to " + user.string() + " (" + e.code().message() +
           "); it opens where it is installed and its settings are not kept";
    return installed;
  }
  return user;
}

}  // namespace library
