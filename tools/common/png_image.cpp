// SPDX-License-Identifier: MIT
#include "common/png_image.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

#include "machine/vga.h"

namespace tools {

RgbImage ReadPng(const std::filesystem::path& path, int width, int height) {
  png_image image;
  // The simplified libpng API needs the structure zeroed, with only its version set, before the
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    // The message is copied before png_image_free, which releases the structure that holds it.
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read PNG " + path.string() + ": " + reason);
  }
  if (image.width != static_cast<png_uint_32>(width) || image.height != static_cast<png_uint_32>(height)) {
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    png_image_free(&image);
    throw std::invalid_argument(path.string() + " is " + size + " pixels; the picture must be " +
                                std::to_string(width) + "x" + std::to_string(height));
  }
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE follows the format set just above, three bytes a pixel: 640x200 needs 384000
  // bytes.
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  // A row stride of 0 means rows packed at width times three bytes; black is the background that
  // alpha is blended with.
  if (!png_image_finish_read(&image, &black, out.rgb.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read PNG " + path.string() + ": " + reason);
  }
  return out;
}

namespace {

std::string EncodePixels(int width, int height, png_uint_32 format, const uint8_t* pixels) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = static_cast<png_uint_32>(width);
  info.height = static_cast<png_uint_32>(height);
  info.format = format;
  png_alloc_size_t size = 0;
  // The first call, given no buffer, only stores the size needed in size; the second writes into
  // the string, and resize trims it to the size actually written.
  if (!png_image_write_to_memory(&info, nullptr, &size, 0, pixels, 0, nullptr)) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + info.message);
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&info, out.data(), &size, 0, pixels, 0, nullptr)) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + info.message);
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string EncodePng(const RgbImage& image) {
  // image.rgb must hold width times height times three bytes; this is not checked here.
  return EncodePixels(image.width, image.height, PNG_FORMAT_RGB, image.rgb.data());
}

std::string EncodePngRgba(int width, int height, const std::vector<uint8_t>& rgba) {
  return EncodePixels(width, height, PNG_FORMAT_RGBA, rgba.data());
}

RgbImage IndexedToRgb(const std::vector<uint8_t>& indices, int width, int height) {
  // The width and height are kept as given; rgb gets three bytes for each index, however many
  // there are.
  RgbImage out{width, height, {}};
  out.rgb.reserve(indices.size() * 3);
  for (uint8_t i : indices) {
    // Masking with 15 maps any byte into the 16-colour palette: 0x1F is shown as colour 15.
    const machine::Rgb& c = machine::kPalette[i & 15];
    out.rgb.insert(out.rgb.end(), {c.r, c.g, c.b});
  }
  return out;
}

}  // namespace tools
