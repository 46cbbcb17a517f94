// SPDX-License-Identifier: MIT
// The music engine's own module (torvex-music.wasm): libopenmpt's calls, and
// the silent logger and the error handler that ignores, as addresses of this
// module, for the reader to hand to it (music_engine.cpp).
#include <emscripten.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdint>

extern "C" {

EMSCRIPTEN_KEEPALIVE uintptr_t torvex_music_log_silent() { return reinterpret_cast<uintptr_t>(&openmpt_log_func_silent); }

EMSCRIPTEN_KEEPALIVE uintptr_t torvex_music_error_ignore() {
  return reinterpret_cast<uintptr_t>(&openmpt_error_func_ignore);
}

}  // extern "C"
