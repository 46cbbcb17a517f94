// SPDX-License-Identifier: MIT
#include "shell/place.h"

#include <cctype>
#include <charconv>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <fstream>
#endif

#include "content/article_viewer.h"
#include "content/issue_file.h"
#include "machine/dos_file.h"
#include "machine/keyboard.h"
#include "machine/vga.h"
#include "shell/catalogue.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace shell {

namespace {

// Enter is the character code the main menu takes as "show the selected article"; it is queued
// after the cursor moves.
constexpr uint8_t kEnter = 13;
// Upper bounds for a parsed article and page; both fit the uint8_t fields of Place.
constexpr int kMaxArticle = 100, kMaxPage = 255;

// Set by SetStartPlace, and emptied once it is used by QueueStartKeys or rejected by
// ChooseStartIssue, so a start place leads the reader only once.
Place startPlace;
// The formatted place last sent to the page. AnnouncePlace sends only when the place differs from
// it; AnnouncePanel clears it so the place is sent again after a panel.
std::string told;

// Accepts only text that is wholly a decimal number within low..high. from_chars takes no blanks
// or '+', so "3x" stops early and fails the end test, and "" fails with an error.
bool Number(std::string_view text, int low, int high, uint8_t& value) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < low || n > high) return false;
  value = static_cast<uint8_t>(n);
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The issue's file stem: QX and four characters that read as its number.
bool IsIssueStem(std::string_view stem) {
  // The isalnum check turns away the blanks, signs and '$' that IsIssueNumber would accept, so "QX
  // 12" fails while "qx0226" passes.
  if (stem.size() != 6 || Upper(stem.substr(0, 2)) != "QX") return false;
  for (const char c : stem.substr(2)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  }
  return IsIssueNumber(stem.substr(2));
}

// Each key is pushed as 0 then its scan code, the pair RunMainMenu reads as an extended key.
void PushExtended(uint8_t scan, int times) {
  for (int i = 0; i < times; ++i) {
    machine::PushKeyCode(0);
    machine::PushKeyCode(scan);
  }
}

#ifdef __EMSCRIPTEN__
// The text on the page shown, a line a row, trailing blanks left off.
std::string PageText(const Place& place) {
  const content::ArticleIndex& index = content::CurrentArticleIndex();
  uint32_t offset = content::TitlePageOffset();
  if (place.article != 0) {
    // Pages of an article follow its start offset back to back: page 3 reads from the start plus
    // two page sizes.
    offset = static_cast<uint32_t>(index.startOffsets[place.article - 1]) + content::kTextPageBytes * (place.page - 1u);
  }
  content::TextPage page{};
  std::ifstream file(CurrentIssueFile(), std::ios::binary);
  // A failed seek or read gives empty text.
  if (!file.seekg(offset) || !file.read(reinterpret_cast<char*>(page.data()), page.size())) return "";
  std::string text;
  for (uint32_t row = 0; row < content::kTextPageBytes / content::kTextRowBytes; ++row) {
    std::string line;
    // Only the first byte of each two-byte cell is taken as the character.
    for (uint32_t column = 0; column < content::kTextRowBytes / 2; ++column) {
      line += static_cast<char>(page[row * content::kTextRowBytes + column * 2]);
    }
    // Trims both blanks and NUL bytes. A blank row still yields a newline, so the row count stays
    // the same.
    const size_t end = line.find_last_not_of(std::string_view(" \0", 2));
    text += machine::Cp437ToUtf8(line.substr(0, end == std::string::npos ? 0 : end + 1)) + "\n";
  }
  return text;
}
#endif

}  // namespace

bool ParsePlace(std::string_view text, Place& place) {
  // Parses into a local copy, so place is left unchanged when the text is refused.
  Place parsed;
  const size_t first = text.find('/');
  // Without a slash, substr(0, npos) takes the whole text as the stem.
  const std::string_view stem = text.substr(0, first);
  if (!IsIssueStem(stem)) return false;
  parsed.issue = Upper(stem);
  if (first != std::string_view::npos) {
    const std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find('/');
    if (!Number(rest.substr(0, second), 1, kMaxArticle, parsed.article)) return false;
    parsed.page = 1;
    // "QX0226/3" gives page 1, "QX0226/3/2" page 2. A trailing slash, as in "QX0226/3/", leaves an
    // empty number and is refused.
    if (second != std::string_view::npos && !Number(rest.substr(second + 1), 1, kMaxPage, parsed.page)) return false;
  }
  place = parsed;
  return true;
}

std::string FormatPlace(const Place& place) {
  // Article 0 formats as the bare stem, which ParsePlace reads back as the title page.
  if (place.article == 0) return place.issue;
  return place.issue + "/" + std::to_string(place.article) + "/" + std::to_string(place.page);
}

void SetStartPlace(const Place& place) { startPlace = place; }

std::string StartIssueFile() {
  if (startPlace.issue.empty()) return CurrentIssueFile();
  // The stem is looked up as its ".003" file; the first match is used.
  const auto found = machine::FindFiles("", startPlace.issue + ".003");
  return found.empty() ? CurrentIssueFile() : found.front();
}

bool ChooseStartIssue(std::string& error) {
  if (startPlace.issue.empty()) return true;
  const auto found = machine::FindFiles("", startPlace.issue + ".003");
  if (found.empty()) {
    error = "the magazine has no issue " + startPlace.issue;
    startPlace = Place{};
    return false;
  }
  SetCurrentIssueFile(found.front());
  return true;
}

void QueueStartKeys() {
  if (startPlace.article == 0) return;
  // For article 3, page 2 this queues Down twice, Enter, then PgDn once. It counts from article 1,
  // where the main menu starts.
  PushExtended(machine::kScanDown, startPlace.article - 1);
  machine::PushKeyCode(kEnter);
  PushExtended(machine::kScanPgDn, startPlace.page - 1);
  startPlace = Place{};
}

Place CurrentPlace() {
  Place place;
  const std::string& file = CurrentIssueFile();
  // The issue is the current file's name up to its first dot, in upper case.
  place.issue = Upper(std::string_view(file).substr(0, file.find('.')));
  // Until an article with pages is shown, the place stays the title page (article 0, page 0).
  if (ShownArticle() != 0 && content::ShownPages() != 0) {
    place.article = ShownArticle();
    place.page = content::CurrentPage();
  }
  return place;
}

void AnnouncePlace() {
#ifdef __EMSCRIPTEN__
  // Keys still queued (a place being opened) move on at once: only where the
  // reader comes to rest is told.
  if (machine::KeyQueued()) return;
  const Place place = CurrentPlace();
  const std::string where = FormatPlace(place);
  if (where == told) return;
  told = where;
  std::string line = "Issue " + MakeIssueLabel(CurrentIssueFile());
  line += place.article == 0 ? " · title page"
                             : " · article " + std::to_string(place.article) + " · page " +
                                   std::to_string(place.page) + " of " + std::to_string(content::ShownPages());
  const std::string text = PageText(place);
  EM_ASM({
    if (Module.onPlace) Module.onPlace(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2));
  }, where.c_str(), line.c_str(), text.c_str());
#endif
}

void AnnouncePanel([[maybe_unused]] const std::string& line, [[maybe_unused]] const std::string& text) {
#ifdef __EMSCRIPTEN__
  told.clear();
  EM_ASM({
    if (Module.onPanel) Module.onPanel(UTF8ToString($0), UTF8ToString($1));
  }, line.c_str(), text.c_str());
#endif
}

#ifdef __EMSCRIPTEN__
// The browser's Back and Forward within the issue shown: the page asks for an
// article and page, and the reader is led there by the keys a user would press.
extern "C" EMSCRIPTEN_KEEPALIVE void torvex_go(int article, int page) {
  // Out-of-range requests are ignored.
  if (article < 1 || article > kMaxArticle || page < 1 || page > kMaxPage) return;
  const Place place = CurrentPlace();
  if (article == place.article) {
    const int turns = page - place.page;
    // For the same article, only pages are turned: from page 5, a request for page 2 pushes three
    // PgUp, and for page 5 nothing.
    PushExtended(turns > 0 ? machine::kScanPgDn : machine::kScanPgUp, turns > 0 ? turns : -turns);
  } else {
    // Moves are counted from the selected article, not the shown one. After Enter, pages are
    // turned as QueueStartKeys does.
    const int moves = article - SelectedArticle();
    PushExtended(moves > 0 ? machine::kScanDown : machine::kScanUp, moves > 0 ? moves : -moves);
    machine::PushKeyCode(kEnter);
    PushExtended(machine::kScanPgDn, page - 1);
  }
}
#endif

void ResetPlace() {
  startPlace = Place{};
  told.clear();
}

}  // namespace shell
