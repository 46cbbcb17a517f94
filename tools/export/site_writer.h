// The HTML site of an exported magazine: index.html with the issues' title
// pages, a page per issue with its article list, a page per article page
// with the image and its text, and the search script with its index.
#pragma once

#include <filesystem>

#include "export/export_model.h"

namespace tools {

// Writes the site's files into outdir, beside the files the model names.
// outdir is a folder published as a whole once complete: no file is synced
// on its own.
// Throws std::runtime_error when a file cannot be written.
void WriteSite(const ExportedMagazine& magazine, const std::filesystem::path& outdir);

}  // namespace tools
