// SPDX-License-Identifier: MIT
// The commands that build a magazine's files from sources: issue, font,
// picture, program, module and icon. Each takes its command line (args[0] is the
// command's name), reports what it wrote on out and returns the exit code;
// a wrong command line throws UsageError, a refused input or an unwritable
// output another exception, and no output file is left behind then.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

int IssueCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int FontCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int PictureCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ProgramCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ModuleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int IconCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The 13-byte settings record from "device=sb16,port=220,rate=44,volume=200"
// over the initial settings; a setting it cannot read is a UsageError.
std::string SettingsRecord(const std::string& spec);
// Whether PNG bytes carry transparency.
bool PngHasAlpha(const std::string& png);
// The 720x720 colour indices of a PNG (dithered to the palette, with a note on
// err for transparency) or of a PCX.
std::vector<uint8_t> ReadPicture(const std::string& path, std::ostream& err);
// Whether a file name is one the reader's catalogue finds: QXnnyy.003.
bool IsIssueFileName(const std::string& path);

}  // namespace tools
