// SPDX-License-Identifier: MIT
// The program's icon: a 3.5-inch disk, as the magazine came on, with a
// magazine page on its label, in the reader's 16 colours. One drawing serves
// every size of PNG and the scalable SVG.
#pragma once

#include <string>

namespace tools {

// PNG bytes of the icon, size x size pixels with a transparent background.
// Throws std::invalid_argument for a size outside 16..1024.
std::string AppIconPng(int size);

// The icon as an SVG document.
std::string AppIconSvg();

}  // namespace tools
