// SPDX-License-Identifier: MIT
// Any bytes as a magazine archive, opened as the reader opens it: unpacked
// into a cache on a memory file system with the limits in force. What lands
// there must be plain files and folders within the bounds, nothing may be
// left half-made, and no message may carry a byte a terminal acts on.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "library/magazine_archive.h"

namespace {

namespace fs = std::filesystem;

bool IsCopyName(const std::string& name) {
  return name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void CheckMessage(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fuzz::Fail("a control byte in a message: " + text);
  }
}

// The cache holds finished copies only, each of plain files and folders within the bounds.
void CheckCache(const fs::path& cache) {
  std::error_code ec;
  for (const auto& top : fs::directory_iterator(cache, ec)) {
    if (!IsCopyName(top.path().filename().string())) fuzz::Fail("left in the cache: " + top.path().string());
    uint64_t bytes = 0;
    size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
      const fs::file_status status = it->symlink_status();
      if (status.type() == fs::file_type::regular) {
        bytes += it->file_size();
      } else if (status.type() != fs::file_type::directory) {
        fuzz::Fail("neither a file nor a folder: " + it->path().string());
      }
      if (++entries > library::kMaxArchiveMembers) fuzz::Fail("more entries than members allowed");
      if (it.depth() > 32) fuzz::Fail("deeper than 32 folders: " + it->path().string());
    }
    if (bytes > library::kMaxArchiveBytes) fuzz::Fail("more than 64 MiB unpacked");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratch();
  // The scratch directory lies on a memory file system where there is one.
  static const fs::path cache = [] {
    const fs::path base = fs::current_path() / "cache";
    setenv("XDG_CACHE_HOME", base.c_str(), 1);
    return library::MagazineCacheDir();
  }();
  fuzz::WriteFile("magazine.arc", data, size);
  std::string error;
  std::vector<std::string> notes;
  const fs::path dir = library::OpenMagazine("magazine.arc", error, notes);
  if (dir.empty() == error.empty()) fuzz::Fail("a folder and an error, or neither");
  if (!dir.empty() && dir.lexically_relative(cache).empty()) fuzz::Fail("a folder outside the cache: " + dir.string());
  CheckMessage(error);
  for (const std::string& note : notes) CheckMessage(note);
  CheckCache(cache);
  std::error_code ec;
  fs::remove_all(cache, ec);
  return 0;
}
