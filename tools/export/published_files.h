// SPDX-License-Identifier: MIT
// The magazine's own files as the site publishes them for archives to keep:
// copies of the originals, a zip per issue of the files the reader needs to
// open it, each with its SHA-256 digest.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_model.h"

namespace tools {

// bytes written to site/path. Throws OutputError when they cannot be.
PublishedFile PublishBytes(std::string_view bytes, const std::filesystem::path& site, const std::string& path);

// A file of the magazine copied piece by piece (never through a link, only a
// plain file) to site/path. Throws std::runtime_error when source cannot be
// read, OutputError when the copy cannot be written.
PublishedFile PublishCopy(const std::filesystem::path& source, const std::filesystem::path& site,
                          const std::string& path);

struct ZipMember {
  std::string name;              // its name in the zip
  std::filesystem::path source;  // read as PublishCopy reads
  std::time_t modified = 0;      // its time in the zip
};

// A zip of the members, written by libarchive, at site/path. Throws as
// PublishCopy does.
PublishedFile PublishZip(const std::vector<ZipMember>& members, const std::filesystem::path& site,
                         const std::string& path);

// The modification time of a file, or 0.
std::time_t ModifiedTime(const std::filesystem::path& path);

}  // namespace tools
