// SPDX-License-Identifier: MIT
// Pictures of 16-colour indices, as the VGA holds them, written as palette
// PNGs (4 bits a pixel, the standard palette), with whole-number scaling and
// the stretch a 4:3 monitor gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // one colour index 0..15 a pixel, row by row
};

// Each pixel becomes a factor x factor block.
IndexedImage ScaleImage(const IndexedImage& image, int factor);

// Rows repeated (nearest row, never blended, so the 16 colours stay) to make
// the picture numerator/denominator times as tall.
IndexedImage StretchRows(const IndexedImage& image, int numerator, int denominator);

// A 4-bit palette PNG in the standard palette, compressed for speed.
std::string EncodeIndexedPng(const IndexedImage& image);

}  // namespace tools
