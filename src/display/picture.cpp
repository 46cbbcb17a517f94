#include "display/picture.h"

#include <vector>

#include "platform/dos_file.h"
#include "platform/vga.h"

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

void Emit(uint8_t value, uint32_t times) {
  auto& video = platform::Video();
  for (uint32_t i = 0; i < times; ++i) {
    video.plane[kPlaneOfBit[planeBit]][writeOffset] = value;
    ++writeOffset;
    ++lineCount;
    if (static_cast<uint8_t>(lineCount) != bytesPerLine) continue;
    lineCount = 0;
    planeBit = static_cast<uint8_t>(planeBit * 2);
    if (planeBit > 8) {
      planeBit = 1;  // the next picture line starts where this one ended
    } else {
      writeOffset = static_cast<uint16_t>(writeOffset - bytesPerLine);  // same line, next plane
    }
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
  uint32_t i = 0;
  if (runPending && count > 0) {
    Emit(chunk[0], pendingRun);
    runPending = false;
    pendingRun = 0;
    i = 1;
  }
  while (i < count) {
    const uint8_t b = chunk[i++];
    if (b < 0xC0) {
      Emit(b, 1);
      continue;
    }
    // A marker of C0h is a run of nothing: it still takes its value byte.
    const uint8_t run = static_cast<uint8_t>(b - 0xC0);
    if (i == count) {
      runPending = true;
      pendingRun = run;
      return;
    }
    Emit(chunk[i++], run);
  }
}

void DecodePicture(const std::string& fileName, uint32_t offset) {
  constexpr std::string_view kPlace = "DecodePicture";
  platform::DosFile file;
  if (platform::OpenFile(fileName.substr(0, 79), file) != 0) return;
  platform::SeekOrStop(file, offset, kPlace);
  std::vector<uint8_t> buffer(kPictureChunkBytes);
  platform::ReadOrStop(file, buffer.data(), kPcxHeaderBytes, kPlace);
  ResetPicture(buffer[66]);
  const uint32_t size = platform::SizeOrStop(file, kPlace);
  uint32_t position = 0;
  uint32_t done = 0;
  do {
    if (const int error = platform::BlockRead(file, buffer.data(), kPictureChunkBytes, done); error != 0) {
      platform::RunError(error, kPlace);
    }
    DecodeChunk(buffer.data(), done);
    if (const int error = platform::FilePosition(file, position); error != 0) platform::RunError(error, kPlace);
  } while (done != 0 && position < size);
  platform::CloseOrStop(file, kPlace);
}

void LoadPicture(const std::string& fileName, uint32_t offset) {
  if (!platform::FileExists(fileName)) return;
  DecodePicture(fileName, offset);
}

}  // namespace display
