// SPDX-License-Identifier: MIT
// An error for a user who started the reader without a terminal (from the
// desktop): a message box, shown whether or not the reader's window is open.
#include <SDL.h>

#include "host/host.h"

namespace host {

bool ShowErrorBox(const std::string& message) {
#ifdef __EMSCRIPTEN__
  // The page reports a magazine it cannot hand over in its own way.
  (void)message;
  return false;
#else
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "torvex", message.c_str(), nullptr) == 0;
#endif
}

}  // namespace host
