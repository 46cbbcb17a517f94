// SPDX-License-Identifier: MIT
// PNG files of rendered pictures.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Whether a snapshot may be written at path: nothing is there yet, or an
// earlier snapshot is (a regular file holding a PNG of a snapshot's size and
// format). Any other file is never replaced.
bool ReplaceableBySnapshot(const std::string& path);

// Writes width x height 0xFFRRGGBB words as an 8-bit RGB PNG, replacing the file at path
// only once the new one is complete.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string& error);
// The same into a file that must not exist yet; existed tells a name taken
// apart from other failures.
bool WriteNewPng(const std::string& path, const uint32_t* pixels, int width, int height, bool& existed,
                 std::string& error);

}  // namespace host
