// SPDX-License-Identifier: MIT
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

// Every error message reads "cannot <what> <path>: <reason>", with the reason taken from strerror
// of the errno value passed in.
std::runtime_error SystemError(const std::string& what, const std::filesystem::path& path, int err) {
  return std::runtime_error("cannot " + what + " " + path.string() + ": " + std::strerror(err));
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path dir = path.parent_path();
  // A bare file name has an empty parent, so "." keeps the temporary file in the current folder,
  // beside the target and on the same file system as it, which the rename at the end needs.
  if (dir.empty()) {
    dir = ".";
  }
  // A hidden name beside the target: "out.png" in "site" gives "site/.out.png.XXXXXX"; mkstemp
  // replaces the six X's in place, so pattern then holds the real name.
  std::string pattern = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    throw SystemError("create a file in", dir, errno);
  }
  const std::filesystem::path temp = pattern;
  // fail closes the descriptor unless it is already closed (fd is -1), removes the temporary file
  // and throws, so it never returns.
  auto fail = [&](const std::string& what, const std::filesystem::path& where, int err) {
    if (fd >= 0) {
      close(fd);
    }
    unlink(temp.c_str());
    throw SystemError(what, where, err);
  };
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done, and retries when a
  // signal interrupted it.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("write", path, errno);
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable by its owner only; outputs are ordinary files.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0) {
    fail("write", path, errno);
  }
  // fd is cleared before close so that fail, when close fails, does not close the descriptor a
  // second time.
  int closing = fd;
  fd = -1;
  if (close(closing) != 0) {
    fail("write", path, errno);
  }
  // rename replaces an existing target in one step, so readers see either the old file or the
  // whole new one.
  if (rename(temp.c_str(), path.c_str()) != 0) {
    fail("replace", path, errno);
  }
}

void WriteStagedFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw SystemError("create", path, errno);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may change it.
      const int err = errno;
      close(fd);
      throw SystemError("write", path, err);
    }
    done += static_cast<size_t>(n);
  }
  // A full disk may show only when the data leave the cache.
  if (close(fd) != 0) throw SystemError("write", path, errno);
}

void SyncFileSystem(const std::filesystem::path& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SystemError("open", dir, errno);
  // syncfs flushes the whole file system holding dir; errno is read at once because close may
  // overwrite it.
  const int result = syncfs(fd);
  const int err = errno;
  close(fd);
  if (result != 0) throw SystemError("write", dir, err);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With ec, an error makes is_directory return false instead of throwing; a missing file then
  // fails at the open below.
  if (std::filesystem::is_directory(path, ec)) {
    throw std::runtime_error("cannot read " + path.string() + ": it is a directory");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only bad() is checked: an empty file copies nothing and gives an empty string.
  if (in.bad()) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return bytes.str();
}

}  // namespace tools
