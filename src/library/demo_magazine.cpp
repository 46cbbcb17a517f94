// SPDX-License-Identifier: MIT
#include "library/demo_magazine.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifndef TORVEX_DEMO_FROM_BIN
// A relative path from the executable's folder; the build may define its own.
#define TORVEX_DEMO_FROM_BIN "../share/torvex/demo"
#endif

namespace library {

namespace fs = std::filesystem;

namespace {

// The error_code overload returns false for a missing or unreadable folder instead of throwing.
bool HoldsDemo(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "TORVEX.EXE", ec);
}

// Only an absolute HOME is taken, else the password entry's folder; empty when neither is
// absolute.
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
  // On Linux this link names the running executable; without it no demo is found.
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& candidate :
       {executable.parent_path() / TORVEX_DEMO_FROM_BIN, executable.parent_path() / "demo"}) {
    // Normalising removes the "..": /usr/bin/../share/torvex/demo becomes /usr/share/torvex/demo.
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

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, for the error close may report.
  int Close() {
    // With fd_ at -1 the destructor does not close it a second time.
    const int result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
  // The errno is wrapped as a filesystem_error, the one exception PrepareDemo catches.
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Copies one installed file to target through a temporary name beside it:
// the installed file is only read, and a copy that fails on the way (a full
// disk) is removed, so that no partial file is ever taken for the demo's.
void CopyFile(const fs::path& from, const fs::path& target) {
  const Descriptor in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) Fail("cannot read", from, errno);
  // The temporary name lies in the target's own folder, so the final rename stays on one file
  // system; mkostemp replaces the Xs.
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  Descriptor out(mkostemp(name.data(), O_CLOEXEC));
  if (out.get() < 0) Fail("cannot copy to", target, errno);
  const fs::path temporary = name;
  const auto failed = [&](const fs::path& path) {
    // errno is kept before unlink can change it.
    const int error = errno;
    unlink(temporary.c_str());
    Fail("cannot copy to", path, error);
  };
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed(from);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      // A write may take fewer bytes than asked; the rest is written in further rounds.
      const ssize_t w = write(out.get(), buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) failed(target);
      done += w;
    }
  }
  // The user's copy: readable by all and writable by the user, as the umask allows.
  const mode_t mask = umask(0);
  umask(mask);
  // The data reach the disk before the rename, and close is checked because it can report a failed
  // write.
  if (fchmod(out.get(), 0666 & ~mask) != 0 || fsync(out.get()) != 0 || out.Close() != 0) failed(target);
  if (rename(temporary.c_str(), target.c_str()) != 0) failed(target);
}

}  // namespace

void CopyMissingDemoFiles(const fs::path& installed, const fs::path& user) {
  fs::create_directories(user);
  for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
    // Only the top-level plain files are copied; subfolders are skipped.
    if (!entry.is_regular_file()) continue;
    const fs::path target = user / entry.path().filename();
    // symlink_status counts even a dangling link as present, so nothing at the target is followed
    // or replaced.
    if (fs::exists(fs::symlink_status(target))) continue;
    CopyFile(entry.path(), target);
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
    // Without a home folder no user copy can be made, so the installed folder opens with only a
    // note.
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
