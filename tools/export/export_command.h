// SPDX-License-Identifier: MIT
// torvex-tool export: a magazine's content in today's formats.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
