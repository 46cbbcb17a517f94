// SPDX-License-Identifier: MIT
#include "content/article_viewer.h"

#include <string_view>

#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/text_graphics.h"
#include "machine/dos_file.h"

namespace content {

namespace {

uint8_t shownPages = 0;
uint8_t currentPage = 1;

// The window's text rows, and the band of whole display rows 40..239 that a
// bring-in moves by one text row (8 pixel rows of 90 bytes).
constexpr uint16_t kWindowRows = 25;
constexpr uint16_t kBandTop = 40 * 90;
constexpr uint16_t kBandNext = 48 * 90;
constexpr uint16_t kBandMoved = 192 * 90;
constexpr uint8_t kFont8x8 = 1, kFont8x16 = 2;

void ReadPage(const std::string& fileName, uint32_t offset, TextPage& page, std::string_view place) {
  machine::DosFile file;
  machine::OpenOrStop(fileName, file, place);
  machine::SeekOrStop(file, offset, place);
  machine::ReadOrStop(file, page.data(), kTextPageBytes, place);
  machine::CloseOrStop(file, place);
}

uint32_t PageOffset(uint8_t article, uint8_t page) {
  const auto start = static_cast<uint32_t>(CurrentArticleIndex().startOffsets[article - 1]);
  return start + kTextPageBytes * (page - 1u);
}

// The article number indexes the 100-entry record; others have no entry.
bool HasEntry(uint8_t article) { return article >= 1 && article <= 100; }

// The new page pushes the old one up and out, one text row per frame.
void BringInFromBottom(const TextPage& page) {
  for (uint16_t r = 0; r < kWindowRows; ++r) {
    display::SetDrawMode(0, 1);
    display::CopyVideo(kBandNext, kBandTop, kBandMoved);
    display::DrawCellRow(0, kWindowRows - 1, page.data() + r * kTextRowBytes);
    display::WaitRetrace();
  }
}

// The new page pushes the old one down and out, its last row first.
void BringInFromTop(const TextPage& page) {
  for (int r = kWindowRows - 1; r >= 0; --r) {
    display::SetDrawMode(0, 1);
    display::CopyVideo(kBandTop, kBandNext, kBandMoved);
    display::DrawCellRow(0, 0, page.data() + r * kTextRowBytes);
    display::WaitRetrace();
  }
}

}  // namespace

void ShowPage(const std::string& fileName, uint32_t offset) {
  display::SelectTextFont(kFont8x8);
  TextPage page;
  ReadPage(fileName, offset, page, "ShowPage");
  for (uint16_t r = 0; r < kWindowRows; ++r) display::DrawCellRow(0, r, page.data() + r * kTextRowBytes);
  display::SelectTextFont(kFont8x16);
}

void OpenIssue(const std::string& fileName) {
  shownPages = 0;
  currentPage = 1;
  ReadArticleIndex(fileName);
  ShowPage(fileName, TitlePageOffset());
}

void ShowArticle(const std::string& fileName, uint8_t article) {
  if (!HasEntry(article)) return;
  TextPage page;
  ReadPage(fileName, PageOffset(article, 1), page, "ShowArticle");
  display::SelectTextFont(kFont8x8);
  BringInFromBottom(page);
  shownPages = CurrentArticleIndex().pageCounts[article - 1];
  currentPage = 1;
  display::SelectTextFont(kFont8x16);
}

void NextPage(const std::string& fileName, uint8_t article) {
  if (currentPage == shownPages || !HasEntry(article)) return;
  display::SelectTextFont(kFont8x8);
  ++currentPage;
  TextPage page;
  ReadPage(fileName, PageOffset(article, currentPage), page, "NextPage");
  BringInFromBottom(page);
  display::SelectTextFont(kFont8x16);
}

void PreviousPage(const std::string& fileName, uint8_t article) {
  if (currentPage == 1 || !HasEntry(article)) return;
  display::SelectTextFont(kFont8x8);
  --currentPage;
  TextPage page;
  ReadPage(fileName, PageOffset(article, currentPage), page, "PreviousPage");
  BringInFromTop(page);
  display::SelectTextFont(kFont8x16);
}

uint8_t ShownPages() { return shownPages; }

uint8_t CurrentPage() { return currentPage; }

void ResetArticleViewer() {
  shownPages = 0;
  currentPage = 1;
}

}  // namespace content
