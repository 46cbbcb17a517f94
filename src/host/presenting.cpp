// SPDX-License-Identifier: MIT
// Presenting the machine's screen: only when something that is shown has
// changed, the window's title with its notices, snapshots and screenshots.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/host.h"
#include "host/host_state.h"
#include "host/screenshot.h"
#include "host/snapshot.h"
#include "host/window.h"
#include "machine/vga.h"

namespace host {

namespace {

// How long the window title tells where a screenshot went.
constexpr uint64_t kNoticeNs = 4 * kNsPerSecond;

std::vector<uint32_t> frame(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight);

// The machine state the picture is made of, as last presented: the mode and
// the display switch, then the graphics rows (four planes each) or the text
// screen. Comparing it finds the rows that changed, far cheaper than
// rendering the frame again.
std::vector<uint8_t> shownState;
TextPhase shownPhase{true, true};

constexpr size_t kStateHeader = 2;
constexpr size_t kPlaneRowBytes = machine::kRowBytes;
constexpr size_t kStateRowBytes = 4 * kPlaneRowBytes;

struct ChangedRows {
  int first, last;  // first > last: nothing changed
};

// Compares the current state with the one last presented, keeps it, and
// returns the picture rows that changed (all of them unless in graphics with
// the same mode and display switch).
ChangedRows StateChanged(TextPhase phase, int height) {
  const uint8_t header[kStateHeader] = {machine::GetVideoMode(), static_cast<uint8_t>(machine::ScreenEnabled())};
  const bool sameHeader = shownState.size() >= kStateHeader && std::equal(header, header + kStateHeader, shownState.begin());
  const ChangedRows all{0, height - 1};
  if (GraphicsShown() && machine::ScreenEnabled()) {
    const size_t size = kStateHeader + kStateRowBytes * machine::kScreenHeight;
    const bool fresh = !sameHeader || shownState.size() != size;
    if (fresh) shownState.assign(size, 0);
    std::copy(header, header + kStateHeader, shownState.begin());
    const machine::VideoMemory& video = machine::Video();
    ChangedRows rows{height, -1};
    for (int y = 0; y < machine::kScreenHeight; ++y) {
      uint8_t* kept = shownState.data() + kStateHeader + kStateRowBytes * y;
      bool changed = fresh;
      for (int plane = 0; plane < 4; ++plane) {
        const uint8_t* now = video.plane[plane].data() + kPlaneRowBytes * y;
        uint8_t* before = kept + kPlaneRowBytes * plane;
        if (!std::equal(now, now + kPlaneRowBytes, before)) {
          std::copy(now, now + kPlaneRowBytes, before);
          changed = true;
        }
      }
      if (changed) {
        rows.first = std::min(rows.first, y);
        rows.last = y;
      }
    }
    return fresh ? all : rows;
  }
  std::vector<uint8_t> state(header, header + kStateHeader);
  if (machine::ScreenEnabled()) {
    const machine::TextScreen& text = machine::Text();
    state.insert(state.end(), text.mem.begin(), text.mem.end());
    state.insert(state.end(), {text.cursorColumn, text.cursorRow, text.maxScanLine,
                               static_cast<uint8_t>(phase.blinkVisible), static_cast<uint8_t>(phase.cursorVisible)});
  }
  if (state == shownState) return ChangedRows{1, 0};
  shownState = std::move(state);
  return all;
}

void TakeScreenshot() {
  HostState& s = State();
  std::vector<uint32_t> pixels(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight);
  const int height = RenderScreen(PhaseNow(), pixels.data());
  std::string path, error;
  if (SaveScreenshot(s.screenshotDirectory, pixels.data(), machine::kScreenWidth, height, path, error)) {
    s.titleNotice = "Screenshot saved to " + path;
  } else {
    s.titleNotice = "Screenshot failed";
    std::fprintf(stderr, "torvex: screenshot: %s\n", error.c_str());
  }
  s.noticeUntilNs = NowNs() + kNoticeNs;
  ShowTitle();
}

}  // namespace

void Present() {
  HostState& s = State();
  const uint64_t now = NowNs();
  s.lastPresentNs = now;
  if (!s.windowOpen) return;
  // At most one picture a refresh: what is drawn meanwhile (a burst of
  // pointer motion) waits for the next one, which the waits keep.
  if (now < NextRetraceNs(s.shownNs) && !WindowNeedsRedraw()) {
    s.presentDue = true;
    return;
  }
  s.presentDue = false;
  const TextPhase phase = PhaseNow();
  // Nothing drawn and no blink moved on: no need to look at the memories at all.
  const bool blinked = !GraphicsShown() && (phase.blinkVisible != shownPhase.blinkVisible ||
                                             phase.cursorVisible != shownPhase.cursorVisible);
  shownPhase = phase;
  if (!machine::TakeVideoTouched() && !blinked && !WindowNeedsRedraw()) return;
  const int height = GraphicsShown() ? machine::kScreenHeight : kTextScreenHeight;
  ChangedRows rows = StateChanged(phase, height);
  if (rows.first > rows.last && !WindowNeedsRedraw()) {
    machine::TakeVideoTouched();  // the reads above
    return;
  }
  if (GraphicsShown() && machine::ScreenEnabled()) {
    if (rows.first <= rows.last) RenderGraphicsRows(machine::Video(), rows.first, rows.last, frame.data());
  } else {
    RenderScreen(phase, frame.data());
  }
  // The presenter's own reads of the memories are not changes.
  machine::TakeVideoTouched();
  s.shownNs = now;
  WindowPresent(frame.data(), height, rows.first, rows.last);
}

void ForgetShownPicture() {
  shownState.clear();
  State().presentDue = false;
  shownPhase = TextPhase{true, true};
}

void ShowTitle() {
  const HostState& s = State();
  std::string title = s.titleNotice.empty() ? s.titleName : s.titleNotice;
  if (s.titleNotice.empty() && !s.titleDetail.empty()) title += (title.empty() ? "issue " : ", issue ") + s.titleDetail;
  WindowSetTitle(title.empty() ? "torvex" : title + " - torvex");
}

void ServiceWindow() {
  HostState& s = State();
  for (int n = WindowTakeScreenshotRequests(); n > 0; --n) TakeScreenshot();
  if (s.noticeUntilNs != kNever && NowNs() >= s.noticeUntilNs) {
    s.noticeUntilNs = kNever;
    s.titleNotice.clear();
    ShowTitle();
  }
}

void HandleWindowEvents() {
  if (!State().windowOpen) return;
  if (WindowPumpEvents()) Close();
  ServiceWindow();
}

void HostSetTitleDetail(const std::string& detail) {
  State().titleDetail = detail;
  if (State().windowOpen) ShowTitle();
}

bool SnapScreen(const std::string& path) {
  std::vector<uint32_t> pixels(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight);
  const int height = RenderScreen(PhaseNow(), pixels.data());
  std::string error;
  if (!WritePng(path, pixels.data(), machine::kScreenWidth, height, error)) {
    std::fprintf(stderr, "torvex: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace host
