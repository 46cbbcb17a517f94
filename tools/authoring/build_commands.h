// The commands that build a magazine's files from sources: issue, font,
// picture, program, module and icon. Each takes its command line (args[0] is the
// command's name), reports what it wrote on out and returns the exit code;
// a wrong command line throws UsageError, a refused input or an unwritable
// output another exception, and no output file is left behind then.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// "device=5,rate=44,volume=200" over the initial settings: the 13-byte
// settings record of a program file. Throws UsageError naming what it cannot read.
std::string SettingsRecord(const std::string& spec);

int IssueCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int FontCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int PictureCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ProgramCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ModuleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int IconCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
