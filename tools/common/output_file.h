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

// Writes bytes to path, a new file in a folder that is published as a whole
// once complete (renamed into place after SyncFileSystem): no temporary file
// and no sync of its own. Throws std::runtime_error naming the path and the
// system's reason.
void WriteStagedFile(const std::filesystem::path& path, std::string_view bytes);

// Makes everything written under dir durable: one sync of its file system,
// in place of one for each file. Throws std::runtime_error on failure.
void SyncFileSystem(const std::filesystem::path& dir);

// The whole content of a file. Throws std::runtime_error naming the path when
// it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace tools
