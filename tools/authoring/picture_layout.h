// SPDX-License-Identifier: MIT
// The places in the background picture that the reader relies on: the page
// window, the issue label, the article list, the buttons it redraws when they
// are pressed, and the panels' artwork in the rows below the screen. The
// picture tool checks a picture against them and draws them as a template.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct PictureRect {
  int x1, y1, x2, y2;  // inclusive, picture pixels
};

struct PictureRegion {
  const char* name;
  PictureRect rect;
  const char* use;  // what the reader does there, for the template and the warnings
};

// The main screen's regions and the panels' artwork, in picture coordinates.
const std::vector<PictureRegion>& PictureRegions();

struct PictureButton {
  const char* name;
  PictureRect rect;  // where the picture holds it (artwork coordinates for a panel's)
};
// Every button whose raised edge the reader redraws after a press.
const std::vector<PictureButton>& PictureButtons();

// Where the picture differs from the layout the reader needs, one sentence
// each naming the region; empty when it fits. pixels: 720x720 colour indices.
std::vector<std::string> PictureLayoutProblems(const std::vector<uint8_t>& pixels);

// The layout alone, regions outlined and labelled with their coordinates,
// for a maker to paint over.
std::vector<uint8_t> DrawPictureTemplate();

}  // namespace tools
