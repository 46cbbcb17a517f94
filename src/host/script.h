// SPDX-License-Identifier: MIT
// Input scripts: one event a line, handed to the reader as it asks for input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class ScriptEventKind { Key, Move, Down, Up, Wait, Snap };

struct ScriptEvent {
  ScriptEventKind kind;
  std::vector<uint8_t> codes;  // Key: BIOS codes (one, or 0 and a scan code)
  int x = 0, y = 0;            // Move: screen pixel
  uint32_t count = 0;          // Wait: retraces
  std::string name;            // Snap: file name without .png
  int line = 0;                // source line, for messages
};

// Parses a whole script. `click X Y` becomes Move, Down, Up. On a bad line
// returns false with "line N: ..." in error.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error);

// Input quoted for a message: at most 40 bytes of it, in single quotes, with
// non-printable bytes, quotes and backslashes escaped (\xNN, \', \\), and a
// note of the whole length when it was cut.
std::string QuoteForMessage(std::string_view text);

// The BIOS codes of a key name as scripts write it; empty when unknown.
std::vector<uint8_t> KeyCodesForName(std::string_view name);

}  // namespace host
