// SPDX-License-Identifier: MIT
// The loader's own walk over a DMF file, so that every fault gets the load
// result code that names it before the bytes are handed to libopenmpt.
#include <cstring>
#include <optional>

#include "machine/sound_system_internal.h"

namespace machine {

namespace {

constexpr size_t kHeaderBytes = 66;
constexpr uint8_t kFirstVersion = 6;
constexpr uint8_t kLastVersion = 8;
constexpr uint8_t kLibraryFlag = 0x80;

// Little-endian reads that report running past the end instead of reading it.
struct Cursor {
  std::string_view data;
  size_t pos = 0;

  size_t Left() const { return data.size() - pos; }
  bool Skip(size_t n) {
    if (n > Left()) return false;
    pos += n;
    return true;
  }
  std::optional<uint32_t> Read(size_t n) {
    if (n > Left()) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(data[pos + i])) << (8 * i);
    pos += n;
    return v;
  }
};

uint8_t WalkPatterns(Cursor c) {
  const auto count = c.Read(2);
  if (!count || !c.Skip(1)) return kLoadReadError;
  for (uint32_t i = 0; i < *count; ++i) {
    if (!c.Skip(4)) return kLoadReadError;  // tracks, beat, rows
    const auto length = c.Read(4);
    if (!length || !c.Skip(*length)) return kLoadReadError;
  }
  return kLoadOk;
}

// Returns the code, and the number of samples announced through `samples`.
uint8_t WalkSampleHeaders(Cursor c, uint8_t version, uint32_t& samples) {
  const auto count = c.Read(1);
  if (!count) return kLoadReadError;
  samples = *count;
  const size_t libraryName = version >= 8 ? 8 : 0;
  for (uint32_t i = 0; i < samples; ++i) {
    const auto nameLength = c.Read(1);
    if (!nameLength || !c.Skip(*nameLength + 15)) return kLoadReadError;  // name, lengths, C-3 rate, volume
    const auto flags = c.Read(1);
    if (!flags || !c.Skip(libraryName + 6)) return kLoadReadError;  // library name, reserved, CRC
    if (*flags & kLibraryFlag) return kLoadLibrarySample;
  }
  return kLoadOk;
}

uint8_t WalkSampleData(Cursor c, uint32_t samples) {
  for (uint32_t i = 0; i < samples; ++i) {
    const auto length = c.Read(4);
    if (!length || !c.Skip(*length)) return kLoadReadError;
  }
  return kLoadOk;
}

}  // namespace

uint8_t WalkDmfPrefix(std::string_view bytes, uint64_t fileSize, uint64_t& extent) {
  // The magic and the version are judged on what is there, so that a short
  // file that is no module at all is called that rather than truncated.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "DDMF", 4) != 0) return kLoadNotDdmf;
  if (bytes.size() < 5) return kLoadReadError;
  const auto version = static_cast<uint8_t>(bytes[4]);
  if (version < kFirstVersion || version > kLastVersion) return kLoadUnsupported;
  if (bytes.size() < kHeaderBytes) return kLoadReadError;

  // Running past what was read needs more of the file, when the file has it.
  const auto needs = [&](uint64_t end) {
    if (end > fileSize || fileSize <= bytes.size()) return kLoadReadError;
    extent = end;
    return kWalkNeedsMore;
  };
  Cursor c{bytes, kHeaderBytes};
  uint32_t samples = 0;
  std::optional<Cursor> sampleData;
  for (;;) {
    if (c.Left() < 4) return needs(c.pos + 4);
    const std::string_view id = bytes.substr(c.pos, 4);
    c.Skip(4);
    if (id == "ENDE") break;
    const auto length = c.Read(4);
    if (!length) return needs(c.pos + 4);
    if (*length > c.Left()) return needs(c.pos + *length);
    const Cursor content{bytes.substr(c.pos, *length)};
    c.Skip(*length);
    uint8_t code = kLoadOk;
    if (id == "SEQU")
      code = *length < 4 ? kLoadReadError : kLoadOk;
    else if (id == "PATT")
      code = WalkPatterns(content);
    else if (id == "SMPI")
      code = WalkSampleHeaders(content, version, samples);
    else if (id == "SMPD")
      sampleData = content;
    if (code != kLoadOk) return code;
  }
  extent = c.pos;
  // The sample data is read with the count of the sample headers.
  return sampleData ? WalkSampleData(*sampleData, samples) : kLoadOk;
}

uint8_t WalkDmf(std::string_view bytes) {
  uint64_t extent = 0;
  return WalkDmfPrefix(bytes, bytes.size(), extent);
}

}  // namespace machine
