// SPDX-License-Identifier: MIT
// Magazines handed over as archives: read whole (they are small), named by
// their SHA-256, unpacked with libarchive into a private folder of the cache
// that is renamed into place only when complete, so an interrupted unpack is
// never taken for a finished one.
#include "library/magazine_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace library {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnpackPrefix = ".unpack-";
// An unpack folder this old was left by a process that is gone.
constexpr auto kStaleUnpack = std::chrono::hours(1);
// How deep under the archive's top the program file is looked for.
constexpr int kMaxSearchDepth = 8;

// The formats magazines were passed around in, and the compressions a tar
// may come in, all built into libarchive (no outside programs, and no format
// that reads other files of the system, such as mtree).
using SupportFunction = int (*)(archive*);
constexpr std::array<SupportFunction, 8> kFormats{
    archive_read_support_format_zip,  archive_read_support_format_7zip, archive_read_support_format_rar,
    archive_read_support_format_rar5, archive_read_support_format_lha,  archive_read_support_format_tar,
    archive_read_support_format_cab,  archive_read_support_format_iso9660,
};
constexpr std::array<SupportFunction, 6> kFilters{
    archive_read_support_filter_gzip, archive_read_support_filter_bzip2, archive_read_support_filter_xz,
    archive_read_support_filter_lzma, archive_read_support_filter_zstd,  archive_read_support_filter_compress,
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The whole archive, refused when it is not a readable file within the bound.
bool ReadArchiveFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "it is neither a folder nor a file";
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > kMaxArchiveBytes) {
    reason = "it is larger than 64 MiB";
    return false;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = n < 0 ? std::strerror(errno) : "it became shorter while being read";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const uint8_t b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// A member's name as folder components; empty with the reason when unsafe.
std::vector<std::string> SafeComponents(std::string_view name, std::string& reason) {
  std::vector<std::string> parts;
  if (!name.empty() && name.front() == '/') {
    reason = "an absolute path";
    return {};
  }
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      reason = "a name that leads out of its folder";
      return {};
    }
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  if (parts.empty()) reason = "an empty name";
  return parts;
}

// What kind of member this is; empty for files and folders, which are unpacked.
std::string UnsupportedKind(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return "a link";
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
      return "";
    case AE_IFLNK:
      return "a link";
    default:
      return "a device or special file";
  }
}

// Names already unpacked, by their upper-cased form: DOS could not tell apart
// two names that differ only in case, so the second is left out.
class NameClaims {
 public:
  // Claims every folder on the way and the member itself; empty when all is well.
  std::string Claim(const std::vector<std::string>& parts, bool isDir) {
    std::vector<std::pair<std::string, Claimed>> fresh;
    std::string actual;
    for (size_t i = 0; i < parts.size(); ++i) {
      actual += (i > 0 ? "/" : "") + parts[i];
      const bool dir = isDir || i + 1 < parts.size();
      const auto found = claimed_.find(Upper(actual));
      if (found == claimed_.end()) {
        fresh.push_back({Upper(actual), Claimed{actual, dir}});
      } else if (found->second.name != actual) {
        return "a name that differs only in case from " + Quoted(found->second.name);
      } else if (!dir || !found->second.dir) {
        return "a name that is already taken";
      }
    }
    claimed_.insert(fresh.begin(), fresh.end());
    return "";
  }

 private:
  struct Claimed {
    std::string name;
    bool dir;
  };
  std::map<std::string, Claimed> claimed_;
};

class Unpacker {
 public:
  Unpacker(const std::string& arg, const fs::path& into, std::vector<std::string>& notes)
      : arg_(arg), into_(into), notes_(notes) {}

  // Unpacks every safe member; false with the reason when the archive is refused.
  bool Run(const std::vector<uint8_t>& bytes, std::string& reason) {
    const ArchivePtr reader(archive_read_new());
    if (!reader) {
      reason = "out of memory";
      return false;
    }
    for (const SupportFunction support : kFormats) support(reader.get());
    for (const SupportFunction support : kFilters) support(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
      reason = NotAnArchive(reader.get());
      return false;
    }
    size_t members = 0;
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader.get(), &entry);
      if (status == ARCHIVE_EOF) return true;
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
        // A format that was recognised but could not be read to its first member is damaged too.
        reason = members == 0 && archive_format(reader.get()) == 0 ? NotAnArchive(reader.get()) : Damaged(reader.get());
        return false;
      }
      if (++members > kMaxArchiveMembers) {
        reason = "it holds more than " + std::to_string(kMaxArchiveMembers) + " members";
        return false;
      }
      if (!Member(reader.get(), entry, reason)) return false;
    }
  }

 private:
  static std::string LibraryMessage(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "unknown error";
  }
  static std::string NotAnArchive(archive* reader) {
    return "it is not an archive the reader can open (zip, 7z, rar, lha, tar): " + LibraryMessage(reader);
  }
  static std::string Damaged(archive* reader) { return "it is damaged: " + LibraryMessage(reader); }

  void Skip(const std::string& name, const std::string& why) {
    notes_.push_back(arg_ + ": left out " + Quoted(name) + ", " + why);
  }

  bool Member(archive* reader, archive_entry* entry, std::string& reason) {
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
    const std::string name = raw != nullptr ? raw : "";
    if (const std::string kind = UnsupportedKind(entry); !kind.empty()) {
      Skip(name, kind);
      return true;
    }
    std::string why;
    const std::vector<std::string> parts = SafeComponents(name, why);
    if (parts.empty()) {
      Skip(name, why);
      return true;
    }
    const bool isDir = archive_entry_filetype(entry) == AE_IFDIR;
    if (const std::string clash = claims_.Claim(parts, isDir); !clash.empty()) {
      Skip(name, clash);
      return true;
    }
    fs::path path = into_;
    for (const auto& part : parts) path /= part;
    std::error_code ec;
    fs::create_directories(isDir ? path : path.parent_path(), ec);
    if (ec) {
      reason = "cannot unpack into " + into_.string() + ": " + ec.message();
      return false;
    }
    if (isDir) return true;
    if (archive_entry_size_is_set(entry) && static_cast<uint64_t>(archive_entry_size(entry)) > kMaxArchiveBytes) {
      reason = "its member " + Quoted(name) + " is larger than 64 MiB";
      return false;
    }
    return WriteMember(reader, name, path, reason);
  }

  bool WriteMember(archive* reader, const std::string& name, const fs::path& path, std::string& reason) {
    const FileDescriptor out(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) {
      reason = "cannot unpack into " + into_.string() + ": " + std::strerror(errno);
      return false;
    }
    std::vector<char> buffer(64 * 1024);
    uint64_t size = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(reader, buffer.data(), buffer.size());
      if (n == 0) return true;
      if (n < 0) {
        reason = Damaged(reader);
        return false;
      }
      size += static_cast<uint64_t>(n);
      total_ += static_cast<uint64_t>(n);
      if (size > kMaxArchiveBytes) {
        reason = "its member " + Quoted(name) + " is larger than 64 MiB";
        return false;
      }
      if (total_ > kMaxArchiveBytes) {
        reason = "its members come to more than 64 MiB";
        return false;
      }
      for (la_ssize_t done = 0; done < n;) {
        const ssize_t w = write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
          reason = "cannot unpack into " + into_.string() + ": " + std::strerror(errno);
          return false;
        }
        done += w;
      }
    }
  }

  const std::string& arg_;
  fs::path into_;
  std::vector<std::string>& notes_;
  NameClaims claims_;
  uint64_t total_ = 0;
};

// Removes unpack folders that processes gone long ago left behind.
void RemoveStaleUnpacks(const fs::path& cache) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(cache, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kUnpackPrefix, 0) != 0) continue;
    std::error_code timeError;
    const auto written = entry.last_write_time(timeError);
    if (!timeError && now - written > kStaleUnpack) fs::remove_all(entry.path(), timeError);
  }
}

// The shallowest folder under root that holds TORVEX.EXE, in directory order;
// root itself when none does.
fs::path FindProgramFolder(const fs::path& root) {
  std::vector<fs::path> level{root};
  for (int depth = 0; depth <= kMaxSearchDepth && !level.empty(); ++depth) {
    std::vector<fs::path> next;
    for (const auto& dir : level) {
      std::vector<fs::path> subdirs;
      bool holdsProgram = false;
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code typeError;
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) subdirs.push_back(entry.path());
        if (entry.is_regular_file(typeError) && IsProgramFile(entry.path())) holdsProgram = true;
      }
      if (holdsProgram) return dir;
      std::sort(subdirs.begin(), subdirs.end(), [](const fs::path& a, const fs::path& b) {
        return Upper(a.filename().string()) < Upper(b.filename().string());
      });
      next.insert(next.end(), subdirs.begin(), subdirs.end());
    }
    level = std::move(next);
  }
  return root;
}

fs::path OpenArchive(const std::string& arg, std::string& error, std::vector<std::string>& notes) {
  const std::string refused = "cannot open the magazine archive " + Quoted(arg) + ": ";
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadArchiveFile(arg, bytes, reason)) {
    error = refused + reason;
    return {};
  }
  const fs::path cache = MagazineCacheDir();
  const fs::path copy = cache / Sha256Hex(bytes);
  std::error_code ec;
  if (fs::is_directory(copy, ec)) return FindProgramFolder(copy);

  fs::create_directories(cache, ec);
  std::string unpackName = (cache / (std::string(kUnpackPrefix) + "XXXXXX")).string();
  if (ec || mkdtemp(unpackName.data()) == nullptr) {
    error = refused + "cannot make a folder in " + cache.string() + ": " + (ec ? ec.message() : std::strerror(errno));
    return {};
  }
  const fs::path unpack = unpackName;
  Unpacker unpacker(arg, unpack, notes);
  if (!unpacker.Run(bytes, reason)) {
    fs::remove_all(unpack, ec);
    error = refused + reason;
    return {};
  }
  // Another reader may have finished the same archive meanwhile; its copy is as good.
  if (rename(unpack.c_str(), copy.c_str()) != 0) {
    const int failure = errno;
    fs::remove_all(unpack, ec);
    if (failure != EEXIST && failure != ENOTEMPTY) {
      error = refused + "cannot move the unpacked copy to " + copy.string() + ": " + std::strerror(failure);
      return {};
    }
  }
  RemoveStaleUnpacks(cache);
  return FindProgramFolder(copy);
}

}  // namespace

fs::path MagazineCacheDir() {
  // The base directory specification ignores relative paths.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "torvex";
  return fs::path(HomeDir()) / ".cache" / "torvex";
}

fs::path OpenMagazine(const std::string& arg, std::string& error, std::vector<std::string>& notes) {
  struct stat info {};
  if (stat(arg.c_str(), &info) != 0) {
    error = errno == ENOENT ? Quoted(arg) + ": no such file or folder"
                            : "cannot open magazine directory " + Quoted(arg) + ": " + std::strerror(errno);
    return {};
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(arg, ec);
  if (S_ISDIR(info.st_mode)) return absolute;
  if (S_ISREG(info.st_mode) && IsProgramFile(absolute)) return absolute.parent_path();
  return OpenArchive(arg, error, notes);
}

}  // namespace library
