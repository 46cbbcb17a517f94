// SPDX-License-Identifier: MIT
// Input scripts: parsed whole; a refusal names its line in a short message
// with no control bytes, whatever the script held; what is accepted is
// events the reader can carry out.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/script.h"

namespace {

bool HasControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<host::ScriptEvent> events;
  std::string error;
  if (!host::ParseScript(text, events, error)) {
    if (error.rfind("line ", 0) != 0) fuzz::Fail("a refusal without its line: " + error);
    if (!events.empty()) fuzz::Fail("a refused script left events");
    // A line number, the problem and a quote cut to a sane length.
    if (error.size() > 300) fuzz::Fail("a refusal of " + std::to_string(error.size()) + " bytes");
    if (HasControlBytes(error)) fuzz::Fail("a refusal that shows control bytes");
    return 0;
  }
  int line = 0;
  for (const host::ScriptEvent& event : events) {
    if (event.line < line) fuzz::Fail("events out of order");
    line = event.line;
    switch (event.kind) {
      case host::ScriptEventKind::Key:
        if (event.codes.empty() || event.codes.size() > 2) fuzz::Fail("a key without its codes");
        break;
      case host::ScriptEventKind::Move:
        if (event.x < 0 || event.x > 65535 || event.y < 0 || event.y > 65535) fuzz::Fail("a move off range");
        break;
      case host::ScriptEventKind::Snap:
        if (event.name.empty() || event.name.find('/') != std::string::npos || HasControlBytes(event.name)) {
          fuzz::Fail("an unsafe snapshot name");
        }
        break;
      default:
        break;
    }
  }
  return 0;
}
