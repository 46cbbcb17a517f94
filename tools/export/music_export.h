// SPDX-License-Identifier: MIT
// An issue's music rendered to a compressed audio file through libsndfile,
// from the module as the reader's sound system plays it (libopenmpt, 44100 Hz
// 16-bit stereo), without dither so that the same module always gives the
// same file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

enum class MusicFormat { Flac, OggVorbis };

struct MusicFormatInfo {
  const char* name;       // as --music-format takes it
  const char* extension;  // of the file written
  const char* mimeType;
};
const MusicFormatInfo& FormatInfo(MusicFormat format);

// Checks the module as the reader's sound system does before playing it;
// an empty string when it is sound, else what is wrong.
std::string ModuleProblem(std::string_view module);

// Renders module once through its order list, or for exactly seconds (going
// on from the start at the end, as the reader does), into path, tagged with
// the module's title and album. Returns the module's title (UTF-8; the file
// name's stem when the module has none). Throws std::runtime_error.
std::string RenderMusic(std::string_view module, const std::filesystem::path& path, MusicFormat format,
                        std::optional<double> seconds, const std::string& album, const std::string& fallbackTitle);

}  // namespace tools
