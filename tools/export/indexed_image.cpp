// SPDX-License-Identifier: MIT
#include "export/indexed_image.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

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

// One chunk: length, type, data and the CRC of type and data.
void AppendChunk(std::string& out, const char (&type)[5], const uint8_t* data, size_t size) {
  const auto appendWord = [&out](uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(word >> shift & 0xFF));
  };
  appendWord(static_cast<uint32_t>(size));
  out.append(type, 4);
  if (size > 0) out.append(reinterpret_cast<const char*>(data), size);
  appendWord(libdeflate_crc32(libdeflate_crc32(0, type, 4), data, size));
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Each export thread keeps one compressor a level: making one costs more
// than compressing a page.
libdeflate_compressor* Compressor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressors[13];
  auto& compressor = compressors[level];
  if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
  if (!compressor) throw std::bad_alloc();
  return compressor.get();
}

}  // namespace

RgbImage Thumbnail(const IndexedImage& image, int width) {
  const int height = std::max(1, (image.height * width + image.width / 2) / image.width);
  RgbImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  // Source pixel x covers [x, x + 1) and thumbnail pixel t covers
  // [t * w / width, (t + 1) * w / width): in units of 1 / width (and of
  // 1 / height down), the weights are whole numbers. The source rows under
  // a thumbnail row are summed first, column by column, then the columns.
  std::vector<uint64_t> columns(static_cast<size_t>(image.width) * 3);
  const uint64_t area = uint64_t{static_cast<uint32_t>(image.width)} * static_cast<uint32_t>(image.height);
  for (int ty = 0; ty < height; ++ty) {
    std::fill(columns.begin(), columns.end(), 0);
    const int64_t top = int64_t{ty} * image.height, bottom = int64_t{ty + 1} * image.height;
    for (int64_t sy = top / height; sy < image.height && sy * height < bottom; ++sy) {
      const auto rowWeight =
          static_cast<uint64_t>(std::min(bottom, (sy + 1) * height) - std::max(top, sy * height));
      const uint8_t* row = &image.pixels[static_cast<size_t>(sy) * image.width];
      for (int sx = 0; sx < image.width; ++sx) {
        const machine::Rgb& c = machine::kPalette[row[sx] & 15];
        columns[3 * sx] += rowWeight * c.r;
        columns[3 * sx + 1] += rowWeight * c.g;
        columns[3 * sx + 2] += rowWeight * c.b;
      }
    }
    uint8_t* to = &out.rgb[static_cast<size_t>(ty) * width * 3];
    for (int tx = 0; tx < width; ++tx) {
      const int64_t left = int64_t{tx} * image.width, right = int64_t{tx + 1} * image.width;
      uint64_t sum[3] = {};
      for (int64_t sx = left / width; sx < image.width && sx * width < right; ++sx) {
        const auto weight = static_cast<uint64_t>(std::min(right, (sx + 1) * width) - std::max(left, sx * width));
        for (int k = 0; k < 3; ++k) sum[k] += weight * columns[3 * sx + k];
      }
      for (int k = 0; k < 3; ++k) to[3 * tx + k] = static_cast<uint8_t>((sum[k] + area / 2) / area);
    }
  }
  return out;
}

namespace {

// A PNG of the given filtered rows: IHDR (8 bits a channel for RGB, 4 for a
// palette), the standard palette for palette pictures, the rows deflated.
std::string AssemblePng(int width, int height, bool palette, const std::vector<uint8_t>& raw, int level) {
  libdeflate_compressor* compressor = Compressor(level);
  std::vector<uint8_t> packed(libdeflate_zlib_compress_bound(compressor, raw.size()));
  packed.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), packed.data(), packed.size()));
  if (packed.empty()) throw std::runtime_error("cannot encode PNG");
  uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = palette ? 4 : 8;  // bits a sample
  header[9] = palette ? 3 : 2;  // palette or RGB colour
  std::string out("\x89PNG\r\n\x1A\n", 8);
  AppendChunk(out, "IHDR", header, sizeof header);
  if (palette) {
    uint8_t colours[16 * 3];
    for (int i = 0; i < 16; ++i) {
      colours[3 * i] = machine::kPalette[i].r;
      colours[3 * i + 1] = machine::kPalette[i].g;
      colours[3 * i + 2] = machine::kPalette[i].b;
    }
    AppendChunk(out, "PLTE", colours, sizeof colours);
  }
  AppendChunk(out, "IDAT", packed.data(), packed.size());
  AppendChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

std::string EncodeIndexedPng(const IndexedImage& image, PngCompression compression) {
  // Four bits a pixel, each row after its filter byte: no filter, the best
  // choice for palette pictures of flat colour.
  const size_t rowBytes = 1 + (static_cast<size_t>(image.width) + 1) / 2;
  std::vector<uint8_t> raw(rowBytes * image.height);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
    uint8_t* packed = &raw[y * rowBytes + 1];
    for (int x = 0; x + 1 < image.width; x += 2) packed[x / 2] = static_cast<uint8_t>(row[x] << 4 | (row[x + 1] & 0x0F));
    if (image.width % 2) packed[image.width / 2] = static_cast<uint8_t>(row[image.width - 1] << 4);
  }
  // libdeflate's level 6 makes a text screen no larger than other ANSI art
  // converters' pictures of it, at a fraction of zlib's time; level 1 is
  // quick for the larger pictures of flat colour.
  return AssemblePng(image.width, image.height, true, raw, compression == PngCompression::Small ? 6 : 1);
}

std::string EncodeThumbnailPng(const RgbImage& image) {
  // Each row as its difference from the row above ("up"): an averaged
  // picture's rows change slowly, and the filter costs next to nothing.
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> raw((1 + rowBytes) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.rgb[y * rowBytes];
    uint8_t* to = &raw[y * (1 + rowBytes)];
    if (y == 0) {
      std::copy_n(row, rowBytes, to + 1);  // filter 0: the first row as it is
      continue;
    }
    const uint8_t* above = row - rowBytes;
    to[0] = 2;
    for (size_t i = 0; i < rowBytes; ++i) to[1 + i] = static_cast<uint8_t>(row[i] - above[i]);
  }
  return AssemblePng(image.width, image.height, false, raw, 6);
}

}  // namespace tools
