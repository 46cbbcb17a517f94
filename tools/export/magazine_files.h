// SPDX-License-Identifier: MIT
// Finding a magazine's files: the issues in the catalogue's order, each with
// its music module, the program file with the picture, the glyph sheet.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct IssueFiles {
  std::string issue;   // e.g. "QX0126.003", as spelt in the folder
  std::string module;  // e.g. "QX0126.002"; empty when the issue has none
  std::string label;   // "01/26"
  std::string folder;  // "QX0126": where its export goes
};

struct MagazineFiles {
  std::filesystem::path dir;
  std::vector<IssueFiles> issues;  // the catalogue's order
  std::string programFile;         // empty when there is none
  std::string glyphSheet;          // empty when there is none
};

// A file of the magazine, whole: opened without following a link, and read
// only when it is a plain file (a link could publish any file of the user's,
// a FIFO would never end). Throws std::runtime_error with the reason.
std::string ReadMagazineFile(const std::filesystem::path& path);

// The same file opened for reading piece by piece: a descriptor the caller
// closes. Throws std::runtime_error with the reason.
int OpenMagazineFile(const std::filesystem::path& path);
// Up to count bytes from fd (0 at its end). Throws std::runtime_error.
size_t ReadSome(int fd, char* into, size_t count);

// What a folder entry is when it is neither a plain file nor a folder ("a
// symbolic link", "a FIFO", ...); nullptr for files and folders.
const char* SpecialKind(const std::filesystem::path& path);

// The magazine at where: a folder, its TORVEX.EXE, or an archive unpacked into
// the user's cache as the reader does (names matched without regard to case, as
// the reader matches them). Links, FIFOs, sockets and devices in the folder
// are left out, each named in a line on standard error. Throws std::runtime_error when it cannot be opened.
MagazineFiles OpenMagazine(const std::string& where);

}  // namespace tools
