// SPDX-License-Identifier: MIT
#include "authoring/picture_layout.h"

#include <algorithm>

#include "authoring/demo_picture.h"

namespace tools {

namespace {

// Palette indices of the two colours that make a button look raised: 15 for the white top and left
// edges, 8 for the dark grey bottom and right edges.
constexpr uint8_t kWhite = 15, kDarkGrey = 8;

// Pixels are stored row by row, so the index is y * kPictureWidth + x, computed in size_t. The
// callers must keep x and y inside the picture.
uint8_t At(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y) * kPictureWidth + x]; }

// A rectangle counts as plain when every pixel equals its top-left pixel, so a one-pixel rectangle
// is always plain. The scan stops at the first pixel that differs.
bool Plain(const std::vector<uint8_t>& pixels, const PictureRect& r) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x)
      if (At(pixels, x, y) != At(pixels, r.x1, r.y1)) return false;
  return true;
}

// The share of a button's edge pixels that have the raised look: top and
// left white, bottom and right dark grey (the reader's own drawing).
double RaisedShare(const std::vector<uint8_t>& pixels, const PictureRect& r) {
  // right counts edge pixels of the expected colour and all counts every edge pixel visited. For a
  // 22x22 button each edge has 20 pixels, so all ends at 80.
  int right = 0, all = 0;
  // Walks an inclusive span and adds the bool comparison, as 0 or 1, to right for each pixel.
  auto edge = [&](int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x, ++all) right += At(pixels, x, y) == colour;
  };
  // Each edge leaves out both corner pixels, because its range runs from x1 + 1 to x2 - 1 (or y1 +
  // 1 to y2 - 1).
  edge(r.x1 + 1, r.y1, r.x2 - 1, r.y1, kWhite);
  edge(r.x1, r.y1 + 1, r.x1, r.y2 - 1, kWhite);
  edge(r.x1 + 1, r.y2, r.x2 - 1, r.y2, kDarkGrey);
  edge(r.x2, r.y1 + 1, r.x2, r.y2 - 1, kDarkGrey);
  return static_cast<double>(right) / all;
}

// Renders a rectangle for messages, e.g. "x 40..679, y 40..239" for the page window.
std::string Coordinates(const PictureRect& r) {
  return "x " + std::to_string(r.x1) + ".." + std::to_string(r.x2) + ", y " + std::to_string(r.y1) + ".." +
         std::to_string(r.y2);
}

// A panel's buttons as they lie in its artwork: screen place plus the
// artwork's offset.
PictureRect InArtwork(PictureRect screen, int dx, int dy) {
  // Example: the issue panel's "music up" button at {427, 224, 448, 245} with offset (-240, 318)
  // becomes {187, 542, 208, 563}.
  return {screen.x1 + dx, screen.y1 + dy, screen.x2 + dx, screen.y2 + dy};
}

}  // namespace

// Built once on first call. Each artwork rectangle and the place named in its use text have the
// same size, and their difference gives the offsets that PictureButtons passes to InArtwork, e.g.
// 0 - 240 = -240 and 480 - 162 = 318 for the issue panel.
const std::vector<PictureRegion>& PictureRegions() {
  static const std::vector<PictureRegion> regions{
      {"page window", {40, 40, 679, 239}, "the pages cover it"},
      {"issue label", {530, 10, 610, 32}, "the issue's number is drawn on it"},
      {"article list", {264, 253, 663, 446}, "plain white: the titles and the cursor band are drawn on it"},
      {"issue panel artwork", {0, 480, 247, 693}, "shown at x 240..487, y 162..375"},
      {"information panel artwork", {248, 480, 423, 607}, "shown at x 280..455, y 182..309"},
      {"volume panel artwork", {248, 608, 319, 701}, "shown at x 320..391, y 190..283"},
  };
  return regions;
}

const std::vector<PictureButton>& PictureButtons() {
  // An immediately invoked lambda fills the list once, in this order: 9 main buttons, 6 issue
  // panel buttons, 1 information panel button and 3 volume panel buttons.
  static const std::vector<PictureButton> buttons = [] {
    std::vector<PictureButton> list;
    const char* main[] = {"previous page", "next page",   "cursor up",   "cursor down", "read",
                          "issue panel",   "volume panel", "information", "leave"};
    const int mainX[] = {371, 403, 442, 474, 506, 538, 578, 610, 642};
    // The count 9 must match the lengths of main and mainX. Every main button is 22x22 pixels,
    // spanning x to x + 21 and y 454 to 475.
    for (int i = 0; i < 9; ++i) list.push_back({main[i], {mainX[i], 454, mainX[i] + 21, 475}});
    const std::pair<const char*, PictureRect> issue[] = {
        {"issue panel: music up", {427, 224, 448, 245}}, {"issue panel: music down", {453, 224, 474, 245}},
        {"issue panel: issue up", {427, 275, 448, 296}}, {"issue panel: issue down", {453, 275, 474, 296}},
        {"issue panel: OK", {428, 306, 473, 327}},       {"issue panel: cancel", {428, 337, 473, 358}}};
    for (const auto& [name, rect] : issue) list.push_back({name, InArtwork(rect, -240, 318)});
    list.push_back({"information panel: close", InArtwork({402, 194, 447, 215}, -32, 298)});
    const std::pair<const char*, PictureRect> volume[] = {{"volume panel: close", {335, 217, 380, 238}},
                                                          {"volume panel: louder", {334, 246, 355, 267}},
                                                          {"volume panel: softer", {360, 246, 381, 267}}};
    for (const auto& [name, rect] : volume) list.push_back({name, InArtwork(rect, -72, 418)});
    return list;
  }();
  return buttons;
}

std::vector<std::string> PictureLayoutProblems(const std::vector<uint8_t>& pixels) {
  std::vector<std::string> problems;
  for (const PictureRegion& region : PictureRegions()) {
    const std::string name = std::string(region.name) + " (" + Coordinates(region.rect) + ")";
    const std::string_view which = region.name;
    // The check is chosen by the region's name, so renaming an entry in PictureRegions changes
    // which rule applies to it. The article list must be one plain white colour, artwork must not
    // be plain, and every other region must be plain.
    if (which == "article list") {
      if (!Plain(pixels, region.rect) || At(pixels, region.rect.x1, region.rect.y1) != kWhite) {
        problems.push_back(name + " is not plain white; " + region.use);
      }
    } else if (which.ends_with("artwork")) {
      if (Plain(pixels, region.rect)) {
        problems.push_back(name + " is empty; the panel, " + region.use + ", would open as a plain block");
      }
    } else if (!Plain(pixels, region.rect)) {
      problems.push_back(name + " is not one plain colour; " + region.use);
    }
  }
  for (const PictureButton& button : PictureButtons()) {
    // With 80 edge pixels, up to 8 may have the wrong colour, because 72 / 80 = 0.9 still passes.
    if (RaisedShare(pixels, button.rect) < 0.9) {
      problems.push_back("button \"" + std::string(button.name) + "\" (" + Coordinates(button.rect) +
                         ") lacks the raised edge (white top and left, dark grey bottom and right) that the "
                         "reader draws again after a press");
    }
  }
  // Region problems come first, in table order, followed by the button problems. An empty result
  // means the picture fits the layout.
  return problems;
}

}  // namespace tools
