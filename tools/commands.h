// SPDX-License-Identifier: MIT
// The torvex-tool command: builds the files of a magazine from sources.
// Subcommands issue, font, picture, program, module and icon; see ToolHelp().
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// Runs the command line (without the program name). Messages go to out,
// errors to err as "torvex-tool COMMAND: problem". Returns the exit code: 0
// done, 1 the input was refused or a file could not be written (no output
// file is left behind then), 2 the command line was wrong.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
std::string ToolHelp();

}  // namespace tools
