// SPDX-License-Identifier: MIT
// PNG pictures in and out through libpng: input pictures for the picture
// tool, and previews of what the tools make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// An 8-bit RGB picture, row by row, three bytes per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Reads a PNG of the given size (palette, grey, 16-bit and alpha are
// converted; alpha is laid over black). The size is checked before anything
// is decoded, so a huge picture costs nothing. Throws std::invalid_argument
// for another size and std::runtime_error, with the reason, for a file that
// is not a readable PNG.
RgbImage ReadPng(const std::filesystem::path& path, int width, int height);

// PNG bytes of an RGB picture.
std::string EncodePng(const RgbImage& image);

// PNG bytes of a picture with transparency, four bytes (R, G, B, alpha) a pixel.
std::string EncodePngRgba(int width, int height, const std::vector<uint8_t>& rgba);

// An RGB picture of 16-colour indices shown in the standard palette.
RgbImage IndexedToRgb(const std::vector<uint8_t>& indices, int width, int height);

}  // namespace tools
