// SPDX-License-Identifier: MIT
// Builds issue datafiles (QX????.003): the article index in its large or small
// form, the title page, the articles' pages and the end page.
#pragma once

#include <string>
#include <vector>

#include "content/issue_file.h"

namespace tools {

struct IssueArticle {
  std::string title;  // code page 437, at most 30 characters
  std::vector<content::TextPage> pages;
};

struct IssueContent {
  content::TextPage titlePage{};
  std::vector<IssueArticle> articles;
  content::TextPage endPage{};
  bool smallForm = false;  // 15-entry index instead of 100
};

// The file's bytes: index, title page, every article's pages in order, end
// page. Throws std::invalid_argument for more articles than the form holds,
// a title over 30 characters or an article of more than 255 pages.
std::string BuildIssueFile(const IssueContent& issue);

// A text page whose cells all hold character c in attribute a.
content::TextPage FilledPage(uint8_t c, uint8_t a);
// Writes text into page at 0-based column, row in attribute a (clipped at the row end).
void PutPageText(content::TextPage& page, int column, int row, const std::string& text, uint8_t a);

}  // namespace tools
