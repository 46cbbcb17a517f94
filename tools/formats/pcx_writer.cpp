// SPDX-License-Identifier: MIT
#include "formats/pcx_writer.h"

#include <stdexcept>

#include "machine/vga.h"

namespace tools {

namespace {

// Run counts must fit below the marker, in six bits. Any byte of C0h or more has to go out as a
// run, even alone, or it would read as a marker.
constexpr uint8_t kMaxRun = 63;
constexpr uint8_t kMarker = 0xC0;

void PutWord(std::string& out, size_t at, uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

std::string Header(uint16_t width, uint16_t height) {
  std::string h(128, '\0');
  h[0] = 10;  // ZSoft
  h[1] = 5;   // version with a palette
  h[2] = 1;   // run-length encoded
  h[3] = 1;   // bits per pixel in each plane
  // The window runs from 0,0 (those bytes stay zero) to width-1, height-1.
  PutWord(h, 8, static_cast<uint16_t>(width - 1));
  PutWord(h, 10, static_cast<uint16_t>(height - 1));
  PutWord(h, 12, 640);
  PutWord(h, 14, 480);
  // The standard palette, its four levels stored as PCX files of the time had them.
  constexpr uint8_t kStoredLevel[4] = {0, 87, 171, 255};
  for (size_t i = 0; i < machine::kPalette.size(); ++i) {
    const machine::Rgb& c = machine::kPalette[i];
    // Dividing a component by 85 maps 0, 85, 170 and 255 to levels 0 to 3; a red of 170 is stored
    // as 171.
    h[16 + 3 * i] = static_cast<char>(kStoredLevel[c.r / 85]);
    h[17 + 3 * i] = static_cast<char>(kStoredLevel[c.g / 85]);
    h[18 + 3 * i] = static_cast<char>(kStoredLevel[c.b / 85]);
  }
  h[65] = 4;  // planes
  PutWord(h, 66, static_cast<uint16_t>(width / 8));
  PutWord(h, 68, 1);  // colour palette
  return h;
}

void CheckWidth(uint16_t width, uint16_t height) {
  // Each plane line is width / 8 bytes, so the width must be a multiple of 8.
  if (width == 0 || width % 8 != 0 || height == 0) {
    throw std::invalid_argument("PCX picture size must be a positive multiple of 8 wide and at least 1 high");
  }
}

}  // namespace

std::string EncodePcxPlanes(const std::array<std::vector<uint8_t>, 4>& planes, uint16_t width, uint16_t height,
                            const PcxOptions& options) {
  CheckWidth(width, height);
  const size_t perLine = width / 8;
  for (const auto& plane : planes) {
    if (plane.size() != perLine * height) throw std::invalid_argument("PCX plane data has the wrong size");
  }
  // The stream in file order: each picture line as plane 0, 1, 2, 3.
  std::string stream;
  stream.reserve(4 * perLine * height);
  // Line by line, the four planes follow one another in order, the layout the reader expects.
  for (size_t r = 0; r < height; ++r) {
    for (const auto& plane : planes) {
      stream.append(reinterpret_cast<const char*>(plane.data() + r * perLine), perLine);
    }
  }
  std::string out = Header(width, height);
  const auto marker = options.markerAt;
  size_t i = 0;
  while (i < stream.size()) {
    const char value = stream[i];
    // Every plane line is perLine bytes, so a position that is a multiple of perLine starts a new
    // line; a run stops there unless crossLineRuns is set.
    size_t n = 1;
    while (i + n < stream.size() && n < kMaxRun && stream[i + n] == value &&
           (options.crossLineRuns || (i + n) % perLine != 0)) {
      ++n;
    }
    // Only a single byte below C0h may go out bare.
    const bool literal = n == 1 && static_cast<uint8_t>(value) < kMarker;
    const auto at = static_cast<int64_t>(out.size());
    // Say markerAt is 130, the output is 129 bytes long and five 00 bytes come next. One 00 goes
    // out bare at 129, and the remaining four then go out as C4 00, so the marker falls on byte
    // 130.
    if (at == marker - 1 && !literal && static_cast<uint8_t>(value) < kMarker) {
      // One literal first, so that the run's marker falls on the chosen byte.
      out += value;
      ++i;
      continue;
    }
    // At the marker position even a single byte is written as a run of one, C1h and then the
    // value.
    if (literal && at != marker) {
      out += value;
    } else {
      out += static_cast<char>(kMarker + n);
      out += value;
    }
    i += n;
  }
  return out;
}

std::string EncodePcx(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height,
                      const PcxOptions& options) {
  CheckWidth(width, height);
  if (pixels.size() != static_cast<size_t>(width) * height) {
    throw std::invalid_argument("PCX pixel data has the wrong size");
  }
  const size_t perLine = width / 8;
  std::array<std::vector<uint8_t>, 4> planes;
  for (auto& plane : planes) plane.assign(perLine * height, 0);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const uint8_t colour = pixels[y * width + x];
      for (int p = 0; p < 4; ++p) {
        // Bit p of the colour goes to plane p, at bit 7 - x % 8 of byte x / 8. Colour 5 at x = 3
        // sets 10h in byte 0 of planes 0 and 2.
        if (colour >> p & 1) planes[p][y * perLine + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return EncodePcxPlanes(planes, width, height, options);
}

}  // namespace tools
