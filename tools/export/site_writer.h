// SPDX-License-Identifier: MIT
// The HTML site of an exported magazine: index.html with the issues' title
// pages, a page per issue with its article list, a page per article page
// with the image and its text, and the search script with its index
// (search_index.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/export_model.h"

namespace tools {

// Writes the site's files into outdir, beside the files the model names.
// outdir is a folder published as a whole once complete: no file is synced
// on its own.
// Throws std::runtime_error when a file cannot be written.
// A site of one magazine (its folder empty) starts with its issues; a
// collection's starts with its magazines, each in its folder; one search
// covers them all. title names the site. The text of the pages is in
// colours made readable on their backgrounds unless exactColours. reader,
// when not empty, is the address of a site written by torvex-tool web
// (relative to outdir, or absolute): each page of a magazine the reader has
// links to the reader at that page.
void WriteSite(const std::vector<ExportedMagazine>& magazines, const std::string& title,
               const std::filesystem::path& outdir, bool exactColours = false, const std::string& reader = "");

}  // namespace tools
