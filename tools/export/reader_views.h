// SPDX-License-Identifier: MIT
// A magazine's files as the reader's own loaders and renderers read and draw
// them: a page in the article window (8x8 characters) and on the text screen
// (9x16 cells); an article title in the headline font as the article list
// draws it; the background picture; the glyph sheet.
//
// The reader keeps one headline font and one video memory, so the
// calls that use them take turns (any thread may make them); the text screen
// is rendered from a screen of the caller's own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "content/issue_file.h"
#include "export/indexed_image.h"

namespace tools {

constexpr int kWindowWidth = 640, kWindowHeight = 200;  // 80 x 25 cells of 8 x 8
constexpr int kTitleWidth = 400, kTitleHeight = 22;     // a row of the article list box

// The reader opens every file for reading and writing, and looks some up by
// bare name in its current directory: the calls that take a folder and a
// name open that name in that folder (working there for the time of the
// call where the reader looks the name up).

// The index of an issue file that fits one of the two index forms, loaded as
// the reader loads it (the title page's place follows from it).
content::ArticleIndex ReadIndex(const std::filesystem::path& folder, const std::string& issueFile);

// Loads the headline font from a glyph sheet; false when it is not one.
bool LoadFont(const std::filesystem::path& folder, const std::string& sheetFile);
void FreeFont();

// The page at offset of issueFile as the article viewer draws it (640x200).
IndexedImage WindowImage(const std::filesystem::path& folder, const std::string& issueFile, uint32_t offset);
// The page on the colour text screen (720x400), blinking characters shown,
// no cursor.
IndexedImage TextModeImage(const content::TextPage& page);
// title (code page 437) in list row 1 of the article list box (400x22);
// the headline font must be loaded.
IndexedImage TitleImage(const std::string& title);
// The background picture decoded from the program file (720x720).
IndexedImage PictureImage(const std::filesystem::path& folder, const std::string& programFile);
// The glyph sheet's 320x200 values, those above 15 (never drawn) as 0.
IndexedImage SheetImage(std::string_view sheet);

}  // namespace tools
