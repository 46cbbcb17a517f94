// SPDX-License-Identifier: MIT
#include "formats/program_writer.h"

#include <stdexcept>

namespace tools {

namespace {

constexpr uint32_t kSettingsBytes = 13;
// The note ends with 1Ah and is padded with zeros to kProgramLeadBytes, so the PCX data start at
// byte 39365.
constexpr char kNote[] =
    "TORVEX.EXE - data file of a torvex magazine.\r\n"
    "The reader runs on Linux and reads this file for its background picture,\r\n"
    "which starts at byte 39365, and for the sound settings in its last 13 bytes.\r\n"
    "It is not a DOS program.\r\n\x1A";

}  // namespace

std::string BuildProgramFile(const std::string& pcx, const std::string& settings) {
  // Only the settings length is checked; the PCX bytes are copied unchanged, and the settings, if
  // any, become the file's last 13 bytes.
  if (!settings.empty() && settings.size() != kSettingsBytes) {
    throw std::invalid_argument("a settings record is 13 bytes");
  }
  std::string out(kNote);
  out.resize(kProgramLeadBytes, '\0');
  out += pcx;
  out += settings;
  return out;
}

}  // namespace tools
