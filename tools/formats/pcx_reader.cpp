// SPDX-License-Identifier: MIT
#include "formats/pcx_reader.h"

#include <stdexcept>

namespace tools {

PcxPicture DecodePcx(std::string_view bytes) {
  auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  auto word = [&](size_t at) { return static_cast<int>(byte(at) | byte(at + 1) << 8); };
  // The header must have byte 0 equal to 10, encoding 1 at byte 2, one bit per plane at byte 3 and
  // four planes at byte 65.
  if (bytes.size() < 128 || byte(0) != 10 || byte(2) != 1) throw std::invalid_argument("not a PCX picture");
  if (byte(3) != 1 || byte(65) != 4) {
    throw std::invalid_argument("not a 16-colour PCX picture of four one-bit planes");
  }
  PcxPicture picture;
  picture.width = word(8) - word(4) + 1;
  picture.height = word(10) - word(6) + 1;
  // Bytes per plane line are read from offset 66, and they must hold at least width bits.
  const int perLine = word(66);
  if (picture.width <= 0 || picture.height <= 0 || perLine * 8 < picture.width) {
    throw std::invalid_argument("a PCX picture with a broken size in its header");
  }
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  const size_t lineBytes = static_cast<size_t>(perLine) * 4;
  const size_t total = lineBytes * picture.height;
  size_t out = 0;
  // Each picture line is four plane lines, plane 0 first. With perLine 40, decoded byte 130 maps
  // to row 0, plane 3, column 10, and its set bits turn on bit 3 of those pixels; bits past the
  // width are dropped.
  auto put = [&](uint8_t value) {
    const size_t row = out / lineBytes, plane = out % lineBytes / perLine, column = out % perLine;
    for (int bit = 0; bit < 8; ++bit) {
      const size_t x = column * 8 + bit;
      if (x < static_cast<size_t>(picture.width) && (value >> (7 - bit) & 1)) {
        picture.pixels[row * picture.width + x] |= static_cast<uint8_t>(1 << plane);
      }
    }
    ++out;
  };
  for (size_t at = 128; at < bytes.size() && out < total; ++at) {
    // A byte of C0h or more repeats the next byte (its low six bits) times, so C0h writes nothing.
    // A marker at the very end ends decoding, and anything past the picture's size is ignored.
    if (byte(at) >= 0xC0) {
      if (at + 1 >= bytes.size()) break;
      for (int n = byte(at) - 0xC0; n > 0 && out < total; --n) put(byte(at + 1));
      ++at;
    } else {
      put(byte(at));
    }
  }
  return picture;
}

}  // namespace tools
