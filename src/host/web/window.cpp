// SPDX-License-Identifier: MIT
// The browser's view of the window: the page's canvas holds the picture at
// its own size (720x480, or 720x400 in text mode), so that what the canvas
// holds is exactly the screen; the page scales it to 4:3 in crisp steps and
// offers full screen. Keys reach the reader while the canvas has the focus.
// The SDL event handling is the desktop's (sdl/events.cpp).
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <string>

#include "host/host_state.h"
#include "host/sdl/view.h"
#include "host/window.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"

namespace host {

namespace {

SDL_Window* window = nullptr;
int pictureHeight = 0;

}  // namespace

namespace sdl {

SDL_Window* ViewWindow() { return window; }

void ViewPointerMoved(int x, int y) {
  // SDL reports canvas pixels, whatever size the page shows the canvas at.
  machine::MouseHostMoveTo(x - kPointerXOffset, std::min(y, pictureHeight - 1));
}

// The page has its own full screen button; the browser saves the canvas itself.
bool ViewHotkey(const SDL_Keysym&) { return false; }

// The canvas keeps its picture whatever happens to the page.
void ViewWindowChanged() {}

}  // namespace sdl

bool WindowOpen(const HostOptions&, std::string& error) {
  pictureHeight = 0;
  sdl::EventsReset();
  // Keys are taken from the canvas only, so the rest of the page keeps its own.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  // The reader yields to the page in its own waits only: SDL's own yields
  // (when presenting, when polling) are reached through its drivers' calls
  // by pointer, which asyncify does not instrument (web/reader.cmake).
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot use the page's canvas: ") + SDL_GetError();
    return false;
  }
  window = SDL_CreateWindow("torvex", 0, 0, machine::kScreenWidth, machine::kScreenHeight, 0);
  if (window == nullptr) {
    error = std::string("cannot use the page's canvas: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return true;
}

void WindowClose() {
  // SDL empties the canvas it lets go of; the page keeps the last picture.
  EM_ASM({
    if (Module.onWindowClosing) Module.onWindowClosing();
  });
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowPresent(const uint32_t* pixels, int height, int, int) {
  if (window == nullptr) return;
  if (height != pictureHeight) {
    SDL_SetWindowSize(window, machine::kScreenWidth, height);
    pictureHeight = height;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_ConvertPixels(machine::kScreenWidth, height, SDL_PIXELFORMAT_ARGB8888, pixels, machine::kScreenWidth * 4,
                    surface->format->format, surface->pixels, surface->pitch);
  SDL_UpdateWindowSurface(window);
  EM_ASM({
    if (Module.onPicture) Module.onPicture($0, $1);
  }, machine::kScreenWidth, height);
}

// The canvas keeps its picture; nothing asks for it to be drawn again.
bool WindowNeedsRedraw() { return false; }

// Events arrive only while the page has control, so the wait hands it over,
// a frame at a time while there is no timeout, until something arrives: an
// event, or keys the page queued (the browser's Back and Forward).
bool WindowWaitEvent(int timeoutMilliseconds) {
  constexpr unsigned kFrameMs = 16;
  if (timeoutMilliseconds >= 0) {
    emscripten_sleep(static_cast<unsigned>(timeoutMilliseconds));
    return WindowPumpEvents();
  }
  while (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && !machine::KeyQueued()) emscripten_sleep(kFrameMs);
  return WindowPumpEvents();
}

// A page must hand control back to the browser to sleep.
void WindowSleepUntil(uint64_t monotonicNs) {
  const uint64_t now = MonotonicNs();
  emscripten_sleep(static_cast<unsigned>(monotonicNs > now ? (monotonicNs - now + kNsPerMs - 1) / kNsPerMs : 0));
}

// A page cannot move the pointer.
void WindowWarpPointer(int, int) {}

}  // namespace host
