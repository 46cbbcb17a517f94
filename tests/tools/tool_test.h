// SPDX-License-Identifier: MIT
// Shared by the tool tests: running torvex-tool's commands in-process and
// looking at what they leave behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "machine/sound_system.h"

namespace tool_test {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

inline ToolRun Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = tools::RunTool(args, out, err);
  return {code, out.str(), err.str()};
}

// The names in dir, for checking that a refused command left nothing behind.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The demo magazine's sources in the repository.
// The player's answer to a module file in the current directory.
inline uint8_t LoadInPlayer(const std::string& name) {
  machine::PlayerInit(machine::PlayerConfig{0, 0x220, 5, 1, 44, 0, 0, 0});
  const uint8_t result = machine::PlayerLoad(name);
  machine::PlayerFreeModule();
  machine::PlayerDone();
  return result;
}

inline std::filesystem::path DemoDir() { return std::filesystem::path(TORVEX_SOURCE_DIR) / "demo"; }

}  // namespace tool_test
