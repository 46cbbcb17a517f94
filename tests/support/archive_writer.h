// SPDX-License-Identifier: MIT
// Archives written by libarchive itself, for the tests of opening magazines
// handed over as archives.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

enum class ArchiveFormat { Zip, SevenZip, Tar, TarGz };

struct ArchiveMember {
  ArchiveMember(std::string name_, std::string data_, unsigned type_ = AE_IFREG, std::string link_ = "",
                uint64_t zeros_ = 0)
      : name(std::move(name_)), data(std::move(data_)), type(type_), link(std::move(link_)), zeros(zeros_) {}
  std::string name;
  std::string data;
  unsigned type;     // AE_IFREG, AE_IFDIR, AE_IFLNK or AE_IFCHR
  std::string link;  // a symbolic link's target, or the member a hard link names
  uint64_t zeros;    // when set: the data is this many zero bytes
};

// Writes the members as an archive at path; false when libarchive refuses.
inline bool WriteArchive(const std::filesystem::path& path, ArchiveFormat format,
                         const std::vector<ArchiveMember>& members) {
  std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
  const int set = format == ArchiveFormat::Zip        ? archive_write_set_format_zip(writer.get())
                  : format == ArchiveFormat::SevenZip ? archive_write_set_format_7zip(writer.get())
                                                      : archive_write_set_format_pax_restricted(writer.get());
  if (format == ArchiveFormat::TarGz && archive_write_add_filter_gzip(writer.get()) != ARCHIVE_OK) return false;
  if (set != ARCHIVE_OK || archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK) return false;
  const std::string chunk(1 << 20, '\0');
  for (const ArchiveMember& member : members) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), member.type);
    archive_entry_set_perm(entry.get(), member.type == AE_IFDIR ? 0755 : 0644);
    const bool hardLink = member.type == AE_IFREG && !member.link.empty();
    if (member.type == AE_IFLNK) archive_entry_set_symlink(entry.get(), member.link.c_str());
    if (hardLink) archive_entry_set_hardlink(entry.get(), member.link.c_str());
    if (member.type == AE_IFCHR) archive_entry_set_rdev(entry.get(), 0x0103);
    const uint64_t size = member.type != AE_IFREG || hardLink ? 0 : member.zeros > 0 ? member.zeros : member.data.size();
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) return false;
    if (member.zeros > 0) {
      for (uint64_t left = member.zeros; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (archive_write_data(writer.get(), chunk.data(), n) < 0) return false;
        left -= n;
      }
    } else if (!member.data.empty() && archive_write_data(writer.get(), member.data.data(), member.data.size()) < 0) {
      return false;
    }
  }
  return archive_write_close(writer.get()) == ARCHIVE_OK;
}

// Formats libarchive reads but cannot write, made here byte by byte: files
// only, stored without compression, as DOS programs of the time wrote them
// (names may hold '\\' between folders).
namespace dos_archive {

inline uint32_t Crc(const std::string& bytes, uint32_t polynomial, uint32_t crc) {
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ polynomial : crc >> 1;
  }
  return crc;
}
inline uint32_t Crc32(const std::string& bytes) { return ~Crc(bytes, 0xEDB88320u, ~0u); }
inline uint16_t Crc16(const std::string& bytes) { return static_cast<uint16_t>(Crc(bytes, 0xA001u, 0)); }

inline std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

constexpr uint32_t kDosTime = 0x21A80000;  // 1993-05-08 00:00

}  // namespace dos_archive

// An LHA archive of level-0 headers with the stored method -lh0-.
inline bool WriteLha(const std::filesystem::path& path, const std::vector<ArchiveMember>& members) {
  using namespace dos_archive;
  std::string out;
  for (const ArchiveMember& m : members) {
    std::string header = "-lh0-" + Le(m.data.size(), 4) + Le(m.data.size(), 4) + Le(kDosTime, 4) + '\x20' + '\0' +
                         static_cast<char>(m.name.size()) + m.name + Le(Crc16(m.data), 2);
    uint8_t sum = 0;
    for (const char c : header) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    out += static_cast<char>(header.size()) + std::string(1, static_cast<char>(sum)) + header + m.data;
  }
  out += '\0';
  std::ofstream file(path, std::ios::binary);
  file << out;
  return static_cast<bool>(file);
}

// A RAR (version 2.0 to 4) archive of stored members, made on MS-DOS.
inline bool WriteRar(const std::filesystem::path& path, const std::vector<ArchiveMember>& members) {
  using namespace dos_archive;
  // Each block: its CRC (the low half of the CRC-32 of the rest of the header), then the rest.
  auto block = [](const std::string& rest) { return Le(Crc32(rest) & 0xFFFF, 2) + rest; };
  std::string out = "Rar!\x1A\x07";
  out += '\0';
  out += block(std::string("\x73", 1) + Le(0, 2) + Le(13, 2) + Le(0, 6));
  for (const ArchiveMember& m : members) {
    const std::string rest = std::string("\x74", 1) + Le(0x8000, 2) + Le(32 + m.name.size(), 2) + Le(m.data.size(), 4) +
                             Le(m.data.size(), 4) + '\0' + Le(Crc32(m.data), 4) + Le(kDosTime, 4) + '\x14' + '\x30' +
                             Le(m.name.size(), 2) + Le(0x20, 4) + m.name;
    out += block(rest) + m.data;
  }
  out += block(std::string("\x7B", 1) + Le(0x4000, 2) + Le(7, 2));
  std::ofstream file(path, std::ios::binary);
  file << out;
  return static_cast<bool>(file);
}

// Every file under dir as a member named prefix + its path relative to dir.
inline std::vector<ArchiveMember> FolderMembers(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<ArchiveMember> members;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    members.push_back({prefix + std::filesystem::relative(entry.path(), dir).string(), bytes.str()});
  }
  return members;
}

}  // namespace testing_support
