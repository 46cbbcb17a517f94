// SPDX-License-Identifier: MIT
// The background picture decoder. The first byte is the bytes per plane line,
// the second how long the pieces are that the rest is handed over in: cut
// anywhere, the decoder must draw what it draws from the whole in one piece.
// Then the rest is decoded as a picture file, header included.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/picture.h"
#include "fuzz_support.h"
#include "machine/vga.h"

namespace {

std::vector<uint8_t> Planes() {
  const auto& video = machine::Video();
  std::vector<uint8_t> planes;
  for (const auto& plane : video.plane) planes.insert(planes.end(), plane.begin(), plane.end());
  return planes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::EnterScratch();
  const uint8_t perLine = data[0];
  const size_t piece = data[1] + 1u;
  const uint8_t* body = data + 2;
  const auto count = static_cast<uint32_t>(size - 2);

  machine::ResetVga();
  display::ResetPicture(perLine);
  display::DecodeChunk(body, count);
  const std::vector<uint8_t> whole = Planes();

  machine::ResetVga();
  display::ResetPicture(perLine);
  for (uint32_t at = 0; at < count; at += static_cast<uint32_t>(piece)) {
    display::DecodeChunk(body + at, static_cast<uint32_t>(std::min<size_t>(piece, count - at)));
  }
  if (Planes() != whole) fuzz::Fail("a picture cut into pieces decodes differently");

  fuzz::WriteFile("TORVEX.EXE", body, count);
  machine::ResetVga();
  fuzz::RunToStop([] { display::LoadPicture("TORVEX.EXE", 0); });
  return 0;
}
