// SPDX-License-Identifier: MIT
// The settings record: 13 bytes at the end of the program file, a length
// byte, "SETUP!", the four option indices, the frequency in kHz and the volume.
#include "setup/settings_record.h"

#include <algorithm>
#include <array>

#include "machine/dos_file.h"

namespace setup {
namespace {

using RecordBytes = std::array<uint8_t, kSetupRecordBytes>;

constexpr std::string_view kSignature = "SETUP!";
constexpr uint8_t kRecordLength = 12;
constexpr uint8_t kMinimumLength = 6;
constexpr uint8_t kLowestKHz = 10, kHighestKHz = 44;

SoundSettings settings = kInitialSettings;

// Whether the bytes are a record at all; decides between overwrite and append.
bool IsSetupRecord(const RecordBytes& bytes) {
  return bytes[0] >= kMinimumLength && std::equal(kSignature.begin(), kSignature.end(), bytes.begin() + 1);
}

// Whether every index names a row of its option table and the frequency lies
// in the form's range, so that the record can be taken as it stands.
bool HoldsValidSettings(const RecordBytes& bytes) {
  for (int field = kDeviceField; field <= kDmaField; ++field) {
    if (!IsOption(field, bytes[6 + field])) return false;
  }
  return bytes[11] >= kLowestKHz && bytes[11] <= kHighestKHz;
}

// Reads the last 13 bytes; false when the file is shorter, too large for the
// record's place to be addressed, or a step fails.
bool ReadTail(machine::DosFile& file, uint64_t size, RecordBytes& bytes) {
  uint32_t done = 0;
  return size >= kSetupRecordBytes && size <= machine::kMaxAddressableBytes &&
         machine::FileSeek(file, size - kSetupRecordBytes) == 0 &&
         machine::BlockRead(file, bytes.data(), kSetupRecordBytes, done) == 0 && done == kSetupRecordBytes;
}

RecordBytes RecordOf(const SoundSettings& s) {
  RecordBytes record{kRecordLength};
  std::copy(kSignature.begin(), kSignature.end(), record.begin() + 1);
  record[7] = s.deviceIndex;
  record[8] = s.portIndex;
  record[9] = s.irqIndex;
  record[10] = s.dmaIndex;
  record[11] = static_cast<uint8_t>(s.frequency / 1000);
  record[12] = s.volume;
  return record;
}

bool WriteAt(machine::DosFile& file, uint64_t at, const RecordBytes& bytes) {
  uint32_t done = 0;
  return machine::FileSeek(file, at) == 0 &&
         machine::BlockWrite(file, bytes.data(), kSetupRecordBytes, done) == 0 && done == kSetupRecordBytes;
}

}  // namespace

SoundSettings& Settings() { return settings; }

void ResetSettings() { settings = kInitialSettings; }

void ReadSetupRecord(std::string_view programPath) {
  machine::DosFile file;
  if (machine::OpenFile(programPath, file) != 0) return;
  uint64_t size = 0;
  RecordBytes bytes{};
  const bool read = machine::FileSize(file, size) == 0 && ReadTail(file, size, bytes);
  if (machine::CloseFile(file) != 0 || !read) return;
  // A recognised record with fields outside the tables would make the form and
  // the player index past their options; it is ignored as a whole.
  if (!IsSetupRecord(bytes) || !HoldsValidSettings(bytes)) return;
  settings = SoundSettings{bytes[7], bytes[8], bytes[9], bytes[10], static_cast<uint16_t>(bytes[11] * 1000), bytes[12]};
}

// Failures are silent: the settings are simply not stored this time. A write
// that fails part way puts the file back as it was, so that no piece of a
// record is left behind.
void WriteSetupRecord(std::string_view programPath) {
  machine::DosFile file;
  if (machine::OpenFileReadWrite(programPath, file) != 0) return;
  uint64_t size = 0;
  RecordBytes old{};
  if (machine::FileSize(file, size) == 0 && size <= machine::kMaxAddressableBytes) {
    if (ReadTail(file, size, old) && IsSetupRecord(old)) {
      if (!WriteAt(file, size - kSetupRecordBytes, RecordOf(settings))) WriteAt(file, size - kSetupRecordBytes, old);
    } else if (size + kSetupRecordBytes <= machine::kMaxAddressableBytes) {
      if (!WriteAt(file, size, RecordOf(settings))) machine::FileTruncate(file, size);
    }
  }
  machine::CloseFile(file);
}

}  // namespace setup
