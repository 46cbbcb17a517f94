// SPDX-License-Identifier: MIT
// Makes the README's picture of the window's three filters: a detail of a
// snapshot as the default 4:3 window (960x720) shows it with each filter,
// side by side, every window pixel drawn 3x3 so that the edges can be seen.
// Usage: filters SNAPSHOT.png OUT.png
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/sdl/scaler.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&in, argv[1])) return 1;
  in.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  std::vector<uint32_t> screen(static_cast<size_t>(in.width) * in.height);
  if (!png_image_finish_read(&in, nullptr, screen.data(), 0, nullptr)) return 1;
  constexpr int kWidth = 960, kHeight = 720, kZoom = 3, kGap = 6;
  // A detail of the window: a few words of article text.
  constexpr int kLeft = 92, kTop = 84, kCutWidth = 120, kCutHeight = 60;
  const host::ScaleFilter filters[] = {host::ScaleFilter::Sharp, host::ScaleFilter::Nearest,
                                       host::ScaleFilter::Linear};
  const int outWidth = 3 * kCutWidth * kZoom + 2 * kGap, outHeight = kCutHeight * kZoom;
  std::vector<uint32_t> out(static_cast<size_t>(outWidth) * outHeight, 0xFFFFFFFF);
  for (int f = 0; f < 3; ++f) {
    host::sdl::Scaler scaler;
    scaler.Configure(static_cast<int>(in.width), static_cast<int>(in.height), kWidth, kHeight, filters[f]);
    std::vector<uint32_t> window(static_cast<size_t>(kWidth) * kHeight);
    scaler.Scale(screen.data(), 0, static_cast<int>(in.height) - 1, window.data());
    for (int y = 0; y < outHeight; ++y) {
      for (int x = 0; x < kCutWidth * kZoom; ++x) {
        out[static_cast<size_t>(y) * outWidth + f * (kCutWidth * kZoom + kGap) + x] =
            window[static_cast<size_t>(kTop + y / kZoom) * kWidth + kLeft + x / kZoom];
      }
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = outWidth;
  image.height = outHeight;
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, argv[2], 0, out.data(), 0, nullptr) ? 0 : 1;
}
