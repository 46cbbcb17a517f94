// SPDX-License-Identifier: MIT
// Starting and stopping the host: the choice between the window and headless
// backends, the script and the recording, and the wait at the end page.
#include "host/host.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_state.h"
#include "host/window.h"
#include "machine/dos_file.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/sound_system.h"
#include "machine/waits.h"

namespace host {

namespace {

uint32_t WallClockCentis() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return static_cast<uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100) +
         static_cast<uint32_t>(ts.tv_nsec / 10000000);
}

}  // namespace

HostState& State() {
  static HostState state;
  return state;
}

bool HostStart(const HostOptions& options, std::string& error) {
  ResetHost();
  HostState& s = State();
  s.headless = options.headless;
  s.scripted = s.headless || !options.scriptPath.empty();
  if (!options.snapDir.empty()) {
    // Made absolute now, so that later changes of the working directory do not
    // move it; where the absolute path is beyond the system's limit, as given.
    std::error_code failure;
    s.snapDirectory = std::filesystem::absolute(options.snapDir, failure).string();
    if (failure || machine::CurrentDirectoryPath(options.snapDir.size()) == "./") s.snapDirectory = options.snapDir;
    failure.clear();
    std::filesystem::create_directories(s.snapDirectory, failure);
    if (failure) {
      error = "cannot use the snapshot directory " + options.snapDir + ": " + failure.message();
      return false;
    }
  }
  if (!options.scriptPath.empty() && !LoadScript(options.scriptPath, error)) return false;
  if (!options.recordPath.empty()) {
    if (!s.headless) {
      error = "--record works only with --headless";
      return false;
    }
    if (!machine::SetAudioRecordPath(options.recordPath)) {
      error = "cannot write the recording " + options.recordPath + ": " + std::strerror(errno);
      return false;
    }
  }
  s.screenshotDirectory = options.screenshotDir.empty() ? "." : options.screenshotDir;
  s.titleName = options.title;
  if (!s.headless) {
    if (!WindowOpen(options, error)) return false;
    s.windowOpen = true;
    ShowTitle();
  }
  if (options.watch && !StartBuildWatch(s.windowOpen, error)) {
    HostStop();
    return false;
  }
  s.realStartNs = MonotonicNs();
  // Headless, the day is as virtual as the clock: it starts at midnight, so
  // that a script gives the same session, and the same recording, every time.
  s.startOfDayCentis = s.headless ? 0 : WallClockCentis();
  return true;
}

void HostStop() {
  StopBuildWatch();
  machine::FinishAudioRecording();
  if (State().windowOpen) WindowClose();
  State().windowOpen = false;
}

bool HostHeadless() { return State().headless; }

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void WaitForDismiss() {
  HostState& s = State();
#ifdef __EMSCRIPTEN__
  // In a browser the canvas keeps the end page and the page offers to read again.
  if (!s.headless) {
    Present();
    return;
  }
#endif
  machine::FlushKeys();
  uint16_t buttonsBefore = machine::MouseGetState().buttons;
  for (;;) {
    HandleWindowEvents();
    DeliverScriptEvents();
    if (s.closed) return;
    // Headless, only the end of the script ends the wait, so that its
    // remaining events (a last snapshot) still run.
    if (!s.headless) {
      const uint16_t buttons = machine::MouseGetState().buttons;
      if (machine::KeyQueued() || (buttons & ~buttonsBefore) != 0) {
        machine::FlushKeys();
        return;
      }
      buttonsBefore = buttons;
    }
    machine::WaitForEvent();
  }
}

void AcceptBuilds(bool accept) { State().acceptBuilds = accept; }

bool TakeBuildNotice() {
  HostState& s = State();
  if (s.closed || !s.acceptBuilds || !BuildNoticed()) return false;
  ClearBuildNotice();
  return true;
}

void ResetHost() {
  HostStop();
  State() = HostState{};
  State().realStartNs = MonotonicNs();
  ForgetShownPicture();
}

}  // namespace host
