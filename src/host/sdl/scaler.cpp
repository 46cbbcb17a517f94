// SPDX-License-Identifier: MIT
// The window's scaler: two taps along each axis, source rows scaled across
// once and kept, target rows blended from two of those.
#include "host/sdl/scaler.h"

#include <algorithm>
#include <cmath>

namespace host::sdl {

namespace {

constexpr int kWeightOne = 256;

// Blends two 0xFFRRGGBB words: weight (0 to 256) of b. Red and blue share a
// multiplication with room between them; equal words come out unchanged.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  if (weight == 0 || a == b) return a;
  const uint32_t keep = kWeightOne - weight;
  const uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
  const uint32_t g = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
  return 0xFF000000u | (rb & 0xFF00FF) | (g & 0x00FF00);
}

// The source position (in source pixels, centres at .5) where target pixel
// j's two taps meet, for a plain bilinear step from size to target.
double Bilinear(int j, int size, int target) { return (j + 0.5) * size / target - 0.5; }

}  // namespace

ScaleTaps MakeTaps(int source, int target, ScaleFilter filter) {
  ScaleTaps taps;
  taps.first.resize(target);
  taps.weight.resize(target);
  // Sharp: the whole-number enlargement to at least the target, in texels.
  const int factor = std::max(1, (target + source - 1) / source);
  for (int j = 0; j < target; ++j) {
    int first = 0;
    double weight = 0;
    if (filter == ScaleFilter::Nearest) {
      first = static_cast<int>((j + 0.5) * source / target);
    } else if (filter == ScaleFilter::Linear) {
      const double u = std::clamp(Bilinear(j, source, target), 0.0, source - 1.0);
      first = static_cast<int>(u);
      weight = u - first;
    } else {
      const int texels = source * factor;
      const double u = std::clamp(Bilinear(j, texels, target), 0.0, texels - 1.0);
      const int texel = static_cast<int>(u);
      first = texel / factor;
      // Only where the two texels belong to different source pixels is there a blend.
      if (texel + 1 < texels && (texel + 1) / factor != first) weight = u - texel;
    }
    taps.first[j] = std::min(first, source - 1);
    taps.weight[j] = static_cast<uint16_t>(std::lround(weight * kWeightOne));
  }
  return taps;
}

void Scaler::Configure(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, ScaleFilter filter) {
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  targetWidth_ = targetWidth;
  targetHeight_ = targetHeight;
  columns_ = MakeTaps(sourceWidth, targetWidth, filter);
  rows_ = MakeTaps(sourceHeight, targetHeight, filter);
  wide_.assign(static_cast<size_t>(sourceHeight) * targetWidth, 0);
  whole_ = true;
}

Scaler::Rows Scaler::Scale(const uint32_t* source, int first, int last, uint32_t* out) {
  if (whole_) {
    first = 0;
    last = sourceHeight_ - 1;
    whole_ = false;
  }
  first = std::max(first, 0);
  last = std::min(last, sourceHeight_ - 1);
  if (first > last || targetWidth_ <= 0 || targetHeight_ <= 0) return Rows{1, 0};
  for (int y = first; y <= last; ++y) {
    const uint32_t* line = source + static_cast<size_t>(y) * sourceWidth_;
    uint32_t* wide = wide_.data() + static_cast<size_t>(y) * targetWidth_;
    for (int x = 0; x < targetWidth_; ++x) {
      const int a = columns_.first[x];
      wide[x] = Blend(line[a], line[std::min(a + 1, sourceWidth_ - 1)], columns_.weight[x]);
    }
  }
  // The target rows made from any of the changed source rows: taps are in
  // order, so they form one run.
  Rows rows{targetHeight_, -1};
  for (int j = 0; j < targetHeight_; ++j) {
    const int a = rows_.first[j];
    const int b = std::min(a + 1, sourceHeight_ - 1);
    const bool touched = (a >= first && a <= last) || (rows_.weight[j] != 0 && b >= first && b <= last);
    if (!touched) continue;
    rows.first = std::min(rows.first, j);
    rows.last = j;
    const uint32_t* upper = wide_.data() + static_cast<size_t>(a) * targetWidth_;
    const uint32_t* lower = wide_.data() + static_cast<size_t>(b) * targetWidth_;
    uint32_t* target = out + static_cast<size_t>(j) * targetWidth_;
    const uint32_t weight = rows_.weight[j];
    if (weight == 0) {
      std::copy(upper, upper + targetWidth_, target);
    } else {
      for (int x = 0; x < targetWidth_; ++x) target[x] = Blend(upper[x], lower[x], weight);
    }
  }
  return rows;
}

}  // namespace host::sdl
