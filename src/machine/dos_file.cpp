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

// What a name of the magazine's folder is when it is no plain file; DOS knew
// only files and folders, and the reader opens nothing else: a link may lead
// anywhere, and a FIFO or device may never answer.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// Why the last open failed, when errno does not say it well.
thread_local std::string openFault;

// Opens without following a link and without waiting on a FIFO, and keeps
// only a plain file.
int OpenPlain(const std::string& path, int access) {
  openFault.clear();
  const int fd = open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0) {
    const int error = errno;
    if ((error == ELOOP || error == ENXIO) && lstat(path.c_str(), &info) == 0 && NotAFile(info.st_mode) != nullptr) {
      openFault = std::string("it is ") + NotAFile(info.st_mode) + ", not a file the reader opens";
    }
    errno = error;
    return -1;
  }
  if (fstat(fd, &info) != 0 || NotAFile(info.st_mode) != nullptr) {
    const int error = errno;
    const bool stated = NotAFile(info.st_mode) != nullptr;
    close(fd);
    if (stated && !S_ISDIR(info.st_mode)) openFault = std::string("it is ") + NotAFile(info.st_mode) + ", not a file the reader opens";
    errno = !stated ? error : S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}


bool readingOnly = false;

int Open(std::string_view name, DosFile& file, bool readOnlyAllowed) {
  const std::string path = ResolveName(name);
  openFault.clear();
  int fd = -1;
  if (readingOnly) {
    errno = EROFS;  // as on read-only media
  } else {
    fd = OpenPlain(path, O_RDWR);
  }
  if (fd < 0 && readOnlyAllowed && WriteRefused(errno) && openFault.empty()) fd = OpenPlain(path, O_RDONLY);
  if (fd < 0) return OpenError(errno);
  file.fd = fd;
  file.name = path;
  return 0;
}

// The system's reason for the last failure, and for a stop that errno does not explain.
std::string Reason() { return openFault.empty() ? std::strerror(errno) : openFault; }

}  // namespace

size_t PrintableLength(std::string_view text) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = b(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || length > text.size()) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (b(i) & 0x3F);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code >= 0x80 && code < 0xA0 ? 0 : length;
}

std::string QuoteName(std::string_view name, size_t maxBytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "'";
  size_t i = 0;
  while (i < name.size() && i < maxBytes) {
    const size_t n = PrintableLength(name.substr(i));
    if (n != 0 && name[i] != '\\' && name[i] != '\'') {
      out.append(name.substr(i, n));
      i += n;
      continue;
    }
    const auto byte = static_cast<uint8_t>(name[i++]);
    out += byte == '\\' || byte == '\'' ? std::string{'\\', static_cast<char>(byte)}
                                          : std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  }
  out += '\'';
  if (i < name.size()) out += " (" + std::to_string(name.size()) + " bytes, cut)";
  return out;
}

std::string PrintableText(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = PrintableLength(text.substr(i)); n != 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    const auto byte = static_cast<uint8_t>(text[i++]);
    out += std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  }
  return out;
}

std::vector<std::string> FindFiles(std::string_view dir, std::string_view pattern) {
  const std::string upperPattern = Upper(pattern);
  std::vector<std::string> names;
  std::error_code ec;
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
  for (const auto& entry : std::filesystem::directory_iterator(where, ec)) {
    // Links, FIFOs, sockets and devices have no place in a DOS directory.
    std::error_code typeError;
    const auto type = entry.symlink_status(typeError).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory) continue;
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

void OpenFilesForReadingOnly() { readingOnly = true; }

int OpenFile(std::string_view name, DosFile& file) { return Open(name, file, true); }

int OpenFileReadWrite(std::string_view name, DosFile& file) { return Open(name, file, false); }

int CreateFile(std::string_view name, DosFile& file) {
  if (readingOnly) return kErrAccessDenied;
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
  // A plain name is shown as it is; one with bytes a terminal would act on, escaped.
  std::string name = QuoteName(file, 4096);
  if (name.size() == file.size() + 2) name = std::string(file);
  std::fprintf(stderr, "torvex: %s: %.*s\n", name.c_str(), static_cast<int>(reason.size()), reason.data());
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
