// SPDX-License-Identifier: MIT
// Helpers shared by the test programs: scratch directories and subprocesses.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file with the given bytes and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// A small tmpfs mounted on a fresh directory for the lifetime of the object:
// a real file system that can be filled up or made read-only. mounted() is
// false where this user may not mount, with the reason in why().
class SmallTmpfs {
 public:
  explicit SmallTmpfs(size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  // Takes every free block with a file of its own.
  void Fill() const;
  // Mounts it again read-only; false when that failed.
  bool MakeReadOnly();

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};

// Changes the current directory for the lifetime of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs a program with arguments in a working directory, capturing its output.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workDir = {});

std::string ReadFileBytes(const std::filesystem::path& path);

// An X server (Xvfb) on a display it picks itself, stopped at the end.
// display() is empty when it could not be started.
class XServer {
 public:
  static constexpr const char* kProgram = "/usr/bin/Xvfb";
  static bool Installed();
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
