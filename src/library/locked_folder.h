// SPDX-License-Identifier: MIT
// Folders that are written under a temporary name and then renamed into
// place (an archive's copy in the cache, an exported site). The process that
// writes one holds a lock on it, so that a folder left by a process that is
// gone can be told from one still being written, whatever its age.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace library {

// A fresh folder parent/PREFIXxxxxxx (mode 0700), open and locked (flock) for
// as long as the object lives. fd() is -1 with the reason in error() when it
// could not be made.
class LockedFolder {
 public:
  LockedFolder(const std::filesystem::path& parent, std::string_view prefix);
  ~LockedFolder();
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  const std::string& error() const { return error_; }
  // Whether the folder still is where it was made, as it was made: the same
  // folder, not removed, not replaced.
  bool StillInPlace() const;
  // Closes the folder and lets go of the lock, after it has been renamed or removed.
  void Release();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  std::string error_;
};

// Removes the folders parent/PREFIX* that no process holds locked: left by
// processes that are gone.
void RemoveUnlockedFolders(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace library
