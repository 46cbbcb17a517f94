// SPDX-License-Identifier: MIT
// The page's reader plays music through libopenmpt in a WebAssembly module of
// its own, the music engine (torvex-music.js and .wasm), so that the reader's
// first picture does not wait for the music's code: the page brings the
// engine after that picture, or when the reader first asks for it. These are
// the libopenmpt calls the sound system makes, each done by the engine on its
// own memory; a module is the engine's address, which the reader only holds.
// Linked into the page's reader only (the reader under Node has libopenmpt).
#include <emscripten.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The engine: 1 once it is here, 0 while it comes (the question brings it),
// -1 when it could not come (the page has said why), -2 on a page that has
// no engine to give.
EM_JS(int, engine_state, (), {
  if (!Module.musicEngine) return -2;
  const engine = Module.musicEngine();
  if (typeof engine !== "object") return engine;
  Module.music = engine;
  return 1;
});

EM_JS(uint32_t, engine_malloc, (size_t size), { return Module.music._malloc(size); });
EM_JS(void, engine_free, (uint32_t address), { Module.music._free(address); });
EM_JS(void, engine_put, (uint32_t address, const void* bytes, size_t size), {
  Module.music.HEAPU8.set(HEAPU8.subarray(bytes, bytes + size), address);
});
EM_JS(void, engine_get, (void* bytes, uint32_t address, size_t size), {
  HEAPU8.set(Module.music.HEAPU8.subarray(address, address + size), bytes);
});

// The modules made for this reader are kept in a list that the page empties
// when the reader ends, letting go of those it left behind (as a reader does
// that ends at once on a failed file); one no longer listed is not touched.
EM_JS(uint32_t, engine_create, (uint32_t bytes, size_t size, int quiet, uint32_t error, uint32_t ctls), {
  const engine = Module.music;
  const log = quiet ? engine._torvex_music_log_silent() : 0;
  const errors = quiet ? engine._torvex_music_error_ignore() : 0;
  const module = engine._openmpt_module_create_from_memory2(bytes, size, log, 0, errors, 0, error, 0, ctls);
  if (module) (Module.musicModules ||= new Set()).add(module);
  return module;
});
EM_JS(void, engine_destroy, (uint32_t module), {
  if (Module.musicModules.delete(module)) Module.music._openmpt_module_destroy(module);
});
EM_JS(int, engine_set_repeat_count, (uint32_t module, int32_t count), {
  return Module.music._openmpt_module_set_repeat_count(module, count);
});
EM_JS(double, engine_set_position_seconds, (uint32_t module, double seconds), {
  return Module.music._openmpt_module_set_position_seconds(module, seconds);
});
EM_JS(size_t, engine_read, (uint32_t module, int32_t rate, size_t count, uint32_t out, int stereo), {
  const engine = Module.music;
  if (!Module.musicModules.has(module)) return 0;
  return stereo ? engine._openmpt_module_read_interleaved_stereo(module, rate, count, out)
                : engine._openmpt_module_read_mono(module, rate, count, out);
});

uint32_t Address(openmpt_module* module) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module)); }

// One buffer in the engine for the samples it mixes, grown as needed; the
// page lets go of it with the reader's modules.
EM_JS(uint32_t, engine_scratch, (size_t size), {
  const engine = Module.music;
  if (Module.musicScratch) engine._free(Module.musicScratch);
  return Module.musicScratch = engine._malloc(size);
});
uint32_t scratch = 0;
size_t scratchBytes = 0;

size_t Read(openmpt_module* module, int32_t rate, size_t count, int16_t* out, int channels) {
  const size_t bytes = count * static_cast<size_t>(channels) * sizeof(int16_t);
  if (bytes > scratchBytes) {
    scratch = engine_scratch(bytes);
    scratchBytes = scratch ? bytes : 0;
    if (!scratch) return 0;
  }
  const size_t got = engine_read(Address(module), rate, count, scratch, channels == 2);
  engine_get(out, scratch, got * static_cast<size_t>(channels) * sizeof(int16_t));
  return got;
}

// Appends bytes to a block bound for the engine at base; returns where they will stand there.
uint32_t Append(std::vector<uint8_t>& block, uint32_t base, const void* bytes, size_t size) {
  const size_t at = block.size();
  block.resize(at + size);
  std::memcpy(block.data() + at, bytes, size);
  return base + static_cast<uint32_t>(at);
}

}  // namespace

extern "C" {

// The engine's own silent logger and error handler stand for these two.
void openmpt_log_func_silent(const char*, void*) {}
int openmpt_error_func_ignore(int, void*) { return OPENMPT_ERROR_FUNC_RESULT_NONE; }

openmpt_module* openmpt_module_create_from_memory2(const void* filedata, size_t filesize, openmpt_log_func logfunc,
                                                   void*, openmpt_error_func errfunc, void*, int* error,
                                                   const char** error_message, const openmpt_module_initial_ctl* ctls) {
  // The engine's messages stay in the engine.
  if (error_message) *error_message = nullptr;
  int state = 0;
  while ((state = engine_state()) == 0) emscripten_sleep(16);
  // One whose engine could not come has said why, and this reader ends, as
  // on a file that could not come; a page with no engine to give gets no
  // module, which the reader reports.
  if (state == -1) emscripten_force_exit(1);
  if (state < 0) {
    if (error) *error = OPENMPT_ERROR_GENERAL;
    return nullptr;
  }

  // The module's bytes, the initial settings' texts, their table and the
  // error code, in one block at one address of the engine's.
  size_t count = 0;
  size_t texts = 0;
  for (const openmpt_module_initial_ctl* c = ctls; c && c->ctl; ++c, ++count) {
    texts += std::strlen(c->ctl) + 1 + std::strlen(c->value) + 1;
  }
  const size_t blockBytes = filesize + texts + 3 + (count + 1) * 2 * sizeof(uint32_t) + sizeof(int32_t);
  const uint32_t base = engine_malloc(blockBytes);
  if (!base) {
    if (error) *error = OPENMPT_ERROR_OUT_OF_MEMORY;
    return nullptr;
  }
  std::vector<uint8_t> block;
  block.reserve(blockBytes);
  Append(block, base, filedata, filesize);
  std::vector<uint32_t> table;
  for (const openmpt_module_initial_ctl* c = ctls; c && c->ctl; ++c) {
    table.push_back(Append(block, base, c->ctl, std::strlen(c->ctl) + 1));
    table.push_back(Append(block, base, c->value, std::strlen(c->value) + 1));
  }
  table.insert(table.end(), {0, 0});
  block.resize((block.size() + 3) & ~size_t{3});  // the table and the code on 4-byte boundaries
  const uint32_t tableAt = Append(block, base, table.data(), table.size() * sizeof(uint32_t));
  const int32_t none = OPENMPT_ERROR_OK;
  const uint32_t errorAt = Append(block, base, &none, sizeof none);
  engine_put(base, block.data(), block.size());

  const bool quiet = logfunc == openmpt_log_func_silent && errfunc == openmpt_error_func_ignore;
  const uint32_t module = engine_create(base, filesize, quiet, errorAt, ctls ? tableAt : 0);
  if (error) engine_get(error, errorAt, sizeof(int32_t));
  engine_free(base);
  return reinterpret_cast<openmpt_module*>(static_cast<uintptr_t>(module));
}

void openmpt_module_destroy(openmpt_module* mod) {
  if (mod) engine_destroy(Address(mod));
}

int openmpt_module_set_repeat_count(openmpt_module* mod, int32_t repeat_count) {
  return engine_set_repeat_count(Address(mod), repeat_count);
}

double openmpt_module_set_position_seconds(openmpt_module* mod, double seconds) {
  return engine_set_position_seconds(Address(mod), seconds);
}

size_t openmpt_module_read_interleaved_stereo(openmpt_module* mod, int32_t samplerate, size_t count,
                                              int16_t* interleaved_stereo) {
  return Read(mod, samplerate, count, interleaved_stereo, 2);
}

size_t openmpt_module_read_mono(openmpt_module* mod, int32_t samplerate, size_t count, int16_t* mono) {
  return Read(mod, samplerate, count, mono, 1);
}

}  // extern "C"
