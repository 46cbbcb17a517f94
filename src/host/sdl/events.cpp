// SPDX-License-Identifier: MIT
// The SDL events of the window, the same on the desktop and in the browser:
// keys and text become BIOS codes, the pointer and buttons the mouse driver's
// state; what concerns the picture goes to the view.
#include <SDL.h>

#include <string>

#include "host/sdl/keys.h"
#include "host/sdl/view.h"
#include "host/window.h"

namespace host {

namespace {

bool closed = false;
int screenshotRequests = 0;

}  // namespace

namespace sdl {

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed = true;
      break;
    case SDL_WINDOWEVENT:
      sdl::ViewWindowChanged();
      break;
    case SDL_KEYDOWN:
      if (!sdl::ViewHotkey(event.key.keysym)) SdlKeyDown(event.key.keysym);
      break;
    case SDL_TEXTINPUT:
      SdlTextTyped(event.text.text);
      break;
    case SDL_MOUSEMOTION:
      sdl::ViewPointerMoved(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      sdl::ViewPointerMoved(event.button.x, event.button.y);
      SdlButtonChanged(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    default:
      break;
  }
}

void EventsReset() {
  closed = false;
  screenshotRequests = 0;
  SdlButtonsReset();
}

void RequestScreenshot() { ++screenshotRequests; }

}  // namespace sdl

bool WindowPumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) sdl::HandleEvent(event);
  return closed;
}

int WindowTakeScreenshotRequests() {
  const int requests = screenshotRequests;
  screenshotRequests = 0;
  return requests;
}

void WindowSetTitle(const std::string& title) {
  if (sdl::ViewWindow() != nullptr) SDL_SetWindowTitle(sdl::ViewWindow(), title.c_str());
}

}  // namespace host
