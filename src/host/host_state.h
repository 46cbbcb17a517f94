// SPDX-License-Identifier: MIT
// What the host's own files share: its state and the steps of presenting,
// pacing and handing over script events. Not for use outside src/host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/screen_render.h"
#include "host/script.h"

namespace host {

constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kNever = UINT64_MAX;
// Refresh rates as fractions of Hz: 59.15 in graphics, 70 in text mode.
constexpr uint64_t kGraphicsHzNum = 5915, kGraphicsHzDen = 100;
constexpr uint64_t kTextHzNum = 70, kTextHzDen = 1;
// The driver's x is shown this many pixels to the right.
constexpr int kPointerXOffset = 80;

struct HostState {
  bool headless = true;
  bool windowOpen = false;
  bool closed = false;
  // Headless: the clock is virtual; with a window it follows CLOCK_MONOTONIC from the start.
  uint64_t virtualNs = 0;
  uint64_t realStartNs = 0;
  uint32_t startOfDayCentis = 0;
  uint64_t lastPresentNs = 0;
  // When a picture was last shown, and whether one is held back until the
  // next refresh.
  uint64_t shownNs = 0;
  bool presentDue = false;
  int pollsSinceWait = 0;

  // Without a script the headless host has nothing to give, so it counts as used up.
  bool scripted = true;
  std::vector<ScriptEvent> script;
  std::string scriptPath;
  size_t nextEvent = 0;
  uint64_t eventNotBeforeNs = 0;
  std::string snapDirectory = ".";

  std::string screenshotDirectory = ".";
  std::string titleName;
  std::string titleDetail;
  std::string titleNotice;
  uint64_t noticeUntilNs = kNever;

  // --watch: whether a build's notice ends the reader's input (while the main menu runs).
  bool acceptBuilds = false;
};
HostState& State();

// The clock (pacing.cpp).
uint64_t MonotonicNs();
uint64_t NowNs();
bool GraphicsShown();
uint64_t NextRetraceNs(uint64_t t);
uint64_t RetracesNs(uint32_t count);
TextPhase PhaseNow();
void Close();

// Presenting (presenting.cpp).
void Present();
void ForgetShownPicture();
void ShowTitle();
// What the window's events asked of the host itself, and the title's notice running out.
void ServiceWindow();
void HandleWindowEvents();

// Script events (script_events.cpp).
bool LoadScript(const std::string& path, std::string& error);
bool ScriptUsedUp();
void DeliverScriptEvents();

// Watching the magazine's folder for a build's notice (build_watch.cpp).
// wakeWindow: a notice also wakes the window's wait.
#ifdef __EMSCRIPTEN__
// A page has no folder to watch.
inline bool StartBuildWatch(bool, std::string& error) {
  error = "a page cannot watch for builds";
  return false;
}
inline void StopBuildWatch() {}
inline bool BuildNoticed() { return false; }
inline void ClearBuildNotice() {}
#else
bool StartBuildWatch(bool wakeWindow, std::string& error);
void StopBuildWatch();
bool BuildNoticed();
void ClearBuildNotice();
#endif

// The headless backend (headless.cpp): time passes without sleeping.
void HeadlessAdvanceTo(uint64_t t);

}  // namespace host
