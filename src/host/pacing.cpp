// SPDX-License-Identifier: MIT
// The host's clock and its pacing of the reader's waits, common to every
// backend: the retrace and delays sleep until their moment, a poll for input
// hands over what is due, and a reader that polls without waiting is made to
// wait, so that no loop spins.
#include <time.h>

#include <algorithm>
#include <cstdint>

#include "host/host_state.h"
#include "host/window.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"
#include "machine/waits.h"

namespace host {

namespace {

constexpr uint32_t kCentisPerDay = 24 * 60 * 60 * 100;
// A reader that keeps asking for input without ever waiting is made to wait
// for the retrace after this many polls, so that no loop can spin.
constexpr int kPollsPerWait = 32;
// The text screen's blinking things change every this many 70 Hz frames.
constexpr uint64_t kBlinkFrames = 8;

// The next moment at which the window shows something new without anything
// drawn, or a script's event falls due: the end of the wait for input.
uint64_t NextChangeNs(uint64_t now) {
  const HostState& s = State();
  uint64_t next = s.noticeUntilNs;
  if (s.presentDue) next = std::min(next, NextRetraceNs(s.shownNs));
  if (!GraphicsShown() && machine::ScreenEnabled()) {
    const uint64_t frame = now * kTextHzNum / (kTextHzDen * kNsPerSecond);
    const unsigned __int128 change = (frame / kBlinkFrames + 1) * kBlinkFrames;
    const unsigned __int128 den = kTextHzDen * kNsPerSecond;
    next = std::min(next, static_cast<uint64_t>((change * den + kTextHzNum - 1) / kTextHzNum));
  }
  if (s.scripted && (s.nextEvent < s.script.size() || now < s.eventNotBeforeNs)) {
    next = std::min(next, s.eventNotBeforeNs);
  }
  return std::max(next, now);
}

void SleepUntil(uint64_t t) {
  if (State().headless) {
    HeadlessAdvanceTo(t);
    return;
  }
  Present();
  // A picture held back for the next refresh is shown on the way.
  const HostState& s = State();
  if (s.presentDue && NextRetraceNs(s.shownNs) < t) {
    WindowSleepUntil(s.realStartNs + NextRetraceNs(s.shownNs));
    Present();
  }
  WindowSleepUntil(s.realStartNs + t);
  HandleWindowEvents();
}

// Waits until input could have arrived. Headless the clock moves to the next
// retrace. The window sleeps until an event, or at the latest until the next
// retrace (busy) or the next change NextChangeNs knows of (idle), so that a
// reader waiting for input with nothing moving costs nothing.
void WaitForInput(bool idle) {
  HostState& s = State();
  s.pollsSinceWait = 0;
  if (s.closed) return;
  if (ScriptUsedUp()) {
    Close();
    return;
  }
  const uint64_t now = NowNs();
  if (s.headless) {
    HeadlessAdvanceTo(NextRetraceNs(now));
    return;
  }
  Present();
  const uint64_t until = idle ? NextChangeNs(now) : NextRetraceNs(now);
  const int timeoutMs =
      until == kNever ? -1 : static_cast<int>(std::min<uint64_t>((until - now + kNsPerMs - 1) / kNsPerMs, INT32_MAX));
  if (WindowWaitEvent(timeoutMs)) Close();
  ServiceWindow();
}

}  // namespace

uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t NowNs() { return State().headless ? State().virtualNs : MonotonicNs() - State().realStartNs; }

bool GraphicsShown() { return machine::GetVideoMode() == machine::kGraphicsMode; }

// Retrace k of the current mode begins at ceil(k / rate) seconds; the next
// one after t is the first such moment strictly later than t.
uint64_t NextRetraceNs(uint64_t t) {
  const bool graphics = GraphicsShown();
  const unsigned __int128 num = graphics ? kGraphicsHzNum : kTextHzNum;
  const unsigned __int128 den = (graphics ? kGraphicsHzDen : kTextHzDen) * kNsPerSecond;
  const unsigned __int128 k = t * num / den + 1;
  return static_cast<uint64_t>((k * den + num - 1) / num);
}

uint64_t RetracesNs(uint32_t count) {
  const bool graphics = GraphicsShown();
  const uint64_t num = graphics ? kGraphicsHzNum : kTextHzNum;
  const uint64_t den = graphics ? kGraphicsHzDen : kTextHzDen;
  return count * den * kNsPerSecond / num;
}

TextPhase PhaseNow() { return TextPhaseAtFrame(NowNs() * kTextHzNum / (kTextHzDen * kNsPerSecond)); }

void Close() {
  State().closed = true;
  machine::MouseHostSetButtons(0);
}

}  // namespace host

namespace machine {

using host::State;

void WaitRetrace() {
  State().pollsSinceWait = 0;
  host::SleepUntil(host::NextRetraceNs(host::NowNs()));
}

void Delay(uint32_t milliseconds) {
  State().pollsSinceWait = 0;
  host::SleepUntil(host::NowNs() + milliseconds * host::kNsPerMs);
}

uint64_t ClockMilliseconds() { return host::NowNs() / host::kNsPerMs; }

uint32_t TimeOfDay() {
  return static_cast<uint32_t>((State().startOfDayCentis + host::NowNs() / (host::kNsPerSecond / 100)) %
                               host::kCentisPerDay);
}

void PumpEvents() {
  host::HandleWindowEvents();
  host::DeliverScriptEvents();
  if (++State().pollsSinceWait > host::kPollsPerWait) {
    // A loop that polls without waiting may be animating: it wakes at the next retrace.
    host::WaitForInput(false);
  } else if (State().windowOpen && host::NowNs() >= host::NextRetraceNs(State().lastPresentNs)) {
    // Polling loops that draw as they go are shown once a retrace.
    host::Present();
  }
}

void WaitForEvent() { host::WaitForInput(true); }

bool InputClosed() { return State().closed || (State().acceptBuilds && host::BuildNoticed()); }

void ShowPointerAt(int driverX, int driverY) {
  if (State().windowOpen) host::WindowWarpPointer(driverX + host::kPointerXOffset, driverY);
}

bool VirtualTime() { return State().headless; }

}  // namespace machine
