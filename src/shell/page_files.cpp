// SPDX-License-Identifier: MIT
#include "shell/page_files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace shell {

#ifdef __EMSCRIPTEN__
namespace {

// The page's answer for a file: 1 once it is here, 0 while it is on its way
// (the question starts it). A page that says nothing (Node, on the host's
// files) has them all.
bool FileHere(const std::string& name) {
  return EM_ASM_INT({ return Module.magazineFile ? Module.magazineFile(UTF8ToString($0)) : 1; }, name.c_str()) != 0;
}

}  // namespace

void FetchFileSoon(const std::string& name) { FileHere(name); }

void AwaitFile(const std::string& name) {
  constexpr unsigned kFrameMs = 16;
  while (!FileHere(name)) emscripten_sleep(kFrameMs);
}
#else
void FetchFileSoon(const std::string&) {}
void AwaitFile(const std::string&) {}
#endif

}  // namespace shell
