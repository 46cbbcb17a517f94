// SPDX-License-Identifier: MIT
// The main screen: background picture, page area, issue label, article list
// with its cursor, the button bar, and the loop that reads and dispatches input.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// Builds the whole main screen for issueFile with the display dark, then shows it.
void ShowMainScreen(const std::string& issueFile);
// Clears the list box and draws the first nine titles of the open issue.
void DrawArticleList();
// Places the pointer and confines it to a screen's part: 1 main screen
// (button bar), 2 information panel, 3 volume panel, 4 issue panel.
void SetPointerArea(uint8_t area);
// Runs until the user leaves (Esc or the exit button).
void RunMainMenu();

// The article under the cursor, the one last shown (0: the title page), and
// the list window row (1..9) that holds the cursor.
uint8_t SelectedArticle();
uint8_t ShownArticle();
uint8_t CursorRow();

// Cursor and shown article back to their start. For tests.
void ResetMainMenu();

}  // namespace shell
