// SPDX-License-Identifier: MIT
#include "common/arguments.h"

#include <algorithm>

namespace tools {

// Scanning starts at 1 to skip the command's name. A lone "-" is an operand, because of the size
// check. Options and operands may be mixed in any order, and a repeated option keeps its last
// value.
Arguments Split(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                const std::vector<std::string>& valued) {
  Arguments a;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s.size() > 1 && s[0] == '-') {
      if (std::find(flags.begin(), flags.end(), s) != flags.end()) {
        a.options[s] = "";
      } else if (std::find(valued.begin(), valued.end(), s) != valued.end()) {
        // The value is always the next argument, even one that starts with '-'.
        if (i + 1 >= args.size()) throw UsageError(s + " needs a value");
        a.options[s] = args[++i];
      } else {
        throw UsageError("unknown option " + s);
      }
    } else {
      a.operands.push_back(s);
    }
  }
  return a;
}

void Expect(const Arguments& a, size_t count, const std::string& usage) {
  if (a.operands.size() != count) throw UsageError("usage: torvex-tool " + usage);
}

int IntOption(const Arguments& a, const std::string& name, int fallback) {
  auto it = a.options.find(name);
  if (it == a.options.end()) return fallback;
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(it->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Rejects empty, non-numeric, out-of-range and partly numeric values, e.g. "12x", where stoi
  // uses 2 of 3 characters.
  if (used != it->second.size()) throw UsageError(name + " needs a number, not \"" + it->second + "\"");
  return value;
}

}  // namespace tools
