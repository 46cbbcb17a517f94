// SPDX-License-Identifier: MIT
// torvex-tool: builds the files of a magazine (issues, glyph sheet, picture,
// program file, music) from sources.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tools::RunTool(args, std::cout, std::cerr);
}
