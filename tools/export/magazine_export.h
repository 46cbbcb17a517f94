// SPDX-License-Identifier: MIT
// Exporting a whole magazine: every issue's pages, titles and music, the
// picture and the glyph sheet, into a new output folder.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "export/music_export.h"

namespace tools {

struct ExportOptions {
  std::string magazine;  // a magazine, or a folder of magazines (a collection)
  std::string title;     // the magazine's name (of a collection: the site's); else the folder's or archive's
  std::string author;    // for the pages' SAUCE records, UTF-8; may be empty
  std::string group;     // likewise
  std::string baseUrl;   // the address the site will be served from, ending in '/'; a sitemap when given
  std::string reader;    // the address of a reader's site (torvex-tool web) to link each page to; none if empty
  std::filesystem::path outdir;
  int scale = 1;        // every picture scaled by this whole number
  bool aspect = false;  // pictures stretched to the monitor's 4:3 shape
  bool exactColours = false;  // the HTML text in the palette's own colours, not made readable
  bool force = false;   // an existing outdir is replaced
  bool quiet = false;   // no summary
  bool progress = false;  // a progress bar on err (a terminal)
  MusicFormat musicFormat = MusicFormat::Flac;
  std::optional<double> musicSeconds;  // else once through the order list
  unsigned threads = 0;                // 0: one for each core
};

// Writes the export into a temporary folder beside outdir and renames it to
// outdir at the end. A damaged item is named on err in one line and left
// out; the rest is exported. Returns 0 when everything was written, 1 when
// something was left out. Throws std::runtime_error when nothing can be
// exported (no magazine, outdir in the way, an output that cannot be
// written); nothing is left behind then.
int ExportMagazine(const ExportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tools
