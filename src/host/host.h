// SPDX-License-Identifier: MIT
// The host: what shows and plays the machine on today's systems. It presents
// the screen whenever the reader waits, paces the waits, keeps the clock, hands
// over a script's events and writes snapshots and screenshots. Its backends
// sit behind this header: headless (virtual time), the SDL window (sdl/), and
// the browser (web/: the same SDL code compiled with Emscripten, plus what a
// page needs). The host may use the machine, SDL, POSIX and libpng; the
// reader's folders start and stop it here and never learn which backend runs.
#pragma once

#include <cstdint>
#include <string>

namespace host {

constexpr int kMaxWindowScale = 8;

// How the window brings the screen to its size: sharp (whole-number
// nearest-neighbour enlargement, then bilinear to the size), nearest or linear.
enum class ScaleFilter { Sharp, Nearest, Linear };

struct HostOptions {
  bool headless = false;
  bool squarePixels = false;
  std::string scriptPath;  // input events, one a line
  std::string snapDir;     // where `snap NAME` writes NAME.png
  std::string recordPath;  // headless: audio written as WAV
  bool fullscreen = false;
  int scale = 0;              // window N times the screen's size; 0: the default size
  ScaleFilter filter = ScaleFilter::Sharp;
  std::string title;          // the magazine's name, in the window title
  std::string screenshotDir;  // where the screenshot key (F12, Ctrl+F5) saves
  bool watch = false;         // reopen the magazine when a build has written it again
};

// Returns false with a message when the backend cannot start.
bool HostStart(const HostOptions& options, std::string& error);
void HostStop();
bool HostHeadless();
// Whether standard output is a terminal (the end page is printed there too).
bool StdoutIsTerminal();

// The issue shown (its label), named in the window title after the magazine.
void HostSetTitleDetail(const std::string& detail);

// Writes the screen as shown (720x480 or 720x400) as a PNG.
bool SnapScreen(const std::string& path);
// Keeps the final text screen up until a key, a click or closing.
void WaitForDismiss();
// Shows an error in a message box (for a start from the desktop, where no one
// reads standard error); false where no box could be shown.
bool ShowErrorBox(const std::string& message);

// With HostOptions::watch the host watches the magazine's folder (the
// current directory) for the notice a build leaves. While builds are
// accepted, a notice reads as the end of input, so that every panel and menu
// the reader has open unwinds as on leaving; TakeBuildNotice then tells the
// two apart, and input goes on.
void AcceptBuilds(bool accept);
// True, once, when a build's notice ended the input (and the user did not).
bool TakeBuildNotice();

// Resets the host model for tests (headless, no script).
void ResetHost();

}  // namespace host
