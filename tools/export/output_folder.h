// SPDX-License-Identifier: MIT
// The folder an export is written into: made beside OUTDIR under a name of
// its own, locked while it is written, and moved into place only when
// complete. A folder an export made carries a marker file, and only such a
// folder is ever replaced.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace library {
class LockedFolder;
}

namespace tools {

// An output that cannot be written: it stops the whole export, where a
// damaged input only leaves its item out.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The marker file at the top of every exported site.
inline constexpr const char* kExportMarker = ".torvex-export";

class OutputFolder {
 public:
  // Checks that outdir may be written: absent, or with force an empty folder
  // or one an earlier export made; never the magazine's folder or one that
  // holds it. Removes staging folders of the same outdir that no running
  // export holds, and makes a fresh one (folders 0777 and files 0666 less the
  // umask, as any tool's output). Throws std::runtime_error with the reason.
  OutputFolder(const std::filesystem::path& outdir, bool force, const std::filesystem::path& magazine);
  // Removes the staging folder unless it was moved into place.
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Where the export is written.
  const std::filesystem::path& staging() const { return staging_; }
  const std::filesystem::path& outdir() const { return outdir_; }

  // Writes the marker, syncs the folder once and moves it to outdir,
  // replacing an earlier export there. Throws std::runtime_error.
  void MoveIntoPlace();

 private:
  std::string shown_;  // outdir as the user gave it
  std::filesystem::path outdir_;
  std::filesystem::path staging_;
  std::unique_ptr<library::LockedFolder> lock_;  // held while the staging folder is written
};

}  // namespace tools
