// SPDX-License-Identifier: MIT
// The headless backend: no window and no audio device. Time is virtual, so
// the reader's waits move a clock on without sleeping, and the sound system
// renders its music in step with that clock (discarded, or recorded).
#include "host/host_state.h"
#include "machine/sound_system.h"

namespace host {

void HeadlessAdvanceTo(uint64_t t) {
  HostState& s = State();
  if (t <= s.virtualNs) return;
  const uint64_t elapsedMs = t / kNsPerMs - s.virtualNs / kNsPerMs;
  s.virtualNs = t;
  if (elapsedMs > 0) machine::SoundSystemAdvance(static_cast<uint32_t>(elapsedMs));
}

}  // namespace host
