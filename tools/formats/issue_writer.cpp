// SPDX-License-Identifier: MIT
#include "formats/issue_writer.h"

#include <algorithm>
#include <stdexcept>

namespace tools {

namespace {

// Overwrites four bytes in place, low byte first, so the string must already extend to at + 4.
void PutLittleEndian32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

void AppendPage(std::string& out, const content::TextPage& page) {
  out.append(reinterpret_cast<const char*>(page.data()), page.size());
}

}  // namespace

std::string BuildIssueFile(const IssueContent& issue) {
  const content::IndexForm& form = issue.smallForm ? content::kSmallIndex : content::kLargeIndex;
  if (issue.articles.size() > form.entries) {
    throw std::invalid_argument("an issue of this index form holds at most " + std::to_string(form.entries) +
                                " articles");
  }
  // The index is zero-filled. It holds the title fields, then a 4-byte page offset for each entry,
  // then a page count byte for each entry, and after those the article count byte.
  std::string out(form.bytes, '\0');
  const size_t offsetsAt = form.entries * content::kTitleFieldBytes;
  const size_t countsAt = offsetsAt + 4 * form.entries;
  // Article pages follow the title page.
  uint32_t next = form.bytes + content::kTextPageBytes;
  // Offsets count from the start of the file. With articles of 3 and 2 pages of P bytes each, the
  // offsets are form.bytes + P and form.bytes + 4P.
  for (size_t a = 0; a < issue.articles.size(); ++a) {
    const IssueArticle& article = issue.articles[a];
    if (article.title.size() > content::kTitleCapacity) {
      throw std::invalid_argument("article title longer than 30 characters: " + article.title);
    }
    if (article.pages.size() > 255) throw std::invalid_argument("article with more than 255 pages: " + article.title);
    const size_t field = a * content::kTitleFieldBytes;
    // A title field is a length byte and then the characters; its unused bytes stay zero.
    out[field] = static_cast<char>(article.title.size());
    std::copy(article.title.begin(), article.title.end(), out.begin() + static_cast<std::ptrdiff_t>(field + 1));
    PutLittleEndian32(out, offsetsAt + 4 * a, next);
    out[countsAt + a] = static_cast<char>(article.pages.size());
    next += static_cast<uint32_t>(article.pages.size()) * content::kTextPageBytes;
  }
  // The article count sits just after the last entry's page count byte, so it needs the index to
  // reserve that one byte.
  out[countsAt + form.entries] = static_cast<char>(issue.articles.size());
  AppendPage(out, issue.titlePage);
  for (const IssueArticle& article : issue.articles) {
    for (const content::TextPage& page : article.pages) AppendPage(out, page);
  }
  AppendPage(out, issue.endPage);
  return out;
}

// Each cell is two bytes, the character first and then its attribute.
content::TextPage FilledPage(uint8_t c, uint8_t a) {
  content::TextPage page;
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = c;
    page[i + 1] = a;
  }
  return page;
}

void PutPageText(content::TextPage& page, int column, int row, const std::string& text, uint8_t a) {
  // Rows outside 0..24 or a negative column write nothing, and text stops at column 79. Cell
  // (column, row) lies at kTextRowBytes * row + 2 * column.
  if (row < 0 || row >= 25 || column < 0) return;
  for (size_t i = 0; i < text.size() && column + i < 80; ++i) {
    const size_t cell = content::kTextRowBytes * row + 2 * (column + i);
    page[cell] = static_cast<uint8_t>(text[i]);
    page[cell + 1] = a;
  }
}

}  // namespace tools
