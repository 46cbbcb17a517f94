// SPDX-License-Identifier: MIT
// The sources of a starter magazine, after the demo's first issue: what
// torvex-tool new writes, besides the picture and its layout.
#pragma once

#include <string>
#include <vector>

namespace tools {

struct StarterFile {
  const char* path;  // relative to the magazine's folder
  const char* text;  // "@FONT@" stands for the headline font's file
};

const std::vector<StarterFile>& StarterFiles();

}  // namespace tools
