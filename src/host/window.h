// SPDX-License-Identifier: MIT
// The window backends of the host: on the desktop an SDL window (sdl/) that
// shows the picture at 4:3 (or with square pixels); in the browser the page's
// canvas (the same SDL event handling, with web/ in place of the desktop's
// view). Both turn keys, pointer and buttons into BIOS codes and mouse driver
// state.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace host {

// Uses the options' square pixels, full screen and scale.
bool WindowOpen(const HostOptions& options, std::string& error);
void WindowClose();
// Shows a kScreenWidth-wide picture of the given height, of which only rows
// firstRow..lastRow changed since the last call (the whole picture counts as
// changed when the window needs it or the height changed).
void WindowPresent(const uint32_t* pixels, int height, int firstRow, int lastRow);
// True when the window must be painted again whatever the picture (resized, exposed).
bool WindowNeedsRedraw();
// Handles every pending event; returns true once the window was closed.
bool WindowPumpEvents();
// Sleeps until an event arrives or the timeout ends (-1: no timeout), then
// handles what is pending; returns true once the window was closed.
bool WindowWaitEvent(int timeoutMilliseconds);
// Sleeps until the given CLOCK_MONOTONIC moment (in a browser, handing
// control back to the page meanwhile).
void WindowSleepUntil(uint64_t monotonicNs);
// How often the screenshot key was pressed since the last call (it never reaches the reader).
int WindowTakeScreenshotRequests();
void WindowSetTitle(const std::string& title);
// Ends the window's wait from another thread.
void WindowWake();
// Moves the host pointer over the given screen pixel, if it is over the window.
void WindowWarpPointer(int screenX, int screenY);

}  // namespace host
