// SPDX-License-Identifier: MIT
// Reads ANSI art (.ans) as one 80x25 text page: code page 437 characters,
// the colour escapes (ESC[...m: reset, bold for the bright foreground, blink,
// 30-37 and 40-47), cursor movement (ESC[nA B C D, ESC[r;cH and f, ESC[s and
// u), clearing (ESC[2J, ESC[K), line ends, and a SAUCE record at the end
// (after the 1Ah end-of-file mark) whose width must be 80 columns at most.
#pragma once

#include <string>
#include <string_view>

#include "authoring/diagnostics.h"
#include "content/issue_file.h"

namespace tools {

// The page; what cannot be read or does not fit (a row below 25, an
// unknown escape, a SAUCE record wider than 80 columns) goes to diagnostics
// at its line (counted by line ends in the file) and column.
content::TextPage ReadAnsiPage(std::string_view bytes, const std::string& source, Diagnostics& diagnostics);

}  // namespace tools
