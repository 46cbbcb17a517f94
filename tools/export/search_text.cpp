// SPDX-License-Identifier: MIT
#include "export/search_text.h"

#include <locale>
#include <stdexcept>

// GCC 12 with the sanitizers warns of uninitialised members inside the
// library's own regex automaton, a known false alarm (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "machine/vga.h"

namespace tools {

static_assert(sizeof(wchar_t) == sizeof(char32_t), "regular expressions run on 32-bit wide strings");

namespace {

constexpr uint32_t kRowCells = content::kTextRowBytes / 2;

// Case folding beyond ASCII needs a Unicode locale; C.UTF-8 is built into the
// C library, so the user's own locale settings do not change what matches.
const std::locale& FoldingLocale() {
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

std::wstring Wide(std::u32string_view s) { return std::wstring(s.begin(), s.end()); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

bool FromUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) return false;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out += c;
    i += 1 + extra;
  }
  return true;
}

std::array<std::u32string, kPageRows> PageLines(const content::TextPage& page) {
  std::array<std::u32string, kPageRows> lines;
  for (int r = 0; r < kPageRows; ++r) {
    std::string row(kRowCells, ' ');
    for (uint32_t c = 0; c < kRowCells; ++c) row[c] = static_cast<char>(page[r * content::kTextRowBytes + 2 * c]);
    FromUtf8(machine::Cp437ToUtf8(row), lines[r]);
    // Blank cells at the end of a row are not text; 0FFh looks blank too.
    const size_t end = lines[r].find_last_not_of(U" \u00A0");
    lines[r].erase(end == std::u32string::npos ? 0 : end + 1);
  }
  return lines;
}

struct TextMatcher::State {
  bool regex = false;
  bool ignoreCase = true;
  std::wstring literal;  // folded when ignoring case
  std::wregex expression;

  std::wstring Fold(std::wstring s) const {
    if (ignoreCase) std::use_facet<std::ctype<wchar_t>>(FoldingLocale()).tolower(s.data(), s.data() + s.size());
    return s;
  }
};

TextMatcher::TextMatcher(std::string_view patternUtf8, bool regex, bool ignoreCase) : state_(std::make_unique<State>()) {
  std::u32string pattern;
  if (!FromUtf8(patternUtf8, pattern)) throw std::invalid_argument("the pattern is not UTF-8 text");
  state_->regex = regex;
  state_->ignoreCase = ignoreCase;
  if (!regex) {
    state_->literal = state_->Fold(Wide(pattern));
    return;
  }
  auto flags = std::regex_constants::ECMAScript;
  if (ignoreCase) flags |= std::regex_constants::icase;
  try {
    state_->expression.imbue(FoldingLocale());
    state_->expression.assign(Wide(pattern), flags);
  } catch (const std::regex_error& e) {
    throw std::invalid_argument(std::string("not a valid regular expression: ") + e.what());
  }
}

TextMatcher::~TextMatcher() = default;

bool TextMatcher::Find(const std::u32string& line, std::vector<MatchSpan>& spans) const {
  spans.clear();
  const std::wstring wide = Wide(line);
  if (!state_->regex) {
    const std::wstring& literal = state_->literal;
    const std::wstring text = state_->Fold(wide);
    size_t at = text.find(literal);
    if (at == std::wstring::npos) return false;
    if (literal.empty()) return true;
    for (; at != std::wstring::npos; at = text.find(literal, at + literal.size())) spans.emplace_back(at, at + literal.size());
    return true;
  }
  bool found = false;
  for (std::wsregex_iterator it(wide.begin(), wide.end(), state_->expression), end; it != end; ++it) {
    found = true;
    const auto begin = static_cast<size_t>(it->position());
    if (it->length() > 0) spans.emplace_back(begin, begin + static_cast<size_t>(it->length()));
  }
  return found;
}

}  // namespace tools
