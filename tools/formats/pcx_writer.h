// SPDX-License-Identifier: MIT
// Writes 16-colour pictures as PCX (version 5, four one-bit planes, run-length
// encoded), the form the reader's picture loader decodes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct PcxOptions {
  // Runs carry on across the ends of plane lines and picture lines.
  bool crossLineRuns = false;
  // When >= 0: the byte at this position of the output is made a run marker
  // (a value byte of C0h or more must not fall just before it).
  int64_t markerAt = -1;
};

// pixels: width * height colour indices (low four bits used), row by row.
// width must be a multiple of 8.
std::string EncodePcx(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height,
                      const PcxOptions& options = {});
// planes[p]: height lines of width / 8 bytes each, the bits of colour bit p.
std::string EncodePcxPlanes(const std::array<std::vector<uint8_t>, 4>& planes, uint16_t width,
                            uint16_t height, const PcxOptions& options = {});

}  // namespace tools
