// SPDX-License-Identifier: MIT
#include "shell/page_files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace shell {

void AwaitMagazineFiles() {
#ifdef __EMSCRIPTEN__
  // The page sets magazineArrived to false while files are on their way; a
  // page that says nothing (Node, on the host's files) has them all.
  constexpr unsigned kFrameMs = 16;
  while (EM_ASM_INT({ return Module.magazineArrived === false ? 1 : 0; }) != 0) emscripten_sleep(kFrameMs);
#endif
}

}  // namespace shell
