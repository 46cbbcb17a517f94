// SPDX-License-Identifier: MIT
// Writing a tool's output so that a failure never leaves a partial file: the
// bytes go to a temporary file beside the target, which is renamed over it
// only when everything has been written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tools {

// Writes bytes to path atomically. Throws std::runtime_error naming the path
// and the system's reason on any failure; the temporary file is removed then.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file. Throws std::runtime_error naming the path when
// it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace tools
