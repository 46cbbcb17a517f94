// SPDX-License-Identifier: MIT
// PNG input of the picture tool: read at the size the picture must have, or,
// for a small picture, at the size its header gives, so that the decoding
// itself is tried on small inputs too.
#include <cstdint>
#include <stdexcept>

#include "fuzz_support.h"
#include "common/png_image.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kPictureSide = 720;
  fuzz::EnterScratch();
  fuzz::WriteFile("in.png", data, size);
  int width = kPictureSide, height = kPictureSide;
  // Signature (8), chunk length and type (8), then the header's width and height.
  if (size >= 24) {
    const uint32_t w = BigEndian32(data + 16), h = BigEndian32(data + 20);
    if (w > 0 && h > 0 && w <= 256 && h <= 256) {
      width = static_cast<int>(w);
      height = static_cast<int>(h);
    }
  }
  try {
    const tools::RgbImage image = tools::ReadPng("in.png", width, height);
    if (image.rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
      fuzz::Fail("a picture of another size than its header says");
    }
  } catch (const std::invalid_argument&) {
  } catch (const std::runtime_error&) {
  }
  return 0;
}
