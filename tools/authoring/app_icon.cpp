// SPDX-License-Identifier: MIT
#include "authoring/app_icon.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "common/png_image.h"
#include "machine/vga.h"

namespace tools {

namespace {

// On a 32 x 32 grid, drawn in order over a transparent background. The main
// edges lie on even units so that the 16-pixel icon stays symmetric.
struct Shape {
  int left, top, right, bottom;  // right and bottom exclusive
  uint8_t colour;
};
constexpr Shape kShapes[] = {
    {2, 2, 30, 30, 0},     // the disk's edge
    {4, 4, 28, 28, 1},     // its blue case
    {10, 2, 22, 12, 7},    // the metal shutter
    {16, 4, 20, 10, 8},    // the window in the shutter
    {24, 4, 26, 6, 0},     // the write-protect hole
    {6, 14, 26, 28, 15},   // the label: a magazine page
    {8, 16, 24, 18, 4},    // its headline
    {8, 20, 22, 22, 1},    // lines of text
    {8, 24, 18, 26, 1},
    {20, 24, 24, 26, 14},  // a picture beside the text
};
constexpr int kGrid = 32;

}  // namespace

std::string AppIconPng(int size) {
  if (size < 16 || size > 1024) {
    throw std::invalid_argument("the icon size must be 16 to 1024 pixels, not " + std::to_string(size));
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Each pixel takes the colour of the grid point at its centre.
      const double u = (x + 0.5) * kGrid / size;
      const double v = (y + 0.5) * kGrid / size;
      uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      for (const Shape& s : kShapes) {
        if (u < s.left || u >= s.right || v < s.top || v >= s.bottom) continue;
        const machine::Rgb& c = machine::kPalette[s.colour];
        pixel[0] = c.r;
        pixel[1] = c.g;
        pixel[2] = c.b;
        pixel[3] = 255;
      }
    }
  }
  return EncodePngRgba(size, size, rgba);
}

std::string AppIconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 32 32\" "
      "shape-rendering=\"crispEdges\">\n";
  for (const Shape& s : kShapes) {
    const machine::Rgb& c = machine::kPalette[s.colour];
    char rect[128];
    std::snprintf(rect, sizeof rect, "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%02x%02x%02x\"/>\n",
                  s.left, s.top, s.right - s.left, s.bottom - s.top, c.r, c.g, c.b);
    svg += rect;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tools
