// SPDX-License-Identifier: MIT
// Magazines handed over as archives: read whole (they are small), named by
// their SHA-256, unpacked with libarchive into a private folder of the cache
// that is renamed into place only when complete, so an interrupted unpack is
// never taken for a finished one.
#include "library/magazine_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>

#include "library/locked_folder.h"
#include "library/sha256.h"
#include "machine/dos_file.h"

namespace library {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnpackPrefix = ".unpack-";
// How deep under the archive's top the program file is looked for.
constexpr int kMaxSearchDepth = 8;
// How deep a member may lie: magazines hold a folder or two, and every level
// is a folder to make.
constexpr size_t kMaxMemberDepth = 32;
// The longest part of a name the file systems take.
constexpr size_t kMaxNamePart = NAME_MAX;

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

// A name from the archive, as a message shows it: shortened, and escaped so
// that a terminal shows it and does nothing else with it.
std::string Quoted(const std::string& text) { return machine::QuoteName(text, 80); }
// A path the user gave, escaped but whole.
std::string QuotedPath(const std::string& path) { return machine::QuoteName(path, PATH_MAX); }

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

// What a path is that is neither a folder nor a plain file.
const char* Kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a device";
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The whole archive, refused when it is not a readable file within the bound.
bool ReadArchiveFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
  // A FIFO would keep open() waiting for a writer that never comes.
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = std::string("it is neither a folder nor a file but ") + Kind(info.st_mode);
    return false;
  }
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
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


// A member's name as folder components; empty with the reason when unsafe.
// Names the file systems would not take are refused before anything is kept
// of them.
std::vector<std::string> SafeComponents(std::string_view name, std::string& reason) {
  if (name.size() >= PATH_MAX) {
    reason = "a name longer than the system's path limit";
    return {};
  }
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
    if (part.size() > kMaxNamePart) {
      reason = "a name with a part longer than " + std::to_string(kMaxNamePart) + " bytes";
      return {};
    }
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (parts.size() > kMaxMemberDepth) {
      reason = "a name more than " + std::to_string(kMaxMemberDepth) + " folders deep";
      return {};
    }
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

// Names already unpacked, a tree of folders by upper-cased name: DOS could
// not tell apart two names that differ only in case, so the second is left
// out. Each part is kept once, however many members lie under it.
class NameClaims {
 public:
  // Claims every folder on the way and the member itself; empty when all is
  // well, and made then counts the entries new to the copy.
  std::string Claim(const std::vector<std::string>& parts, bool isDir, size_t& made) {
    made = 0;
    Node* node = &root_;
    std::string claimedPath;
    size_t i = 0;
    for (; i < parts.size(); ++i) {
      const auto found = node->children.find(Upper(parts[i]));
      if (found == node->children.end()) break;
      Node& child = *found->second;
      claimedPath += (i > 0 ? "/" : "") + child.name;
      const bool dir = isDir || i + 1 < parts.size();
      if (child.name != parts[i]) return "a name that differs only in case from " + Quoted(claimedPath);
      if (!dir || !child.dir) return "a name that is already taken";
      node = &child;
    }
    for (; i < parts.size(); ++i) {
      auto child = std::make_unique<Node>();
      child->name = parts[i];
      child->dir = isDir || i + 1 < parts.size();
      node = node->children.emplace(Upper(parts[i]), std::move(child)).first->second.get();
      ++made;
    }
    return "";
  }

 private:
  struct Node {
    std::string name;
    bool dir = true;
    std::map<std::string, std::unique_ptr<Node>> children;
  };
  Node root_;
};

class Unpacker {
 public:
  // Unpacks into the folder open as intoFd (shown as into in messages of the system's).
  Unpacker(const std::string& arg, int intoFd, std::vector<std::string>& notes)
      : arg_(arg), into_(intoFd), notes_(notes) {}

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
        reason = members == 0 && archive_format(reader.get()) == 0
                     ? NotAnArchive(reader.get())
                     : Damaged(reader.get(), members == 0 ? "its first member" : "the member after " + Quoted(last_));
        return false;
      }
      if (++members > kMaxArchiveMembers) {
        reason = "it holds more than " + std::to_string(kMaxArchiveMembers) + " members";
        return false;
      }
      if (!Member(reader.get(), entry, reason)) return false;
    }
  }

  // Files and folders made in the copy.
  size_t made() const { return made_; }

 private:
  static std::string LibraryMessage(archive* reader) {
    const char* text = archive_error_string(reader);
    if (text != nullptr && *text != '\0') return text;
    const int error = archive_errno(reader);
    return error > 0 ? std::strerror(error) : "the data end early or do not match their checksum";
  }
  static std::string NotAnArchive(archive* reader) {
    return "it is not an archive the reader can open (zip, 7z, rar, lha, tar): " + LibraryMessage(reader);
  }
  static std::string Damaged(archive* reader, const std::string& where) {
    return "it is damaged at " + where + ": " + LibraryMessage(reader);
  }

  void Skip(const std::string& name, const std::string& why) {
    notes_.push_back(arg_ + ": left out " + Quoted(name) + ", " + why);
  }

  // Counts entries of the copy and members left out together, so that
  // neither folders nor left-out members escape the bound.
  bool CountEntries(size_t count, std::string& reason) {
    entries_ += count;
    if (entries_ <= kMaxArchiveMembers) return true;
    reason = "it holds more than " + std::to_string(kMaxArchiveMembers) + " members and folders";
    return false;
  }

  // Every decompressed byte counts, of a member kept or left out alike.
  bool CountBytes(size_t n, std::string& reason) {
    total_ += n;
    if (total_ <= kMaxArchiveBytes) return true;
    reason = "its members come to more than 64 MiB unpacked";
    return false;
  }

  // Reads a left-out member's data through, counting it: libarchive would
  // otherwise decompress it unseen on the way to the next member.
  bool Drain(archive* reader, std::string& reason) {
    for (;;) {
      const la_ssize_t n = archive_read_data(reader, buffer_.data(), buffer_.size());
      if (n == 0) return true;
      if (n < 0) {
        reason = Damaged(reader, "its member " + Quoted(last_));
        return false;
      }
      if (!CountBytes(static_cast<size_t>(n), reason)) return false;
    }
  }

  bool LeaveOut(archive* reader, const std::string& name, const std::string& why, std::string& reason) {
    Skip(name, why);
    return CountEntries(1, reason) && Drain(reader, reason);
  }

  bool Member(archive* reader, archive_entry* entry, std::string& reason) {
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
    const std::string name = raw != nullptr ? raw : "";
    last_ = name;
    if (const std::string kind = UnsupportedKind(entry); !kind.empty()) return LeaveOut(reader, name, kind, reason);
    std::string why;
    const std::vector<std::string> parts = SafeComponents(name, why);
    if (parts.empty()) return LeaveOut(reader, name, why, reason);
    const bool isDir = archive_entry_filetype(entry) == AE_IFDIR;
    size_t fresh = 0;
    if (const std::string clash = claims_.Claim(parts, isDir, fresh); !clash.empty()) {
      return LeaveOut(reader, name, clash, reason);
    }
    if (!CountEntries(fresh, reason)) return false;
    if (!isDir && archive_entry_size_is_set(entry) &&
        static_cast<uint64_t>(archive_entry_size(entry)) > kMaxArchiveBytes) {
      reason = "its member " + Quoted(name) + " is larger than 64 MiB";
      return false;
    }
    const FileDescriptor folder(OpenFolders(parts, isDir ? parts.size() : parts.size() - 1, fresh, name, reason));
    if (folder.get() < 0) return false;
    if (isDir) return Drain(reader, reason);
    return WriteMember(reader, folder.get(), name, parts.back(), reason);
  }

  std::string Failed(const std::string& name) const {
    return "cannot unpack its member " + Quoted(name) + ": " + std::strerror(errno);
  }

  // The folder of the first count parts, made where new, opened through the
  // copy's own descriptor and never through a link.
  int OpenFolders(const std::vector<std::string>& parts, size_t count, size_t fresh, const std::string& name,
                  std::string& reason) {
    int fd = dup(into_);
    // The parts claimed just now are made; the ones before exist already.
    const size_t firstNew = parts.size() - fresh;
    for (size_t i = 0; i < count && fd >= 0; ++i) {
      if (i >= firstNew && mkdirat(fd, parts[i].c_str(), 0755) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        fd = -1;
        break;
      }
      if (i >= firstNew) ++made_;
      const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int error = errno;
      close(fd);
      errno = error;
      fd = next;
    }
    if (fd < 0) reason = Failed(name);
    return fd;
  }

  bool WriteMember(archive* reader, int folder, const std::string& name, const std::string& file,
                   std::string& reason) {
    const FileDescriptor out(openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) {
      reason = Failed(name);
      return false;
    }
    ++made_;
    uint64_t size = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(reader, buffer_.data(), buffer_.size());
      if (n == 0) return true;
      if (n < 0) {
        reason = Damaged(reader, "its member " + Quoted(name));
        return false;
      }
      size += static_cast<uint64_t>(n);
      if (size > kMaxArchiveBytes) {
        reason = "its member " + Quoted(name) + " is larger than 64 MiB";
        return false;
      }
      if (!CountBytes(static_cast<size_t>(n), reason)) return false;
      for (la_ssize_t done = 0; done < n;) {
        const ssize_t w = write(out.get(), buffer_.data() + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
          reason = Failed(name);
          return false;
        }
        done += w;
      }
    }
  }

  const std::string& arg_;
  int into_;
  std::vector<std::string>& notes_;
  NameClaims claims_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::string last_;      // the member being read, for a message about damage after it
  uint64_t total_ = 0;    // decompressed bytes
  size_t entries_ = 0;    // entries of the copy and members left out
  size_t made_ = 0;       // files and folders made
};

// How many files and folders lie under the folder open as fd; the copy must
// hold exactly what was unpacked before it is taken.
size_t CountTree(const fs::path& dir) {
  size_t count = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    ++count;
  }
  return ec ? SIZE_MAX : count;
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
  const std::string refused = "cannot open the magazine archive " + QuotedPath(arg) + ": ";
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadArchiveFile(arg, bytes, reason)) {
    error = refused + reason;
    return {};
  }
  const fs::path cache = MagazineCacheDir();
  const fs::path copy = cache / Sha256Hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  std::error_code ec;
  if (fs::is_directory(copy, ec)) return FindProgramFolder(copy);

  fs::create_directories(cache, ec);
  if (ec) {
    error = refused + "cannot make a folder in " + cache.string() + ": " + ec.message();
    return {};
  }
  // Folders of unpacks that were cut short are removed; one another reader
  // is still writing is locked and stays.
  RemoveUnlockedFolders(cache, kUnpackPrefix);
  LockedFolder unpack(cache, kUnpackPrefix);
  if (unpack.fd() < 0) {
    error = refused + unpack.error();
    return {};
  }
  Unpacker unpacker(arg, unpack.fd(), notes);
  bool unpacked = false;
  try {
    unpacked = unpacker.Run(bytes, reason);
  } catch (const std::bad_alloc&) {
    reason = "out of memory while unpacking it";
  }
  if (unpacked && (!unpack.StillInPlace() || CountTree(unpack.path()) != unpacker.made())) {
    unpacked = false;
    reason = "its copy in " + cache.string() + " was changed while it was unpacked";
  }
  if (!unpacked) {
    fs::remove_all(unpack.path(), ec);
    error = refused + reason;
    return {};
  }
  fsync(unpack.fd());
  // Another reader may have finished the same archive meanwhile; its copy is as good.
  if (rename(unpack.path().c_str(), copy.c_str()) != 0) {
    const int failure = errno;
    fs::remove_all(unpack.path(), ec);
    if (failure != EEXIST && failure != ENOTEMPTY) {
      error = refused + "cannot move the unpacked copy to " + copy.string() + ": " + std::strerror(failure);
      return {};
    }
  }
  return FindProgramFolder(copy);
}

fs::path OpenMagazineOrThrow(const std::string& arg, std::string& error, std::vector<std::string>& notes) {
  struct stat info {};
  if (stat(arg.c_str(), &info) != 0) {
    error = errno == ENOENT ? QuotedPath(arg) + ": no such file or folder"
                            : "cannot open magazine directory " + QuotedPath(arg) + ": " + std::strerror(errno);
    return {};
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(arg, ec);
  if (S_ISDIR(info.st_mode)) return absolute;
  if (S_ISREG(info.st_mode) && IsProgramFile(absolute)) return absolute.parent_path();
  return OpenArchive(arg, error, notes);
}

}  // namespace

fs::path MagazineCacheDir() {
  // The base directory specification ignores relative paths.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "torvex";
  return fs::path(HomeDir()) / ".cache" / "torvex";
}

fs::path OpenMagazine(const std::string& arg, std::string& error, std::vector<std::string>& notes) {
  try {
    return OpenMagazineOrThrow(arg, error, notes);
  } catch (const std::bad_alloc&) {
    error = "cannot open the magazine " + QuotedPath(arg) + ": out of memory";
    return {};
  }
}

}  // namespace library
