// SPDX-License-Identifier: MIT
// A whole magazine's sources: a folder whose magazine.txt names the headline
// font, the background picture, the sound settings and the issues:
//
//   # comments and blank lines are ignored; paths are relative to this folder
//   font      /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf  size 20
//   picture   picture.png                   # a PNG or a PCX, 720x720
//   settings  device=none,rate=22,volume=255
//   issue     QX0126  QX0126                # name, folder with issue.txt
//   issue     QX0226  QX0226  tune.txt      # the music, else FOLDER/music.txt
//
// "font FILE" may add "size N" and "outline"; "settings" is the list of
// torvex-tool program --settings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/diagnostics.h"

namespace tools {

constexpr const char* kMagazineFile = "magazine.txt";

struct MagazineIssue {
  std::string name;  // QXnnyy
  std::filesystem::path folder, music;
  size_t line = 0;
};

struct MagazineSource {
  std::filesystem::path dir;
  std::filesystem::path font;
  int fontSize = 20;
  bool outline = false;
  std::filesystem::path picture;
  std::string settings;
  std::vector<MagazineIssue> issues;
};

// Reads dir/magazine.txt; its problems go to diagnostics, each at its place.
MagazineSource ReadMagazineSource(const std::filesystem::path& dir, Diagnostics& diagnostics);

}  // namespace tools
