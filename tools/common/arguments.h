// SPDX-License-Identifier: MIT
// Reading a subcommand's command line: options with or without a value, and
// operands. Shared by every torvex-tool command.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

// A command line that cannot be carried out as written (exit code 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Arguments {
  std::map<std::string, std::string> options;
  std::vector<std::string> operands;

  bool Has(const std::string& name) const { return options.count(name) > 0; }
};

// Splits args (args[0] is the command's name) by the known flags and valued
// options; an unknown option or a missing value is a UsageError.
Arguments Split(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                const std::vector<std::string>& valued);

// Refuses a count of operands other than count, showing the usage line.
void Expect(const Arguments& a, size_t count, const std::string& usage);

// The whole-number value of an option, or fallback when it is not given.
int IntOption(const Arguments& a, const std::string& name, int fallback);

}  // namespace tools
