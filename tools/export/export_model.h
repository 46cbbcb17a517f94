// SPDX-License-Identifier: MIT
// What an export wrote for a magazine: its issues, their articles and pages,
// and the file written for each item. Paths are relative to the output
// folder, with '/' between parts (ready for links). A name is empty when
// that item could not be exported (its problem was reported).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/issue_file.h"

namespace tools {

// One 80x25 text page and its files.
struct ExportedPage {
  int number = 1;             // page of its article, from 1; 1 for the title and end pages
  content::TextPage cells{};  // character (code page 437) and attribute for each cell, row by row
  std::string windowImage;    // the page in the article window's 8x8 form (640x200 at scale 1)
  std::string textImage;      // the page on the text screen, 9x16 cells (720x400 at scale 1)
  std::string text;           // UTF-8 text, one line per row
  std::string ansi;           // ANSI text with SGR colours
  std::string bin;            // 4000 bytes and a SAUCE record
  int windowWidth = 0, windowHeight = 0;  // the images' sizes in pixels
  int textWidth = 0, textHeight = 0;
};

struct ExportedArticle {
  int number = 1;              // 1..100, as the index numbers it
  std::string title;           // UTF-8
  uint32_t firstPageOffset = 0;  // byte offset of its first page in the issue file
  int pageCount = 0;
  std::string titleImage;      // the title in the headline font, as the article list draws it
  int titleWidth = 0, titleHeight = 0;
  std::vector<ExportedPage> pages;
};

// A file of the magazine that an item came from.
struct SourceFile {
  std::string name;   // e.g. "QX0126.003"
  uint64_t size = 0;  // bytes
};

// A file the site publishes for archives to keep: an original, or a zip.
struct PublishedFile {
  std::string path;    // relative to the output folder; empty when it was not published
  uint64_t size = 0;   // bytes
  std::string sha256;  // the digest, 64 lower-case hex digits
};

struct ExportedIssue {
  std::string folder;     // "QX0126": the issue's folder under the output folder
  std::string label;      // "01/26"
  int year = 0;           // 1980 to 2079 from the file's name; 0 when it does not tell
  SourceFile issueFile;   // the .003 issue file
  std::string indexForm;  // "large" (100 entries) or "small" (15 entries)
  ExportedPage titlePage;
  std::vector<ExportedArticle> articles;
  ExportedPage endPage;
  SourceFile moduleFile;    // the .002 music module; name empty when the issue has none
  std::string musicTitle;   // the module's title, UTF-8
  std::string music;        // the rendered music (FLAC or Ogg Vorbis)
  std::string musicType;    // its MIME type: "audio/flac" or "audio/ogg"
  std::string module;       // the original module, copied
  PublishedFile moduleCopy;   // the same copy, with its digest
  PublishedFile issueCopy;    // the original issue file, copied
  PublishedFile zip;          // what the reader needs to open the issue: program file, glyph sheet, issue file, module
  std::string json;         // issue.json
  // The title page on the text screen made small for the list of issues, at
  // the size shown and twice that, with the size shown.
  std::string thumbnail, thumbnail2x;
  int thumbnailWidth = 0, thumbnailHeight = 0;
};

struct ExportedMagazine {
  std::string title;                  // its name on the site
  std::string folder;                 // its folder in a collection's site; empty for a site of one magazine
  std::string readerFolder;           // its folder in a reader's site (torvex-tool web); empty for an archive
  std::vector<ExportedIssue> issues;  // by year, then number
  std::string picture;                // the 720x720 background picture
  std::string glyphSheet;             // the headline font's glyph sheet
  PublishedFile programCopy, glyphSheetCopy;  // the original TORVEX.EXE and TORVEX.002
};

}  // namespace tools
