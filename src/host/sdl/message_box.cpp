// SPDX-License-Identifier: MIT
// An error for a user who started the reader without a terminal (from the
// desktop): a message box, shown whether or not the reader's window is open.
#include <SDL.h>

#include "host/host.h"

namespace host {

bool ShowErrorBox(const std::string& message) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "torvex", message.c_str(), nullptr) == 0;
}

}  // namespace host
