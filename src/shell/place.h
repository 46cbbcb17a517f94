// SPDX-License-Identifier: MIT
// A place in a magazine, "QX0226/3/2": an issue (its file's stem), an article
// and a page of it. The desktop's --open and the browser's address name one;
// the reader opens it after the setup screen, with the keys a reader would
// press, and tells the browser's page where it is as it moves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

struct Place {
  std::string issue;    // "QX0226", upper case
  uint8_t article = 0;  // 0: the issue's title page
  uint8_t page = 0;     // 0 with article 0, else 1..255
};

// "QX0226", "QX0226/3" (page 1) or "QX0226/3/2", in any case; false for
// anything else (articles 1..100, pages 1..255).
bool ParsePlace(std::string_view text, Place& place);
std::string FormatPlace(const Place& place);

// The place to open once the setup screen is done; none by default.
void SetStartPlace(const Place& place);
// Makes the start place's issue current when the magazine has it. Returns
// false, with the reason, when it has not; the reader then opens as usual.
bool ChooseStartIssue(std::string& error);
// The issue file the reader will open first: the start place's, when the
// magazine has it, else the current one. Changes nothing.
std::string StartIssueFile();
// Queues the keys that lead from the main screen to the start place's article
// and page.
void QueueStartKeys();

// Where the reader is: the current issue, the article shown and its page.
Place CurrentPlace();
// In a browser, tells the page the place, a line naming it and the text on
// the screen, whenever the place has changed since it last told.
void AnnouncePlace();
// In a browser, tells the page that a panel is shown: a line naming it and
// its text. The place is told again once the panel has closed.
void AnnouncePanel(const std::string& line, const std::string& text);

// No start place, nothing told; for tests.
void ResetPlace();

}  // namespace shell
