// SPDX-License-Identifier: MIT
#include "shell/page_files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace shell {

#ifdef __EMSCRIPTEN__
namespace {

// The page's answer for a file: 1 once it is here, 0 while it is on its way
// (the question starts it), -1 when it could not be brought. A page that
// says nothing (Node, on the host's files) has them all.
int FileState(const std::string& name) {
  return EM_ASM_INT({ return Module.magazineFile ? Module.magazineFile(UTF8ToString($0)) : 1; }, name.c_str());
}

}  // namespace

void FetchFileSoon(const std::string& name) { FileState(name); }

void AwaitFile(const std::string& name) {
  constexpr unsigned kFrameMs = 16;
  int state = 0;
  while ((state = FileState(name)) == 0) emscripten_sleep(kFrameMs);
  // The page has said why the file did not come: this reader ends, instead of
  // waiting on in the background for good.
  if (state < 0) emscripten_force_exit(1);
}
#else
void FetchFileSoon(const std::string&) {}
void AwaitFile(const std::string&) {}
#endif

}  // namespace shell
