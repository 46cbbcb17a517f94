// SPDX-License-Identifier: MIT
// A music file as the reader plays it: the loader's structure walk, then
// libopenmpt's load and three seconds of the Sound Blaster 16's output.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "host/host.h"
#include "machine/sound_system.h"
#include "machine/sound_system_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint8_t kRateKHz = 22;
  constexpr size_t kFrames = 3 * kRateKHz * 1000;
  static std::vector<uint8_t> out(kFrames * 4);
  fuzz::EnterScratch();
  fuzz::WriteFile("QX0199.002", data, size);
  host::ResetHost();
  machine::PlayerInit(machine::PlayerConfig{4, 0x220, 5, 1, kRateKHz, 4, 32, 0});
  const uint8_t code = machine::PlayerLoad("QX0199.002");
  if (code == machine::kLoadOk) {
    machine::PlayerStart();
    machine::RenderCard(out.data(), kFrames);
  }
  machine::PlayerDone();
  return 0;
}
