// SPDX-License-Identifier: MIT
// Reads the 16-colour PCX pictures that the picture tool writes (four
// one-bit planes, run-length encoded), for checking and previewing them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tools {

struct PcxPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // colour indices, row by row
};

// Throws std::invalid_argument, naming what is wrong, for anything that is
// not such a picture; data that end early leave the rest colour 0.
PcxPicture DecodePcx(std::string_view bytes);

}  // namespace tools
