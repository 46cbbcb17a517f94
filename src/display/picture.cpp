// SPDX-License-Identifier: MIT
#include "display/picture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/dos_file.h"
#include "machine/vga.h"

namespace display {

namespace {

// Decoder state, carried from one chunk to the next.
uint8_t planeBit = 1;      // 1, 2, 4 or 8: the plane being written
uint16_t lineCount = 0;    // bytes written into the current plane line
uint16_t writeOffset = 0;  // next offset in the plane; wraps inside the 64 KiB plane
bool runPending = false;   // a run marker ended the last chunk
uint8_t pendingRun = 0;    // its count; the value is the next chunk's first byte
uint8_t bytesPerLine = 90;

constexpr uint8_t kPlaneOfBit[9] = {0, 0, 1, 0, 2, 0, 0, 0, 3};

void NextPlane() {
  lineCount = 0;
  planeBit = static_cast<uint8_t>(planeBit * 2);
  if (planeBit > 8) {
    planeBit = 1;  // the next picture line starts where this one ended
  } else {
    writeOffset = static_cast<uint16_t>(writeOffset - bytesPerLine);  // same line, next plane
  }
}

// Stores value times, one plane line piece at a time. A plane line ends when
// the low byte of lineCount reaches bytesPerLine (0 meaning after 256).
void Emit(machine::VideoMemory& video, uint8_t value, uint32_t times) {
  while (times > 0) {
    uint32_t left = static_cast<uint8_t>(bytesPerLine - lineCount);
    if (left == 0) left = 256;
    const uint32_t n = std::min(times, left);
    auto& plane = video.plane[kPlaneOfBit[planeBit]];
    if (writeOffset + n <= machine::kPlaneBytes) {
      std::memset(&plane[writeOffset], value, n);
    } else {
      for (uint32_t i = 0; i < n; ++i) plane[static_cast<uint16_t>(writeOffset + i)] = value;
    }
    writeOffset = static_cast<uint16_t>(writeOffset + n);
    lineCount = static_cast<uint16_t>(lineCount + n);
    times -= n;
    if (static_cast<uint8_t>(lineCount) == bytesPerLine) NextPlane();
  }
}

}  // namespace

void ResetPicture(uint8_t perLine) {
  planeBit = 1;
  lineCount = 0;
  writeOffset = 0;
  runPending = false;
  pendingRun = 0;
  bytesPerLine = perLine;
}

void DecodeChunk(const uint8_t* chunk, uint32_t count) {
  auto& video = machine::Video();
  uint32_t i = 0;
  if (runPending && count > 0) {
    Emit(video, chunk[0], pendingRun);
    runPending = false;
    pendingRun = 0;
    i = 1;
  }
  while (i < count) {
    const uint8_t b = chunk[i++];
    if (b < 0xC0) {
      // Most bytes of a detailed picture stand for themselves: store them
      // straight away unless they end a plane line.
      if (static_cast<uint8_t>(lineCount + 1) != bytesPerLine) {
        video.plane[kPlaneOfBit[planeBit]][writeOffset++] = b;
        ++lineCount;
      } else {
        Emit(video, b, 1);
      }
      continue;
    }
    // A marker of C0h is a run of nothing: it still takes its value byte.
    const uint8_t run = static_cast<uint8_t>(b - 0xC0);
    if (i == count) {
      runPending = true;
      pendingRun = run;
      return;
    }
    Emit(video, chunk[i++], run);
  }
}

void DecodePicture(const std::string& fileName, uint32_t offset) {
  constexpr std::string_view kPlace = "DecodePicture";
  machine::DosFile file;
  if (machine::OpenFile(fileName.substr(0, 79), file) != 0) return;
  machine::SeekOrStop(file, offset, kPlace);
  std::vector<uint8_t> buffer(kPictureChunkBytes);
  machine::ReadOrStop(file, buffer.data(), kPcxHeaderBytes, kPlace);
  ResetPicture(buffer[66]);
  const uint64_t size = machine::SizeOrStop(file, kPlace);
  uint64_t position = 0;
  uint32_t done = 0;
  do {
    if (const int error = machine::BlockRead(file, buffer.data(), kPictureChunkBytes, done); error != 0) {
      machine::RunErrorFor(error, kPlace, file.name, std::strerror(errno));
    }
    DecodeChunk(buffer.data(), done);
    if (const int error = machine::FilePosition(file, position); error != 0) {
      machine::RunErrorFor(error, kPlace, file.name, std::strerror(errno));
    }
  } while (done != 0 && position < size);
  machine::CloseOrStop(file, kPlace);
}

void LoadPicture(const std::string& fileName, uint32_t offset) {
  if (!machine::FileExists(fileName)) return;
  DecodePicture(fileName, offset);
}

}  // namespace display
