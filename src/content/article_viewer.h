// SPDX-License-Identifier: MIT
// The article viewer: shows the pages of the current issue in the 80x25-cell
// window (pixels 40..679 x 40..239), bringing pages in one text row per frame.
#pragma once

#include <cstdint>
#include <string>

namespace content {

// Makes fileName the current issue: reads its index and shows its title page at once.
void OpenIssue(const std::string& fileName);
// Brings page 1 of article (1..100) in from the bottom.
void ShowArticle(const std::string& fileName, uint8_t article);
// Brings the next page of article in from the bottom; nothing on the last page.
void NextPage(const std::string& fileName, uint8_t article);
// Brings the previous page of article in from the top; nothing on page 1.
void PreviousPage(const std::string& fileName, uint8_t article);
// Draws the page at offset into the window at once.
void ShowPage(const std::string& fileName, uint32_t offset);

// Page count of the article on display; 0 while the title page is shown.
uint8_t ShownPages();
// The page of that article on display, counted from 1.
uint8_t CurrentPage();

// Counters back to their initial values (0 and 1); for tests.
void ResetArticleViewer();

}  // namespace content
