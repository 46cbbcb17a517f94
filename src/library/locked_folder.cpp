// SPDX-License-Identifier: MIT
#include "library/locked_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace library {

namespace fs = std::filesystem;

namespace {

int OpenFolder(const fs::path& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

int Lock(int fd, int how) {
  int result;
  while ((result = flock(fd, how)) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

LockedFolder::LockedFolder(const fs::path& parent, std::string_view prefix) {
  // A sweep may take a folder between its making and its locking; the lock
  // then comes after the folder is gone, and another one is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) {
      error_ = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
      return;
    }
    const int fd = OpenFolder(name);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0 || Lock(fd, LOCK_EX) != 0) {
      error_ = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      rmdir(name.c_str());
      return;
    }
    fd_ = fd;
    path_ = name;
    if (StillInPlace()) return;
    Release();
  }
  error_ = "cannot make a folder in " + parent.string() + ": it is removed as soon as it is made";
}

LockedFolder::~LockedFolder() { Release(); }

bool LockedFolder::StillInPlace() const {
  struct stat open {}, named {};
  return fd_ >= 0 && fstat(fd_, &open) == 0 && open.st_nlink > 0 && lstat(path_.c_str(), &named) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void LockedFolder::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void RemoveUnlockedFolders(const fs::path& parent, std::string_view prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const int fd = OpenFolder(entry.path());
    if (fd < 0) continue;
    // Held while the folder goes, so that its maker, waiting for the lock, finds it gone.
    if (Lock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(entry.path(), ec);
    close(fd);
  }
}

}  // namespace library
