// SPDX-License-Identifier: MIT
// Turning an RGB picture into the 16 colours of the standard palette. Pixels
// that already have a palette colour keep it exactly; the others are
// error-diffused (Floyd-Steinberg) so that gradients and photos keep their tone.
#pragma once

#include <cstdint>
#include <vector>

#include "common/png_image.h"

namespace tools {

// The palette index whose colour equals (r, g, b), accepting both the 8-bit
// levels 0/85/170/255 and the PCX header's 0/87/171/255; -1 when none does.
int ExactPaletteIndex(uint8_t r, uint8_t g, uint8_t b);

// One colour index per pixel, row by row.
std::vector<uint8_t> DitherToPalette(const RgbImage& image);

}  // namespace tools
