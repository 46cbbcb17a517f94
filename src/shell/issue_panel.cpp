// SPDX-License-Identifier: MIT
// The issue panel: the catalogue's music and issue lists side by side, each
// with its own cursor; confirming restarts changed music and switches issues.
#include "shell/issue_panel.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "content/headline_font.h"
#include "display/drawing.h"
#include "display/text_graphics.h"
#include "input/buttons.h"
#include "input/mouse.h"
#include "music/music_playback.h"
#include "host/host.h"
#include "machine/keyboard.h"
#include "shell/catalogue.h"
#include "shell/main_menu.h"
#include "shell/page_files.h"
#include "shell/place.h"
#include "shell/startup.h"

namespace shell {

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kLeftButton = 1;
constexpr uint8_t kWindowRows = 9;
constexpr uint8_t kIssuePanelArea = 4;
constexpr uint8_t kMarked = 0x1F, kUnmarked = 0xF0, kFirstFill = 0x00;

// One list of the panel: where its entries are drawn, which scroll region
// and catalogue list it uses, which keys move it, and the file extension it names.
struct PanelList {
  uint16_t textX;
  uint8_t scrollKind;
  uint16_t labelKind;
  uint8_t upScan, downScan;
  const char* extension;
};
constexpr std::array<PanelList, 2> PanelLists{{
    {267, 2, kMusicList, machine::kScanUp, machine::kScanDown, ".002"},
    {352, 3, kIssueList, machine::kScanPgUp, machine::kScanPgDn, ".003"},
}};
constexpr size_t kMusicColumn = 0, kIssueColumn = 1;

// A button stands for a key: a character code, or 0 and an extended key's scan code.
struct PanelButton {
  input::ButtonRect rect;
  uint8_t key;
  uint8_t scan;
};
constexpr std::array<PanelButton, 6> IssuePanelButtons{{
    {{427, 224, 448, 245}, 0, machine::kScanUp},
    {{453, 224, 474, 245}, 0, machine::kScanDown},
    {{427, 275, 448, 296}, 0, machine::kScanPgUp},
    {{453, 275, 474, 296}, 0, machine::kScanPgDn},
    {{428, 306, 473, 327}, kEnter, 0},
    {{428, 337, 473, 358}, kEsc, 0},
}};

struct ListCursor {
  uint16_t index;
  uint8_t row;
};

uint16_t ListCount(const PanelList& list) {
  return list.labelKind == kMusicList ? MusicLabels().count : IssueLabels().count;
}

std::string Label(const PanelList& list, uint16_t index) {
  IssueLabel label;
  GetIssueLabel(list.labelKind, index, label);
  return label;
}

void DrawEntry(const PanelList& list, uint16_t index, uint8_t row, uint8_t colour) {
  display::DrawText(list.textX, static_cast<uint16_t>(209 + 15 * row), colour,
                    " " + Label(list, index) + " ");
}

void MoveUp(ListCursor& c) {
  if (c.index > 1) {
    --c.index;
    if (c.row > 1) --c.row;
  }
}

void MoveDown(ListCursor& c, uint16_t count) {
  if (c.index < count) {
    ++c.index;
    if (c.row < kWindowRows) ++c.row;
  }
}

void MoveLists(std::array<ListCursor, 2>& cursors, uint8_t scan) {
  for (size_t i = 0; i < PanelLists.size(); ++i) {
    if (scan == PanelLists[i].upScan) MoveUp(cursors[i]);
    if (scan == PanelLists[i].downScan) MoveDown(cursors[i], ListCount(PanelLists[i]));
  }
}

// Unmarks the entry left, moves the window by one row when the cursor sat at
// its edge, and draws the entry now under the cursor.
void FollowCursor(const PanelList& list, const ListCursor& before, const ListCursor& now) {
  if (now.index == before.index) return;
  input::HidePointer();
  DrawEntry(list, before.index, before.row, kUnmarked);
  if (now.row == before.row) {
    if (now.index < before.index) {
      display::ScrollListDown(list.scrollKind);
    } else {
      display::ScrollListUp(list.scrollKind);
    }
  }
  DrawEntry(list, now.index, now.row, kMarked);
  input::ShowPointer();
}

// "QX", the label's number and year, and the extension: 01/95 gives QX0195.003.
// With nothing listed there is no choice, and the current file stays.
std::string ChosenName(const PanelList& list, uint16_t index, const std::string& current) {
  if (ListCount(list) == 0) return current;
  const std::string label = Label(list, index);
  return "QX" + label.substr(0, 2) + label.substr(3, 2) + list.extension;
}

// Names are matched without regard to case, as the files are found.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The panel's text for whoever cannot see it: the entries chosen, both lists
// and the keys.
void AnnounceIssuePanel(const std::array<ListCursor, 2>& cursors) {
  std::string text;
  for (const auto& [column, name] : {std::pair{kMusicColumn, "Music of issue"}, std::pair{kIssueColumn, "Issue"}}) {
    const PanelList& list = PanelLists[column];
    if (ListCount(list) == 0) continue;
    text += std::string(name) + " " + Label(list, cursors[column].index) + " chosen, of";
    for (uint16_t i = 1; i <= ListCount(list); ++i) text += (i == 1 ? " " : ", ") + Label(list, i);
    text += ".\n";
  }
  text += "Up and Down choose the music, PgUp and PgDn the issue; Enter takes them, Esc closes.";
  AnnouncePanel("Issue panel", text);
}

}  // namespace

bool RunIssuePanel() {
  OpenPanel(IssuePanelGeometry);
  ScanIssueFiles(ProgramDir());

  const uint16_t a = std::min<uint16_t>(ListCount(PanelLists[kMusicColumn]), kWindowRows);
  const uint16_t b = std::min<uint16_t>(ListCount(PanelLists[kIssueColumn]), kWindowRows);
  for (uint16_t i = 1; i <= std::max(a, b); ++i) {
    const uint8_t colour = i == 1 ? kMarked : kFirstFill;
    const auto row = static_cast<uint8_t>(i);
    if (i <= a) DrawEntry(PanelLists[kMusicColumn], i, row, colour);
    if (i <= b) DrawEntry(PanelLists[kIssueColumn], i, row, colour);
  }
  input::ShowPointer();
  SetPointerArea(kIssuePanelArea);

  std::array<ListCursor, 2> cursors{{{1, 1}, {1, 1}}};
  AnnounceIssuePanel(cursors);
  uint8_t code = 0;
  do {
    code = input::WaitInput();
    const std::array<ListCursor, 2> before = cursors;
    if (code == 0) {
      code = input::WaitInput();
      MoveLists(cursors, code);
    } else if (code == kLeftButton) {
      for (uint8_t i = 0; i < IssuePanelButtons.size(); ++i) {
        const PanelButton& button = IssuePanelButtons[i];
        if (!input::PointerInRect(button.rect)) continue;
        if (input::PressButton(button.rect, static_cast<uint8_t>(i + 1)) != 0) {
          if (button.key == 0) {
            MoveLists(cursors, button.scan);
          } else {
            code = button.key;
          }
        }
        break;
      }
    }
    for (size_t i = 0; i < PanelLists.size(); ++i) FollowCursor(PanelLists[i], before[i], cursors[i]);
    if (before[kMusicColumn].index != cursors[kMusicColumn].index ||
        before[kIssueColumn].index != cursors[kIssueColumn].index) {
      AnnounceIssuePanel(cursors);
    }
  } while (code != kEnter && code != kEsc);

  ClosePanel(IssuePanelGeometry);
  if (code == kEsc) return false;

  const std::string music =
      ChosenName(PanelLists[kMusicColumn], cursors[kMusicColumn].index, CurrentMusicFile());
  const std::string issue =
      ChosenName(PanelLists[kIssueColumn], cursors[kIssueColumn].index, CurrentIssueFile());
  if (!SameName(music, CurrentMusicFile())) {
    SetCurrentMusicFile(music);
    // The music playing goes on until the chosen one has come.
    AwaitFile(CurrentMusicFile());
    music::StopMusic();
    music::StartMusic(CurrentMusicFile());
  }
  if (SameName(issue, CurrentIssueFile())) return false;
  SetCurrentIssueFile(issue);
  AwaitFile(CurrentIssueFile());
  display::FillBox(530, 10, 610, 32, 1);
  const std::string label = Label(PanelLists[kIssueColumn], cursors[kIssueColumn].index);
  content::DrawHeadline(530, 10, 4, 12, label, false);
  host::HostSetTitleDetail(label);
  return true;
}

}  // namespace shell
