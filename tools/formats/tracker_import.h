// SPDX-License-Identifier: MIT
// Converts ProTracker MOD, Scream Tracker 3 S3M and FastTracker 2 XM modules
// into DMF: the order list, the patterns (notes, instruments, the volume
// column), the samples (8- and 16-bit, loops, tuning; an XM instrument plays
// its first sample) and the effects that DMF's global track and volume column
// express: speed and tempo (as beats per minute), set volume and pattern
// breaks. Every other effect, and what else DMF lacks, is dropped and counted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/dmf_writer.h"

namespace tools {

struct TrackerImport {
  DmfModule module;
  std::string format;                 // "ProTracker MOD", "Scream Tracker 3 S3M" or "FastTracker 2 XM"
  std::vector<std::string> dropped;   // what was left out, one sentence each
};

// Whether bytes look like a MOD, an S3M or an XM.
bool IsTrackerModule(std::string_view bytes);

// Throws std::invalid_argument, naming the problem, for a file that is cut
// off or broken.
TrackerImport ImportTrackerModule(std::string_view bytes);

}  // namespace tools
