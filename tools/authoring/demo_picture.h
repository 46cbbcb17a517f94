// SPDX-License-Identifier: MIT
// The demo magazine's background picture, drawn in code: the main screen
// (page area, issue label, article list, button bar, a key guide) in rows
// 0..479 and the artwork of the issue, information and volume panels in the
// off-screen rows below, at the places the reader copies them from.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

constexpr int kPictureWidth = 720;
constexpr int kPictureHeight = 720;

// 720 x 720 colour indices, row by row.
std::vector<uint8_t> DrawDemoPicture();

}  // namespace tools
