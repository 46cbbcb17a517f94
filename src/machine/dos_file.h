// SPDX-License-Identifier: MIT
// Files with DOS semantics: bare names in the current directory matched
// without regard to case, every open asks for read and write access (and
// settles for reading where writing is refused), and failing operations stop
// the program with the run-time error report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// DOS error numbers as run-time errors report them.
constexpr int kErrFileNotFound = 2;
constexpr int kErrAccessDenied = 5;
constexpr int kErrReadPastEnd = 100;
constexpr int kErrWriteFailed = 101;
constexpr int kErrHeapExhausted = 203;

// Directory search: entries of dir whose names match the DOS pattern
// ('?' matches one character or nothing at the end of the name part or
// extension, '*' the rest of it), of every attribute, in directory order
// (sorted by upper-cased bytes). dir "" is the current directory.
std::vector<std::string> FindFiles(std::string_view dir, std::string_view pattern);
// Find-first of a bare name in the current directory.
bool FileExists(std::string_view name);
// Find-first that also gives the entry's size, as the directory entry holds it.
bool FindFileSize(std::string_view name, uint64_t& size);

// A name from a file or an archive as a message shows it: at most maxBytes of
// it, in single quotes, printable UTF-8 as it is, other bytes, quotes and
// backslashes escaped (\xNN, \', \\), and a note of the whole length when
// it was cut. Nothing in it can move a terminal's cursor or change its title.
std::string QuoteName(std::string_view name, size_t maxBytes = 80);
// A whole message line with every byte that is no printable UTF-8 shown as
// \xNN, for messages that carry names among other words.
std::string PrintableText(std::string_view text);
// The length of the printable UTF-8 character at the start of text (no
// control character, no surrogate), else 0.
size_t PrintableLength(std::string_view text);

// The largest file the formats' 32-bit offsets can address.
constexpr uint64_t kMaxAddressableBytes = 0xFFFFFFFFull;

// The current directory as the start of paths to names in it: absolute with a
// trailing '/', or "./" where the absolute path cannot be had or leaves no
// room for a name of nameLength bytes within the system's path limit.
std::string CurrentDirectoryPath(size_t nameLength);

struct DosFile {
  int fd = -1;
  std::string name;  // as opened, for the report of a failure
};

// Opens name (case-insensitive, current directory unless it holds a '/')
// for reading and writing, or for reading alone when writing is refused
// (read-only media, no write permission); writes then fail. Returns 0,
// kErrFileNotFound or kErrAccessDenied.
int OpenFile(std::string_view name, DosFile& file);
// From now on every file is opened for reading alone and none is created,
// for a magazine that must never change (the installed demo when no copy of
// it can be made): opens that would write fail with kErrAccessDenied.
void OpenFilesForReadingOnly();
// Opens for reading and writing only, for a file that is to be changed.
int OpenFileReadWrite(std::string_view name, DosFile& file);
// Creates or truncates, for tools and tests.
int CreateFile(std::string_view name, DosFile& file);
// These return the DOS error number (0 when all is well). Sizes and
// positions are 64-bit; a count is what one call moves.
int FileSize(DosFile& file, uint64_t& size);
int FileSeek(DosFile& file, uint64_t position);
int FilePosition(DosFile& file, uint64_t& position);
int BlockRead(DosFile& file, void* buffer, uint32_t count, uint32_t& done);
int BlockWrite(DosFile& file, const void* buffer, uint32_t count, uint32_t& done);
// Cuts the file to size bytes.
int FileTruncate(DosFile& file, uint64_t size);
int CloseFile(DosFile& file);

// The run-time error stop: "Runtime error N at PLACE" on standard output,
// exit code N. No clean-up runs.
[[noreturn]] void RunError(int code, std::string_view place);
// An embedding that must outlive a stop (a fuzzing harness) may take it over:
// the handler is called in place of the report and the exit, and leaves by
// throwing. nullptr restores the stop.
using RunErrorHandler = void (*)(int code, std::string_view place);
void SetRunErrorHandler(RunErrorHandler handler);
// The stop after one line on standard error that names the file and the
// system's reason, so that the user can act on it.
[[noreturn]] void RunErrorFor(int code, std::string_view place, std::string_view file, std::string_view reason);

// Checked forms that stop with RunErrorFor(code, place, ...) on any failure;
// a read that delivers fewer bytes than asked is error 100.
void OpenOrStop(std::string_view name, DosFile& file, std::string_view place);
uint64_t SizeOrStop(DosFile& file, std::string_view place);
void SeekOrStop(DosFile& file, uint64_t position, std::string_view place);
void ReadOrStop(DosFile& file, void* buffer, uint32_t count, std::string_view place);
void CloseOrStop(DosFile& file, std::string_view place);

}  // namespace machine
