// SPDX-License-Identifier: MIT
// The module tool's text form. What it accepts is written as a DMF module,
// and the reader's loader must accept that module as it stands.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "formats/dmf_writer.h"
#include "authoring/module_text.h"
#include "machine/sound_system_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes;
  try {
    const tools::ModuleText text = tools::ParseModuleText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    bytes = tools::WriteDmf(text.module);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  if (const uint8_t code = machine::WalkDmf(bytes); code != machine::kLoadOk) {
    fuzz::Fail("the loader refuses a module the tool wrote, code " + std::to_string(code));
  }
  return 0;
}
