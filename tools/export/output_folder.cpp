// SPDX-License-Identifier: MIT
#include "export/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "library/locked_folder.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// Returns the text for errno as it stands when called, so callers take it before any other call
// can change errno.
std::string SystemReason() { return std::strerror(errno); }

// The staging folders of outdir: .NAME.export-xxxxxx beside it.
std::string StagingPrefix(const fs::path& outdir) { return "." + outdir.filename().string() + ".export-"; }

// What stands at outdir: "" when nothing does or it may be replaced, else why not.
std::string Obstacle(const fs::path& outdir, bool force) {
  struct stat info {};
  // lstat does not follow a link, so a symbolic link at outdir counts as something in the way;
  // only ENOENT means nothing is there.
  if (lstat(outdir.c_str(), &info) != 0) return errno == ENOENT ? "" : "cannot be checked: " + SystemReason();
  if (!force) return "exists; give --force to replace it";
  // Because lstat was used, a link to a folder is also refused here.
  if (!S_ISDIR(info.st_mode)) return "exists and is not a folder; --force replaces only a folder an export made";
  std::error_code ec;
  // If the emptiness check fails, ec is set and the folder is judged by its marker instead.
  if (fs::is_empty(outdir, ec) && !ec) return "";
  struct stat marker {};
  // The marker must itself be a regular file; a link or folder of that name does not count.
  if (lstat((outdir / kExportMarker).c_str(), &marker) == 0 && S_ISREG(marker.st_mode)) return "";
  return std::string("is not a folder an export made (it holds no ") + kExportMarker +
         "); --force replaces only those, choose another output folder";
}

// Flushes the folder's entries, so the renames made in it reach the disk; failures to open or sync
// are ignored.
void SyncFolder(const fs::path& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& outdir, bool force, const fs::path& magazine) : shown_(outdir.string()) {
  outdir_ = fs::absolute(outdir).lexically_normal();
  // For "out/" the normal form ends in a separator and has an empty file name; taking the parent
  // drops it, leaving ".../out".
  if (outdir_.filename().empty()) outdir_ = outdir_.parent_path();
  std::error_code ec;
  const fs::path source = fs::weakly_canonical(fs::absolute(magazine), ec);
  const fs::path target = fs::weakly_canonical(outdir_, ec);
  // Comparing the real paths part by part: if target runs out first, it equals the magazine or one
  // of its parents, for example magazine /a/b/mag and outdir /a/b.
  const auto [m, t] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
  if (t == target.end()) throw std::runtime_error(shown_ + " holds the magazine; choose another output folder");
  if (const std::string obstacle = Obstacle(outdir_, force); !obstacle.empty()) {
    throw std::runtime_error(shown_ + " " + obstacle);
  }
  const fs::path parent = outdir_.parent_path();
  // Stale staging folders are cleared before a new one is made, and any still locked by a running
  // export are left alone.
  library::RemoveUnlockedFolders(parent, StagingPrefix(outdir_));
  lock_ = std::make_unique<library::LockedFolder>(parent, StagingPrefix(outdir_));
  const library::LockedFolder& folder = *lock_;
  if (folder.fd() < 0) throw std::runtime_error(folder.error());
  // The site is for a web server to read: as open as the user's umask allows.
  const mode_t mask = umask(0);
  umask(mask);
  // With a umask of 022 the staging folder becomes 0755.
  if (fchmod(folder.fd(), 0777 & ~mask) != 0) {
    const std::string reason = SystemReason();
    // staging_ is still empty here, so the destructor would not remove the new folder; it is
    // removed now.
    fs::remove_all(folder.path(), ec);
    throw std::runtime_error("cannot make a folder in " + parent.string() + ": " + reason);
  }
  // Set only once every check has passed; from here on the destructor removes the folder.
  staging_ = folder.path();
}

OutputFolder::~OutputFolder() {
  if (staging_.empty()) return;
  std::error_code ec;
  // Errors are ignored, since a destructor must not throw.
  fs::remove_all(staging_, ec);
}

void OutputFolder::MoveIntoPlace() {
  // O_EXCL makes this fail if a file of that name is already in the staging folder.
  const int marker = open((staging_ / kExportMarker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // 19 is the length of the marker's text.
  if (marker < 0 || write(marker, "torvex-tool export\n", 19) != 19 || close(marker) != 0) {
    throw std::runtime_error("cannot write " + (staging_ / kExportMarker).string() + ": " + SystemReason());
  }
  // Everything the export wrote reaches the disk before the site takes the place of the old one.
  if (syncfs(lock_->fd()) != 0) {
    throw std::runtime_error("cannot write " + staging_.string() + ": " + SystemReason());
  }
  if (!lock_->StillInPlace()) {
    throw std::runtime_error("cannot create " + shown_ + ": the folder it was written into, " + staging_.string() +
                             ", was moved or removed meanwhile");
  }
  std::error_code ec;
  const fs::path parent = outdir_.parent_path();
  // symlink_status makes a link at outdir count as present, so the link itself is moved aside, not
  // what it points to.
  if (fs::exists(fs::symlink_status(outdir_, ec))) {
    // The old output goes only once the new one is complete.
    std::string pattern = (parent / ("." + outdir_.filename().string() + ".old-XXXXXX")).string();
    // mkdtemp reserves a unique name and rmdir frees it again, so that rename can move the old
    // output onto it.
    if (mkdtemp(pattern.data()) == nullptr || rmdir(pattern.c_str()) != 0 ||
        rename(outdir_.c_str(), pattern.c_str()) != 0) {
      throw std::runtime_error("cannot replace " + outdir_.string() + ": " + SystemReason());
    }
    if (rename(staging_.c_str(), outdir_.c_str()) != 0) {
      // The reason is taken before the restoring rename can change errno; the old output is then
      // put back under its name.
      const std::string reason = SystemReason();
      rename(pattern.c_str(), outdir_.c_str());
      throw std::runtime_error("cannot replace " + outdir_.string() + ": " + reason);
    }
    // Errors are ignored; a leftover ".old-" folder does not affect the new site.
    fs::remove_all(pattern, ec);
  } else if (rename(staging_.c_str(), outdir_.c_str()) != 0) {
    throw std::runtime_error("cannot create " + outdir_.string() + ": " + SystemReason());
  }
  // Cleared so that the destructor leaves the published site in place.
  staging_.clear();
  SyncFolder(parent);
}

}  // namespace tools
