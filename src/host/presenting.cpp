// Presenting the machine's screen: only when something that is shown has
// changed, the window's title with its notices, snapshots and screenshots.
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

// The machine state the picture is made of, as last presented. An idle reader
// presents at every retrace; comparing this state is far cheaper than
// rendering the frame again.
std::vector<uint8_t> shownState;
TextPhase shownPhase{true, true};

// Compares the current state with the one last presented and keeps it.
bool StateChanged(TextPhase phase) {
  std::vector<uint8_t> state;
  state.reserve(4 * machine::kScreenWidth / 8 * machine::kScreenHeight + 16);
  state.push_back(machine::GetVideoMode());
  state.push_back(machine::ScreenEnabled() ? 1 : 0);
  if (GraphicsShown()) {
    for (const auto& plane : machine::Video().plane) {
      state.insert(state.end(), plane.begin(), plane.begin() + machine::kRowBytes * machine::kScreenHeight);
    }
  } else {
    const machine::TextScreen& text = machine::Text();
    state.insert(state.end(), text.mem.begin(), text.mem.end());
    state.insert(state.end(), {text.cursorColumn, text.cursorRow, text.maxScanLine,
                               static_cast<uint8_t>(phase.blinkVisible), static_cast<uint8_t>(phase.cursorVisible)});
  }
  if (state == shownState) return false;
  shownState = std::move(state);
  return true;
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
  s.lastPresentNs = NowNs();
  if (!s.windowOpen) return;
  const TextPhase phase = PhaseNow();
  // Nothing drawn and no blink moved on: no need to look at the memories at all.
  const bool blinked = !GraphicsShown() && (phase.blinkVisible != shownPhase.blinkVisible ||
                                             phase.cursorVisible != shownPhase.cursorVisible);
  shownPhase = phase;
  if (!machine::TakeVideoTouched() && !blinked && !WindowNeedsRedraw()) return;
  if (!StateChanged(phase) && !WindowNeedsRedraw()) return;
  const int height = RenderScreen(phase, frame.data());
  WindowPresent(frame.data(), height);
}

void ForgetShownPicture() {
  shownState.clear();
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
