// SPDX-License-Identifier: MIT
// The main screen and the main menu loop.
#include "shell/main_menu.h"

#include <array>

#include "content/article_viewer.h"
#include "content/headline_font.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/picture.h"
#include "display/text_graphics.h"
#include "input/buttons.h"
#include "input/mouse.h"
#include "host/host.h"
#include "machine/keyboard.h"
#include "shell/catalogue.h"
#include "shell/info_panels.h"
#include "shell/issue_panel.h"
#include "shell/place.h"
#include "shell/startup.h"

namespace shell {

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kLeftButton = 1;
constexpr uint8_t kListRows = 9;
constexpr uint8_t kArticleList = 1;
constexpr uint8_t kUnmark = 1, kMark = 2;
constexpr uint8_t kTitleFirst = 4, kTitleSecond = 12;
constexpr uint16_t kLabelX = 530, kLabelY = 10;

// A button stands for a key: a character code, or 0 and an extended key's scan code.
struct MainButton {
  uint16_t left;
  uint8_t key;
  uint8_t scan;
};
constexpr uint16_t kButtonTop = 454, kButtonBottom = 475, kButtonWidth = 22;
constexpr std::array<MainButton, 9> MainButtons{{
    {371, 0, machine::kScanPgUp},
    {403, 0, machine::kScanPgDn},
    {442, 0, machine::kScanUp},
    {474, 0, machine::kScanDown},
    {506, kEnter, 0},
    {538, 0, machine::kScanAltN},
    {578, 0, machine::kScanAltV},
    {610, 0, machine::kScanAltC},
    {642, kEsc, 0},
}};

// Driver position, then the driver x and y ranges (driver x = screen x - 80).
struct PointerArea {
  uint16_t x, y, minX, maxX, minY, maxY;
};
constexpr std::array<PointerArea, 4> PointerAreas{{
    {290, 448, 290, 584, 448, 479},
    {200, 182, 200, 375, 182, 309},
    {240, 190, 240, 311, 190, 283},
    {160, 162, 160, 407, 162, 374},
}};

uint8_t selectedArticle = 1;
uint8_t shownArticle = 0;
uint8_t cursorRow = 1;
// The selection at the start of the current pass of the loop.
uint8_t passArticle = 1;

uint8_t ArticleCount() { return content::CurrentArticleIndex().articleCount; }

void DrawTitle(uint8_t article, uint8_t row) {
  content::DrawHeadline(1, row, kTitleFirst, kTitleSecond,
                        content::CurrentArticleIndex().titles[article - 1], true);
}

void CursorUp() {
  if (selectedArticle > 1) {
    --selectedArticle;
    if (cursorRow > 1) --cursorRow;
  }
}

void CursorDown() {
  if (selectedArticle < ArticleCount()) {
    ++selectedArticle;
    if (cursorRow < kListRows) ++cursorRow;
  }
}

// Paging acts only once an article was shown since the issue was opened.
void PageBack() {
  if (content::ShownPages() != 0) content::PreviousPage(CurrentIssueFile(), shownArticle);
}

void PageForward() {
  if (content::ShownPages() != 0) content::NextPage(CurrentIssueFile(), shownArticle);
}

void ShowSelected() {
  if (shownArticle == selectedArticle) return;
  content::ShowArticle(CurrentIssueFile(), selectedArticle);
  shownArticle = selectedArticle;
}

void ChangeIssue() {
  if (!RunIssuePanel()) return;
  content::OpenIssue(CurrentIssueFile());
  DrawArticleList();
  shownArticle = 0;
  selectedArticle = 1;
  cursorRow = 1;
  display::MarkRow(kMark, 1);
  passArticle = 1;
}

void DoExtendedKey(uint8_t scan) {
  switch (scan) {
    case machine::kScanUp: CursorUp(); break;
    case machine::kScanDown: CursorDown(); break;
    case machine::kScanPgUp: PageBack(); break;
    case machine::kScanPgDn: PageForward(); break;
    case machine::kScanAltC: RunInfoPanel(); break;
    case machine::kScanAltV: RunVolumePanel(); break;
    case machine::kScanAltN: ChangeIssue(); break;
    default: break;
  }
}

// A click: the first button under the pointer is pressed; a completed press
// acts as its key. Returns the character code it stands for, else 0.
uint8_t ClickMainButton() {
  for (uint8_t i = 0; i < MainButtons.size(); ++i) {
    const MainButton& b = MainButtons[i];
    const input::ButtonRect rect{b.left, kButtonTop, static_cast<uint16_t>(b.left + kButtonWidth - 1),
                                 kButtonBottom};
    if (!input::PointerInRect(rect)) continue;
    if (input::PressButton(rect, static_cast<uint8_t>(i + 1)) == 0) return 0;
    if (b.key == 0) DoExtendedKey(b.scan);
    return b.key;
  }
  return 0;
}

// Keeps the invariant that row k shows title selectedArticle - cursorRow + k:
// at the window's edge the list moves by one row and only the entering title is drawn.
void FollowCursor(uint8_t previousRow) {
  if (selectedArticle == passArticle) return;
  input::HidePointer();
  display::MarkRow(kUnmark, previousRow);
  if (cursorRow == previousRow) {
    if (selectedArticle < passArticle) {
      display::ScrollListDown(kArticleList);
      DrawTitle(selectedArticle, 1);
    } else {
      display::ScrollListUp(kArticleList);
      DrawTitle(selectedArticle, kListRows);
    }
  }
  display::MarkRow(kMark, cursorRow);
  input::ShowPointer();
}

}  // namespace

void ShowMainScreen(const std::string& issueFile) {
  display::ScreenOff();
  display::LoadPicture("TORVEX.EXE", display::PictureOffset);
  content::OpenIssue(issueFile);
  content::DrawHeadline(kLabelX, kLabelY, kTitleFirst, kTitleSecond, MakeIssueLabel(issueFile), false);
  host::HostSetTitleDetail(MakeIssueLabel(issueFile));
  DrawArticleList();
  display::ScreenOn();
}

void DrawArticleList() {
  display::FillBox(264, 253, 663, 446, 15);
  const uint8_t rows = ArticleCount() < kListRows ? ArticleCount() : kListRows;
  for (uint8_t i = 1; i <= rows; ++i) DrawTitle(i, i);
}

void SetPointerArea(uint8_t area) {
  if (area < 1 || area > PointerAreas.size()) return;
  const PointerArea& a = PointerAreas[area - 1];
  input::SetMousePosition(a.x, a.y);
  input::SetMouseXRange(a.minX, a.maxX);
  input::SetMouseYRange(a.minY, a.maxY);
}

void RunMainMenu() {
  display::MarkRow(kMark, 1);
  input::ShowPointer();
  shownArticle = 0;
  cursorRow = 1;
  uint8_t code = 0;
  do {
    AnnouncePlace();
    code = input::WaitInput();
    passArticle = selectedArticle;
    const uint8_t passRow = cursorRow;
    if (code == 0) {
      // An extended key: its scan code replaces the 0 for the end test.
      code = input::WaitInput();
      DoExtendedKey(code);
    } else {
      if (code == kLeftButton) code = ClickMainButton();
      if (code == kEnter) ShowSelected();
    }
    FollowCursor(passRow);
  } while (code != kEsc);
}

uint8_t SelectedArticle() { return selectedArticle; }

uint8_t ShownArticle() { return shownArticle; }

uint8_t CursorRow() { return cursorRow; }

void ResetMainMenu() {
  selectedArticle = 1;
  shownArticle = 0;
  cursorRow = 1;
  passArticle = 1;
}

}  // namespace shell
