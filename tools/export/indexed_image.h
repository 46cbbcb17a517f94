// SPDX-License-Identifier: MIT
// Pictures of 16-colour indices, as the VGA holds them, written as palette
// PNGs (4 bits a pixel, the standard palette), with whole-number scaling and
// the stretch a 4:3 monitor gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/png_image.h"

namespace tools {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // one colour index 0..15 a pixel, row by row
};

// Each pixel becomes a factor x factor block.
IndexedImage ScaleImage(const IndexedImage& image, int factor);

// Rows repeated (nearest row, never blended, so the 16 colours stay) to make
// the picture numerator/denominator times as tall.
IndexedImage StretchRows(const IndexedImage& image, int numerator, int denominator);

// A smaller picture of width pixels (the height kept in proportion), each
// pixel the average colour of the area it covers, so that thin strokes stay
// visible; RGB, three bytes a pixel.
RgbImage Thumbnail(const IndexedImage& image, int width);

// How hard a PNG is compressed: Fast finds runs of one colour only; Small
// also finds repeats (the same glyphs again), for the pictures published
// most, at about twice the time.
enum class PngCompression { Fast, Small };

// A 4-bit palette PNG in the standard palette. Rows are not filtered: a
// filter's differences of colour indices only hide the repeats.
std::string EncodeIndexedPng(const IndexedImage& image, PngCompression compression = PngCompression::Fast);
// An RGB PNG of a thumbnail.
std::string EncodeThumbnailPng(const RgbImage& image);

}  // namespace tools
