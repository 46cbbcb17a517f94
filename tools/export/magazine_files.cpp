// SPDX-License-Identifier: MIT
#include "export/magazine_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "export/issue_list.h"
#include "library/magazine_archive.h"
#include "machine/dos_file.h"

namespace tools {

namespace {

// Returns the first name FindFiles gives for the pattern, or an empty string when there is none,
// which the MagazineFiles fields take to mean the file is missing.
std::string FirstMatch(const std::filesystem::path& dir, const std::string& pattern) {
  const std::vector<std::string> found = machine::FindFiles(dir.string(), pattern);
  return found.empty() ? std::string() : found.front();
}

// Plain files and folders give nullptr, so callers read nullptr as nothing special; any mode that
// is not a link, FIFO or socket, such as a character or block device, is called a device.
const char* KindOf(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return nullptr;
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

}  // namespace

// lstat rather than stat, so a link is named as a link and not as what it points to; when lstat
// fails the answer is nullptr, the same as for a plain file.
const char* SpecialKind(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? KindOf(info.st_mode) : nullptr;
}

int OpenMagazineFile(const std::filesystem::path& path) {
  const auto fail = [](const std::string& why) { return std::runtime_error("cannot be read: " + why); };
  // O_NOFOLLOW makes open fail on a final symbolic link, and O_NONBLOCK keeps open from waiting
  // for a writer when the path is a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved first because SpecialKind's lstat can overwrite it.
    const int error = errno;
    if (const char* kind = SpecialKind(path); kind != nullptr) throw fail(std::string("it is ") + kind);
    throw fail(std::strerror(error));
  }
  struct stat info {};
  // The opened descriptor is checked, not the path again, so the test applies to the very file
  // that will be read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    close(fd);
    if (S_ISDIR(info.st_mode)) throw fail("it is a folder");
    throw fail(KindOf(info.st_mode) != nullptr ? std::string("it is ") + KindOf(info.st_mode) : std::strerror(error));
  }
  return fd;
}

// A read interrupted by a signal is retried; short counts are returned as they are, and 0 means
// the end, so callers loop.
size_t ReadSome(int fd, char* into, size_t count) {
  for (;;) {
    const ssize_t n = read(fd, into, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
  }
}

// Reads 64 KiB at a time until ReadSome returns 0; the catch closes the descriptor before
// rethrowing, so a read error leaves nothing open.
std::string ReadMagazineFile(const std::filesystem::path& path) {
  const int fd = OpenMagazineFile(path);
  std::string bytes;
  char buffer[64 * 1024];
  try {
    while (const size_t n = ReadSome(fd, buffer, sizeof buffer)) bytes.append(buffer, n);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  return bytes;
}

MagazineFiles OpenMagazine(const std::string& where) {
  // A folder, its TORVEX.EXE or an archive, opened as the reader opens them.
  std::string error;
  // Notes are messages from library::OpenMagazine that do not stop the opening; an empty dir means
  // failure, with the reason in error.
  std::vector<std::string> notes;
  const std::filesystem::path dir = library::OpenMagazine(where, error, notes);
  if (dir.empty()) throw std::runtime_error(error);
  for (const std::string& note : notes) std::cerr << "torvex-tool: " << note << "\n";
  MagazineFiles magazine;
  // Absolute, since the reader's loaders change the current directory while they work.
  magazine.dir = std::filesystem::absolute(dir);
  // The reader's directory search passes these by; say so.
  std::error_code ec;
  // With the error_code form, an unreadable folder ends this loop without throwing; only the
  // warnings are lost.
  for (const auto& entry : std::filesystem::directory_iterator(magazine.dir, ec)) {
    if (const char* kind = SpecialKind(entry.path()); kind != nullptr) {
      std::cerr << "torvex-tool: " << where << ": left out " << machine::QuoteName(entry.path().filename().string())
                << ", " << kind << "\n";
    }
  }
  magazine.programFile = FirstMatch(magazine.dir, "TORVEX.EXE");
  magazine.glyphSheet = FirstMatch(magazine.dir, "TORVEX.002");
  // Every issue file: the tools have no catalogue limit.
  magazine.issues = EveryIssue(magazine.dir);
  return magazine;
}

}  // namespace tools
