// SPDX-License-Identifier: MIT
#include "export/indexed_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>

#include "machine/vga.h"

namespace tools {

IndexedImage ScaleImage(const IndexedImage& image, int factor) {
  if (factor == 1) return image;
  IndexedImage out{image.width * factor, image.height * factor, {}};
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* from = &image.pixels[static_cast<size_t>(y / factor) * image.width];
    uint8_t* to = &out.pixels[static_cast<size_t>(y) * out.width];
    for (int x = 0; x < out.width; ++x) to[x] = from[x / factor];
  }
  return out;
}

IndexedImage StretchRows(const IndexedImage& image, int numerator, int denominator) {
  IndexedImage out{image.width, image.height * numerator / denominator, {}};
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    // The source row under the middle of the output row.
    const int from = static_cast<int>((2LL * y + 1) * denominator / (2LL * numerator));
    std::copy_n(&image.pixels[static_cast<size_t>(from) * image.width], image.width,
                &out.pixels[static_cast<size_t>(y) * out.width]);
  }
  return out;
}

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// Writes the PNG into out; false when libpng reports an error.
bool WritePng(const IndexedImage& image, PngCompression compression, std::string& out, std::vector<uint8_t>& packed) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {machine::kPalette[i].r, machine::kPalette[i].g, machine::kPalette[i].b};
  png_set_PLTE(png, info, palette, 16);
  // zlib's level 6 equals the bytes of other ANSI art converters' pictures
  // of a text screen; 1 with runs only is quick for flat colour.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  const bool small = compression == PngCompression::Small;
  png_set_compression_level(png, small ? 6 : Z_BEST_SPEED);
  png_set_compression_strategy(png, small ? Z_DEFAULT_STRATEGY : Z_RLE);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
    const int pairs = image.width / 2;
    for (int i = 0; i < pairs; ++i) packed[i] = static_cast<uint8_t>(row[2 * i] << 4 | (row[2 * i + 1] & 0x0F));
    if (image.width % 2) packed[pairs] = static_cast<uint8_t>(row[image.width - 1] << 4);
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

RgbImage Thumbnail(const IndexedImage& image, int width) {
  const int height = std::max(1, (image.height * width + image.width / 2) / image.width);
  RgbImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  // Source pixel x covers [x, x + 1) and thumbnail pixel t covers
  // [t * w / width, (t + 1) * w / width): in units of 1 / width (and of
  // 1 / height down), the weights are whole numbers.
  std::vector<uint64_t> sums(static_cast<size_t>(width) * 3);
  for (int ty = 0; ty < height; ++ty) {
    std::fill(sums.begin(), sums.end(), 0);
    const int64_t top = int64_t{ty} * image.height, bottom = int64_t{ty + 1} * image.height;
    for (int64_t sy = top / height; sy < image.height && sy * height < bottom; ++sy) {
      const auto rowWeight =
          static_cast<uint32_t>(std::min(bottom, (sy + 1) * height) - std::max(top, sy * height));
      const uint8_t* row = &image.pixels[static_cast<size_t>(sy) * image.width];
      for (int tx = 0; tx < width; ++tx) {
        const int64_t left = int64_t{tx} * image.width, right = int64_t{tx + 1} * image.width;
        for (int64_t sx = left / width; sx < image.width && sx * width < right; ++sx) {
          const uint64_t weight = uint64_t{rowWeight} * static_cast<uint32_t>(std::min(right, (sx + 1) * width) - std::max(left, sx * width));
          const machine::Rgb& c = machine::kPalette[row[sx] & 15];
          sums[tx * 3] += weight * c.r;
          sums[tx * 3 + 1] += weight * c.g;
          sums[tx * 3 + 2] += weight * c.b;
        }
      }
    }
    const uint64_t area = uint64_t{static_cast<uint32_t>(image.width)} * static_cast<uint32_t>(image.height);
    uint8_t* to = &out.rgb[static_cast<size_t>(ty) * width * 3];
    for (int i = 0; i < width * 3; ++i) to[i] = static_cast<uint8_t>((sums[i] + area / 2) / area);
  }
  return out;
}

std::string EncodeIndexedPng(const IndexedImage& image, PngCompression compression) {
  std::string out;
  std::vector<uint8_t> packed((static_cast<size_t>(image.width) + 1) / 2);
  if (!WritePng(image, compression, out, packed)) throw std::runtime_error("cannot encode PNG");
  return out;
}

}  // namespace tools
