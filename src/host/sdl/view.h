// SPDX-License-Identifier: MIT
// What the SDL event handling (events.cpp) asks of the view that shows the
// picture: the desktop's window (window.cpp) or the browser's canvas
// (web/window.cpp). Not for use outside src/host.
#pragma once

#include <SDL.h>

namespace host::sdl {

SDL_Window* ViewWindow();
// The pointer moved to the given window position.
void ViewPointerMoved(int windowX, int windowY);
// Keys the view takes for itself (full screen, screenshots); true when taken.
bool ViewHotkey(const SDL_Keysym& keysym);
// The window was resized, exposed or otherwise changed.
void ViewWindowChanged();

// Called by the views: starting afresh, an event taken from the queue, and a
// screenshot asked for.
void EventsReset();
void HandleEvent(const SDL_Event& event);
void RequestScreenshot();

}  // namespace host::sdl
