// SPDX-License-Identifier: MIT
// Page text for searching: a text page's rows as Unicode lines, and a matcher
// that finds a pattern in them, case-insensitively unless asked otherwise.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/issue_file.h"

namespace tools {

constexpr int kPageRows = 25;

// The 25 rows of a page with code page 437 folded to Unicode (cell 0 as a
// blank), trailing blanks dropped.
std::array<std::u32string, kPageRows> PageLines(const content::TextPage& page);

std::string ToUtf8(std::u32string_view text);
// False when text is not well-formed UTF-8.
bool FromUtf8(std::string_view text, std::u32string& out);

// Where a match lies in a line: [begin, end) in characters.
using MatchSpan = std::pair<size_t, size_t>;

class TextMatcher {
 public:
  // A literal pattern, or an ECMAScript regular expression. Throws
  // std::invalid_argument for a pattern that is not UTF-8 or not a valid
  // regular expression.
  TextMatcher(std::string_view patternUtf8, bool regex, bool ignoreCase = true);
  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // Whether line matches; spans receives the non-empty matches in order.
  bool Find(const std::u32string& line, std::vector<MatchSpan>& spans) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tools
