// SPDX-License-Identifier: MIT
// DOS file operations on a POSIX file system.
#include "machine/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>

#include "machine/sound_system.h"

namespace machine {

namespace {

// DOS numbers for failures that have no constant of their own.
constexpr int kErrTooManyOpenFiles = 4;
constexpr int kErrSeek = 25;
constexpr int kErrFileNotOpen = 103;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// One part of a name (the name part or the extension) against the same part
// of a pattern, both upper-cased: '?' takes one character, or nothing once
// the name part has ended; '*' takes the rest.
bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (pattern[i] == '?') continue;
    if (i >= name.size() || pattern[i] != name[i]) return false;
  }
  return i >= name.size();
}

// Splits at the last dot; a name without a dot has an empty extension.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool MatchName(std::string_view upperPattern, std::string_view name) {
  const std::string upperName = Upper(name);
  const auto [patternBase, patternExt] = SplitName(upperPattern);
  const auto [nameBase, nameExt] = SplitName(upperName);
  return MatchPart(patternBase, nameBase) && MatchPart(patternExt, nameExt);
}

// Directory order: upper-cased bytes, then the bytes themselves so that two
// spellings of one name keep a fixed order.
bool DirectoryOrder(const std::string& a, const std::string& b) {
  const std::string ua = Upper(a), ub = Upper(b);
  return ua != ub ? ua < ub : a < b;
}

// The path to open for name: as given when it holds a '/', else the entry of
// the current directory that spells it, exactly or in other case.
std::string ResolveName(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  struct stat info;
  const std::string exact(name);
  if (lstat(exact.c_str(), &info) == 0) return exact;
  const std::string upper = Upper(name);
  std::string best;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string candidate = entry.path().filename().string();
    if (Upper(candidate) == upper && (best.empty() || DirectoryOrder(candidate, best))) best = candidate;
  }
  return best.empty() ? exact : best;
}

RunErrorHandler runErrorHandler = nullptr;

int OpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrFileNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    default:
      return kErrAccessDenied;
  }
}

// Errors that say the file may be read though not written.
bool WriteRefused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

int Open(std::string_view name, DosFile& file, bool readOnlyAllowed) {
  const std::string path = ResolveName(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && readOnlyAllowed && WriteRefused(errno)) {
    // A directory opens for reading but is no file to read.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
      close(fd);
      fd = -1;
      errno = EISDIR;
    }
  }
  if (fd < 0) return OpenError(errno);
  file.fd = fd;
  file.name = path;
  return 0;
}

// The system's reason for the last failure, and for a stop that errno does not explain.
std::string Reason() { return std::strerror(errno); }

}  // namespace

std::vector<std::string> FindFiles(std::string_view dir, std::string_view pattern) {
  const std::string upperPattern = Upper(pattern);
  std::vector<std::string> names;
  std::error_code ec;
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
  for (const auto& entry : std::filesystem::directory_iterator(where, ec)) {
    std::string name = entry.path().filename().string();
    if (MatchName(upperPattern, name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), DirectoryOrder);
  return names;
}

bool FileExists(std::string_view name) { return !FindFiles("", name).empty(); }

bool FindFileSize(std::string_view name, uint64_t& size) {
  const std::vector<std::string> found = FindFiles("", name);
  if (found.empty()) return false;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(found.front(), ec);
  size = ec ? 0 : static_cast<uint64_t>(bytes);
  return true;
}

std::string CurrentDirectoryPath(size_t nameLength) {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (ec || dir.empty() || dir.size() + nameLength >= PATH_MAX) return "./";
  return dir;
}

int OpenFile(std::string_view name, DosFile& file) { return Open(name, file, true); }

int OpenFileReadWrite(std::string_view name, DosFile& file) { return Open(name, file, false); }

int CreateFile(std::string_view name, DosFile& file) {
  const std::string path = ResolveName(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return OpenError(errno);
  file.fd = fd;
  file.name = path;
  return 0;
}

int FileSize(DosFile& file, uint64_t& size) {
  if (file.fd < 0) return kErrFileNotOpen;
  struct stat info;
  if (fstat(file.fd, &info) != 0) return kErrAccessDenied;
  size = static_cast<uint64_t>(info.st_size);
  return 0;
}

int FileSeek(DosFile& file, uint64_t position) {
  if (file.fd < 0) return kErrFileNotOpen;
  if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return kErrSeek;
  return lseek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0 ? kErrSeek : 0;
}

int FilePosition(DosFile& file, uint64_t& position) {
  if (file.fd < 0) return kErrFileNotOpen;
  const off_t at = lseek(file.fd, 0, SEEK_CUR);
  if (at < 0) return kErrSeek;
  position = static_cast<uint64_t>(at);
  return 0;
}

int BlockRead(DosFile& file, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.fd < 0) return kErrFileNotOpen;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = read(file.fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kErrReadPastEnd;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return 0;
}

int BlockWrite(DosFile& file, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.fd < 0) return kErrFileNotOpen;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = write(file.fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that stops short (a full disk) has failed.
    if (n <= 0) return kErrWriteFailed;
    done += static_cast<uint32_t>(n);
  }
  return 0;
}

int FileTruncate(DosFile& file, uint64_t size) {
  if (file.fd < 0) return kErrFileNotOpen;
  int result = 0;
  while ((result = ftruncate(file.fd, static_cast<off_t>(size))) != 0 && errno == EINTR) {
  }
  return result != 0 ? kErrWriteFailed : 0;
}

int CloseFile(DosFile& file) {
  if (file.fd < 0) return kErrFileNotOpen;
#ifdef __EMSCRIPTEN__
  // In a browser the files live in memory: the page keeps what must outlast it.
  EM_ASM({
    if (Module.onFileClosing) Module.onFileClosing($0);
  }, file.fd);
#endif
  const int result = close(file.fd);
  file.fd = -1;
  return result != 0 && errno != EINTR ? kErrWriteFailed : 0;
}

void SetRunErrorHandler(RunErrorHandler handler) { runErrorHandler = handler; }

void RunError(int code, std::string_view place) {
  // The recording is a file of the host's, not a part of the program's state.
  if (runErrorHandler != nullptr) runErrorHandler(code, place);
  // The recording is a file of the host's, not a part of the program's state.
  FinishAudioRecording();
  std::cout.flush();
  std::printf("Runtime error %d at %.*s\n", code, static_cast<int>(place.size()), place.data());
  std::fflush(stdout);
  _exit(code);
}

void RunErrorFor(int code, std::string_view place, std::string_view file, std::string_view reason) {
  std::fprintf(stderr, "torvex: %.*s: %.*s\n", static_cast<int>(file.size()), file.data(),
               static_cast<int>(reason.size()), reason.data());
  RunError(code, place);
}

void OpenOrStop(std::string_view name, DosFile& file, std::string_view place) {
  if (const int error = OpenFile(name, file); error != 0) RunErrorFor(error, place, name, Reason());
}

uint64_t SizeOrStop(DosFile& file, std::string_view place) {
  uint64_t size = 0;
  if (const int error = FileSize(file, size); error != 0) RunErrorFor(error, place, file.name, Reason());
  return size;
}

void SeekOrStop(DosFile& file, uint64_t position, std::string_view place) {
  if (const int error = FileSeek(file, position); error != 0) {
    RunErrorFor(error, place, file.name, "cannot move to byte " + std::to_string(position));
  }
}

void ReadOrStop(DosFile& file, void* buffer, uint32_t count, std::string_view place) {
  uint64_t at = 0;
  FilePosition(file, at);
  uint32_t done = 0;
  if (const int error = BlockRead(file, buffer, count, done); error != 0) RunErrorFor(error, place, file.name, Reason());
  if (done < count) {
    RunErrorFor(kErrReadPastEnd, place, file.name,
                "the file ends after " + std::to_string(at + done) + " bytes; " + std::to_string(count) +
                    " bytes were to be read from byte " + std::to_string(at));
  }
}

void CloseOrStop(DosFile& file, std::string_view place) {
  const std::string name = file.name;
  if (const int error = CloseFile(file); error != 0) RunErrorFor(error, place, name, Reason());
}

}  // namespace machine
