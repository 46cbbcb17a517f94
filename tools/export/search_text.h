// SPDX-License-Identifier: MIT
// Page text for searching: a text page's rows as code page 437 lines and as
// Unicode lines, and a matcher that finds a pattern in code page 437 text,
// case-insensitively unless asked otherwise.
#pragma once

#include <array>
#include <locale>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/issue_file.h"

namespace tools {

constexpr int kPageRows = 25;
constexpr int kPageColumns = 80;

// The 25 rows of a page with code page 437 folded to Unicode (cell 0 as a
// blank), trailing blanks dropped.
std::array<std::u32string, kPageRows> PageLines(const content::TextPage& page);

// The characters of a page's 25 rows, one byte a cell, cell 0 read as a blank.
struct PageCharacters {
  std::array<char, kPageRows * kPageColumns> cells;
  std::array<uint8_t, kPageRows> lengths;  // of each row, trailing blanks dropped

  explicit PageCharacters(const content::TextPage& page);
  std::string_view Row(int row) const { return {cells.data() + row * kPageColumns, lengths[row]}; }
  std::string_view All() const { return {cells.data(), cells.size()}; }
};

// The locale whose case folding the searches use, whatever the user's own.
const std::locale& FoldingLocale();

std::string ToUtf8(std::u32string_view text);
// False when text is not well-formed UTF-8.
bool FromUtf8(std::string_view text, std::u32string& out);

// Where a match lies in a line: [begin, end) in characters.
using MatchSpan = std::pair<size_t, size_t>;

// The longest pattern taken, in bytes; the compiled expression is bounded too.
constexpr size_t kMaxPatternBytes = 16 * 1024;

class TextMatcher {
 public:
  // A literal pattern, or an RE2 regular expression over the text as
  // Unicode. Throws std::invalid_argument for a pattern that is not UTF-8,
  // too long, or not a valid regular expression (with RE2's own words).
  TextMatcher(std::string_view patternUtf8, bool regex, bool ignoreCase = true);
  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // False only when no line of the page can match: one quick look at all of
  // its characters before the lines are searched one by one.
  bool MayMatch(const PageCharacters& page) const;
  // Whether a line of code page 437 text matches; spans receives the
  // non-empty matches in order.
  bool Find(std::string_view cp437Line, std::vector<MatchSpan>& spans) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tools
