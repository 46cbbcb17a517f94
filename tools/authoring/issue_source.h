// SPDX-License-Identifier: MIT
// Reading an issue's sources: a directory with a contents list, issue.txt,
// that names the title page, the articles in order and the end page:
//
//   # comments and blank lines are ignored
//   title    title.txt
//   article  keys.txt   Keys and mouse
//   article  art.bin    A gallery of text art
//   end      end.txt
//
// A page source is UTF-8 text with colour markup (see page_markup.h) or a
// binary text page (.bin: 4000 bytes of character/attribute pairs; an
// article's .bin may hold several pages), or ANSI art (.ans, one page; see
// formats/ansi_reader.h). Article titles are UTF-8, converted
// to code page 437, and must fit the article list: at most 30 characters,
// at most 400 pixels in the headline font, and only characters it can draw;
// a small letter whose glyph the sheet lacks is drawn as its capital ("Café"
// shows the sheet's É).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/diagnostics.h"

#include "formats/issue_writer.h"

namespace tools {

constexpr const char* kIssueContentsFile = "issue.txt";

// The issue described by dir/issue.txt. Throws std::invalid_argument (every
// problem with the sources, one a line with file, line and column) or
// std::runtime_error (a file that cannot be read). notes, when given,
// receives the notes (typographic characters replaced, pages that break
// inside a block).
IssueContent ReadIssueSources(const std::filesystem::path& dir, std::vector<std::string>* notes = nullptr);
// The same, collecting the problems and notes in diagnostics.
IssueContent ReadIssueSources(const std::filesystem::path& dir, Diagnostics& diagnostics);

// The title as the article list stores it: small letters whose glyph the
// headline font lacks replaced by their capitals where it has those.
std::string HeadlineForm(const std::string& titleCp437);

// Width in pixels of text drawn in the headline font, as the article list
// measures it ("..." once replaced by the ellipsis glyph, spaces 8 pixels).
int HeadlineWidth(const std::string& cp437);
// Throws std::invalid_argument when titleCp437 does not fit the article list.
void CheckTitle(const std::string& titleCp437);

}  // namespace tools
