// SPDX-License-Identifier: MIT
// Seeds for the archive harness: a small magazine in every format the reader
// opens, written by libarchive where it writes the format and byte by byte
// where it does not, with a folder, a link and an unsafe name among the members.
#include <cstdio>
#include <string>
#include <vector>

#include "support/archive_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  using namespace testing_support;
  const std::filesystem::path dir = argv[1];
  const std::vector<ArchiveMember> members{
      {"MAG/", "", AE_IFDIR},
      {"MAG/TORVEX.EXE", std::string(300, 'p') + "program"},
      {"MAG/QX0195.003", std::string(600, 'i')},
      {"MAG/link", "", AE_IFLNK, "/etc/passwd"},
      {"../out.txt", "x"},
  };
  const std::vector<ArchiveMember> files{{"MAG\\TORVEX.EXE", "program"}, {"MAG\\QX0195.003", "issue"}};
  const bool written = WriteArchive(dir / "zip", ArchiveFormat::Zip, members) &&
                       WriteArchive(dir / "7z", ArchiveFormat::SevenZip, members) &&
                       WriteArchive(dir / "tar", ArchiveFormat::Tar, members) &&
                       WriteArchive(dir / "tar.gz", ArchiveFormat::TarGz, members) && WriteLha(dir / "lha", files) &&
                       WriteRar(dir / "rar", files);
  if (!written) std::fprintf(stderr, "%s: cannot write the seeds\n", argv[0]);
  return written ? 0 : 1;
}
