// SPDX-License-Identifier: MIT
// The settings record at the end of the program file, read and written back.
// Whatever the file holds, the bytes before the record never change, the
// file grows by nothing or by exactly one record, and what was written is
// read back as the settings in force.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "setup/settings_record.h"

namespace {

bool Same(const setup::SoundSettings& a, const setup::SoundSettings& b) {
  return a.deviceIndex == b.deviceIndex && a.portIndex == b.portIndex && a.irqIndex == b.irqIndex &&
         a.dmaIndex == b.dmaIndex && a.frequency == b.frequency && a.volume == b.volume;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "TORVEX.EXE";
  fuzz::EnterScratch();
  fuzz::WriteFile(name, data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);

  setup::ResetSettings();
  fuzz::RunToStop([&] { setup::ReadSetupRecord(name); });
  const setup::SoundSettings taken = setup::Settings();
  fuzz::RunToStop([&] { setup::WriteSetupRecord(name); });

  const std::string after = fuzz::ReadFile(name);
  const size_t growth = after.size() - before.size();
  if (after.size() < before.size() || (growth != 0 && growth != setup::kSetupRecordBytes)) {
    fuzz::Fail("the file grew by " + std::to_string(static_cast<long long>(after.size() - before.size())));
  }
  if (after.size() < setup::kSetupRecordBytes) fuzz::Fail("no record was written");
  const size_t kept = after.size() - setup::kSetupRecordBytes;
  if (after.compare(0, kept, before, 0, kept) != 0) fuzz::Fail("bytes before the record changed");

  setup::ResetSettings();
  // Unlike what was written, so that a record not taken shows.
  setup::Settings().deviceIndex = taken.deviceIndex == 1 ? 2 : 1;
  fuzz::RunToStop([&] { setup::ReadSetupRecord(name); });
  if (!Same(setup::Settings(), taken)) fuzz::Fail("the record written is not read back");
  return 0;
}
