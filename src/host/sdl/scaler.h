// SPDX-License-Identifier: MIT
// Bringing the screen's picture to the window's size, on the CPU, so that a
// change of a few rows costs a few rows of the window. Sharp (the default):
// as if enlarged by whole numbers with nearest-neighbour to at least the
// target's size, then brought down to it with bilinear filtering, so that an
// edge blends over at most one pixel and whole-number sizes come out exact.
// Nearest and linear are the plain one-step filters. Every filter is, along
// each axis, two neighbouring source pixels and the second one's weight.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host::sdl {

// One axis: for each target pixel, its first source pixel and the weight
// (0 to 256) of the next one.
struct ScaleTaps {
  std::vector<int> first;
  std::vector<uint16_t> weight;
};
ScaleTaps MakeTaps(int source, int target, ScaleFilter filter);

// A picture of sourceWidth x sourceHeight words (0xFFRRGGBB) scaled to
// targetWidth x targetHeight, keeping what it needs to redo only the rows a
// change touches.
class Scaler {
 public:
  // Starts afresh for these sizes; the next Scale does the whole picture.
  void Configure(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, ScaleFilter filter);
  // Scales what source rows first..last change (all of them after Configure)
  // into out (targetWidth words a row); returns the target rows rewritten as
  // first and last, or first > last when none.
  struct Rows {
    int first, last;
  };
  Rows Scale(const uint32_t* source, int first, int last, uint32_t* out);

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
  bool whole_ = true;
  ScaleTaps columns_, rows_;
  std::vector<uint32_t> wide_;  // each source row scaled across: sourceHeight x targetWidth
};

}  // namespace host::sdl
