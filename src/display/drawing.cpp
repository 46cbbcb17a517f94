// SPDX-License-Identifier: MIT
#include "display/drawing.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "machine/waits.h"
#include "machine/vga.h"

namespace display {

namespace {

uint8_t savedVideoMode = machine::kTextMode;
// Graphics Controller register 5 as SetDrawMode last set it.
uint8_t drawMode = 0;

// Offsets wrap at 64 KiB as the segment did, so no argument reaches
// outside a plane.
uint16_t Offset(uint32_t x, uint32_t y) {
  // For example, (719, 479) gives 479 * 90 + 89 = 43199, and y = 729 gives 65610, which wraps to
  // 74.
  return static_cast<uint16_t>(y * machine::kRowBytes + x / 8);
}

// The masks of a run x1..x2 (x1 <= x2): its first byte, its byte count less
// one, and the masks of its first and last bytes (one byte: both in one).
struct Run {
  uint16_t first;
  // Counts the bytes after first, so 0 means the run lies in one byte.
  uint32_t n;
  uint8_t leftMask;
  uint8_t rightMask;
};

Run MakeRun(uint16_t x1, uint16_t x2, uint16_t y) {
  // For example, x1 = 10 and x2 = 20 give byte 1 of the row, n = 1 and masks 0x3F and 0xF8. x1 = 3
  // and x2 = 5 give n = 0 and the single mask 0x1F & 0xFC = 0x1C, which covers pixels 3 to 5.
  Run run{Offset(x1, y), static_cast<uint32_t>(x2 / 8 - x1 / 8),
          static_cast<uint8_t>(0xFF >> (x1 % 8)), static_cast<uint8_t>(0xFF << (7 - x2 % 8))};
  if (run.n == 0) run.leftMask &= run.rightMask;
  return run;
}

uint8_t MaskAt(const Run& run, uint32_t i) {
  if (i == 0) return run.leftMask;
  return i == run.n ? run.rightMask : 0xFF;
}

}  // namespace

void SetGraphicsMode() {
  savedVideoMode = machine::GetVideoMode();
  machine::SetVideoMode(machine::kGraphicsMode);
  drawMode = 0;
}

void RestoreVideoMode() { machine::SetVideoMode(savedVideoMode); }

uint8_t SavedVideoMode() { return savedVideoMode; }

void ScreenOff() { machine::SetScreenEnabled(false); }

void ScreenOn() { machine::SetScreenEnabled(true); }

void WaitRetrace() { machine::WaitRetrace(); }

void SetDrawMode(uint8_t readMode, uint8_t writeMode) {
  // SetDrawMode(0, 1) stores 1, the value CopyVideo asserts; only the low bits of each argument
  // count.
  drawMode = static_cast<uint8_t>((readMode & 1) * 8 + (writeMode & 3));
}

void PutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  // y is not checked; Offset wraps it within the plane.
  if (x >= machine::kScreenWidth) return;
  auto& video = machine::Video();
  const uint16_t offset = Offset(x, y);
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  for (int p = 0; p < 4; ++p) {
    uint8_t& byte = video.plane[p][offset];
    // Each plane takes one bit of colour: 5 sets the bit in planes 0 and 2 and clears it in planes
    // 1 and 3, and bits above 3 are ignored.
    byte = (colour >> p) & 1 ? byte | bit : byte & ~bit;
  }
}

uint8_t GetPixel(uint16_t x, uint16_t y) {
  if (x >= machine::kScreenWidth) return 0;
  const auto& video = machine::Video();
  const uint16_t offset = Offset(x, y);
  const int shift = 7 - x % 8;
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((video.plane[p][offset] >> shift) & 1) << p;
  return colour;
}

void DrawHLine(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  const Run run = MakeRun(x1, x2, y);
  auto& video = machine::Video();
  for (int p = 0; p < 4; ++p) {
    auto& plane = video.plane[p];
    const uint8_t fill = (colour >> p) & 1 ? 0xFF : 0x00;
    plane[run.first] = (plane[run.first] & ~run.leftMask) | (fill & run.leftMask);
    if (run.n == 0) continue;
    // Whole middle bytes are plain stores; one memset unless the run wraps.
    if (run.first + run.n <= machine::kPlaneBytes) {
      // The memset covers the n - 1 middle bytes, none when n is 1. Past the plane's end, the loop
      // below wraps each index to 16 bits instead.
      std::memset(&plane[run.first + 1u], fill, run.n - 1);
    } else {
      for (uint32_t i = 1; i < run.n; ++i) plane[static_cast<uint16_t>(run.first + i)] = fill;
    }
    const uint16_t last = static_cast<uint16_t>(run.first + run.n);
    plane[last] = (plane[last] & ~run.rightMask) | (fill & run.rightMask);
  }
}

void FillBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  // y is 32-bit so that y2 = 65535 ends the loop; a 16-bit counter would wrap and never exceed it.
  for (uint32_t y = y1; y <= y2; ++y) DrawHLine(x1, x2, static_cast<uint16_t>(y), colour);
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // Plotting through PutPixel drops x outside 0..719, negative x included.
  const auto plot = [colour](int x, int y) {
    PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
  };
  int ax = x1, ay = y1, bx = x2, by = y2;
  // Steep lines step along y. For (0, 0) to (2, 4): d = 4, m = 2 and err starts at 0, giving the
  // pixels (0, 0), (1, 1), (1, 2), (2, 3) and (2, 4) as err moves between 0 and -4.
  if (std::abs(bx - ax) < std::abs(by - ay)) {
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const int sx = bx > ax ? 1 : -1;
    const int d = by - ay;
    const int m = std::abs(bx - ax);
    int err = 2 * m - d;
    int x = ax;
    plot(x, ay);
    for (int y = ay + 1; y <= by; ++y) {
      if (err >= 0) {
        x += sx;
        err += 2 * (m - d);
      } else {
        err += 2 * m;
      }
      plot(x, y);
    }
  } else {
    // This branch also takes exact diagonals, horizontal lines and single points, since the steep
    // test is strict.
    if (ax > bx) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const int sy = by > ay ? 1 : -1;
    const int d = bx - ax;
    const int m = std::abs(by - ay);
    int err = 2 * m - d;
    int y = ay;
    plot(ax, y);
    for (int x = ax + 1; x <= bx; ++x) {
      if (err >= 0) {
        y += sy;
        err += 2 * (m - d);
      } else {
        err += 2 * m;
      }
      plot(x, y);
    }
  }
}

void MarkRow(uint16_t kind, uint16_t row) {
  if (row == 0 || (kind != 1 && kind != 2)) return;
  constexpr uint8_t kMarked = 1, kPlain = 15;
  // The row mark spans rows top to top + 18, 19 in all: row 1 covers 253 to 271, starting where
  // DrawHeadline's glyphs for list row 1 do.
  const uint32_t top = row * 22u + 231u;
  for (uint32_t y = top; y <= top + 18; ++y) {
    const auto yy = static_cast<uint16_t>(y);
    if (kind == 1) {
      MaskedHLine(263, 663, yy, kMarked, kPlain);
    } else {
      MaskedHLine(263, 663, yy, kPlain, kMarked);
    }
  }
}

void MaskedHLine(uint16_t x1, uint16_t x2, uint16_t y, uint8_t match, uint8_t newColour) {
  if (x1 > x2) std::swap(x1, x2);
  const Run run = MakeRun(x1, x2, y);
  auto& video = machine::Video();
  for (uint32_t i = 0; i <= run.n; ++i) {
    const uint16_t offset = static_cast<uint16_t>(run.first + i);
    // The colour-compare read: a bit for every pixel whose colour is match.
    uint8_t same = MaskAt(run, i);
    for (int p = 0; p < 4; ++p) {
      const uint8_t want = (match >> p) & 1 ? 0xFF : 0x00;
      // The XNOR leaves a bit set only where this plane agrees with match, so after all four
      // planes only exact colour matches remain.
      same &= static_cast<uint8_t>(~(video.plane[p][offset] ^ want));
    }
    for (int p = 0; p < 4; ++p) {
      uint8_t& byte = video.plane[p][offset];
      // Only matched pixels change; the rest keep their colour.
      byte = (newColour >> p) & 1 ? byte | same : byte & ~same;
    }
  }
}

void CopyVideo(uint16_t source, uint16_t destination, uint16_t count) {
  // Callers open a batch of copies with SetDrawMode(0, 1).
  assert(drawMode == 1);
  auto& video = machine::Video();
  // The sums are computed in int, so a range running past 65536 is detected rather than truncated.
  const bool wraps = source + count > machine::kPlaneBytes ||
                     destination + count > machine::kPlaneBytes;
  for (auto& plane : video.plane) {
    if (!wraps) {
      // memmove copies overlapping ranges exactly, as the direction rule does.
      std::memmove(&plane[destination], &plane[source], count);
    } else if (source < destination) {
      // Copying backwards when the destination is higher reads each overlapping byte before it is
      // overwritten; the forward loop covers the other direction.
      for (uint32_t i = count; i-- > 0;) {
        plane[static_cast<uint16_t>(destination + i)] = plane[static_cast<uint16_t>(source + i)];
      }
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        plane[static_cast<uint16_t>(destination + i)] = plane[static_cast<uint16_t>(source + i)];
      }
    }
  }
}

void ResetDrawing() {
  savedVideoMode = machine::kTextMode;
  drawMode = 0;
}

}  // namespace display
