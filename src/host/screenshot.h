// SPDX-License-Identifier: MIT
// Screenshots the user asks for with a key: where they go and under which name.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The user's pictures folder: $XDG_PICTURES_DIR, else the one named in
// user-dirs.dirs of the user's configuration folder; "" when neither names one.
std::string PicturesDir();

// Writes the picture as a PNG named after the time of day into dir (made when
// missing), never over an existing file; path tells where it went.
bool SaveScreenshot(const std::string& dir, const uint32_t* pixels, int width, int height, std::string& path,
                    std::string& error);

}  // namespace host
