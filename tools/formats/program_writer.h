// SPDX-License-Identifier: MIT
// Builds a magazine's program file TORVEX.EXE: a leading part of fixed length
// (a readable note, then zeros), the background picture as PCX, and the
// settings record at the end.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

constexpr uint32_t kProgramLeadBytes = 39365;

// settings: empty (no record) or the 13 bytes of a settings record.
// Throws std::invalid_argument for a settings string of another length.
std::string BuildProgramFile(const std::string& pcx, const std::string& settings = {});

}  // namespace tools
