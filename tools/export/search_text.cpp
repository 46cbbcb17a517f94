// SPDX-License-Identifier: MIT
#include "export/search_text.h"

#include <re2/re2.h>
#include <string.h>

#include <algorithm>
#include <optional>
#include <locale>
#include <stdexcept>

#include "machine/vga.h"

namespace tools {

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

namespace {

constexpr uint32_t kRowCells = content::kTextRowBytes / 2;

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

PageCharacters::PageCharacters(const content::TextPage& page) {
  for (int r = 0; r < kPageRows; ++r) {
    char* row = cells.data() + r * kPageColumns;
    for (int c = 0; c < kPageColumns; ++c) {
      const uint8_t ch = page[r * content::kTextRowBytes + 2 * c];
      row[c] = static_cast<char>(ch == 0 ? ' ' : ch);
    }
    // Blank cells at the end of a row are not text; 0FFh looks blank too.
    int length = kPageColumns;
    while (length > 0 && (row[length - 1] == ' ' || static_cast<uint8_t>(row[length - 1]) == 0xFF)) --length;
    lengths[r] = static_cast<uint8_t>(length);
  }
}

namespace {

// Code page 437 as the search sees it: each byte's character in UTF-8, and
// each byte folded to the byte of its lower-case letter where code page 437
// has one.
struct CodePage {
  std::array<std::string, 256> utf8;
  std::array<char32_t, 256> unicode{};
  std::array<char, 256> folded{};

  CodePage() {
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(FoldingLocale());
    for (int b = 0; b < 256; ++b) {
      utf8[b] = machine::Cp437ToUtf8(std::string(1, static_cast<char>(b == 0 ? ' ' : b)));
      std::u32string one;
      FromUtf8(utf8[b], one);
      unicode[b] = one.empty() ? U' ' : one[0];
    }
    for (int b = 0; b < 256; ++b) {
      const auto lower = static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(unicode[b])));
      const int code = Byte(lower);
      folded[b] = static_cast<char>(code < 0 ? b : code);
    }
  }

  // The byte that shows c, or -1 when none does.
  int Byte(char32_t c) const {
    // Control characters are never text on a page: their bytes show symbols.
    if (c < 0x20 || c == 0x7F) return -1;
    std::string cp437;
    if (!machine::Utf8ToCp437(ToUtf8(std::u32string(1, c)), cp437) || cp437.size() != 1) return -1;
    return static_cast<uint8_t>(cp437[0]);
  }
};

const CodePage& Cp437() {
  static const CodePage table;
  return table;
}

}  // namespace

struct TextMatcher::State {
  bool ignoreCase = true;
  // A literal pattern in code page 437, folded when ignoring case; nullopt
  // when one of its characters is on no page.
  std::optional<std::string> literal;
  std::unique_ptr<re2::RE2> expression;

  // The folded copy of text in buffer.
  std::string_view Folded(std::string_view text, char* buffer) const {
    if (!ignoreCase) return text;
    const auto& folded = Cp437().folded;
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = folded[static_cast<uint8_t>(text[i])];
    return {buffer, text.size()};
  }

  static const char* Search(std::string_view text, const std::string& what) {
    return static_cast<const char*>(memmem(text.data(), text.size(), what.data(), what.size()));
  }
};

TextMatcher::TextMatcher(std::string_view patternUtf8, bool regex, bool ignoreCase) : state_(std::make_unique<State>()) {
  std::u32string pattern;
  if (!FromUtf8(patternUtf8, pattern)) throw std::invalid_argument("the pattern is not UTF-8 text");
  if (patternUtf8.size() > kMaxPatternBytes) {
    throw std::invalid_argument("the pattern is " + std::to_string(patternUtf8.size()) + " bytes long; at most " +
                                std::to_string(kMaxPatternBytes) + " are taken");
  }
  state_->ignoreCase = ignoreCase;
  if (regex) {
    re2::RE2::Options options;
    options.set_case_sensitive(!ignoreCase);
    options.set_log_errors(false);
    options.set_never_capture(true);
    // The compiled program's size; RE2 refuses a pattern that needs more.
    options.set_max_mem(8 << 20);
    state_->expression = std::make_unique<re2::RE2>(re2::StringPiece(patternUtf8.data(), patternUtf8.size()), options);
    if (!state_->expression->ok()) {
      throw std::invalid_argument("not a valid regular expression: " + state_->expression->error());
    }
    return;
  }
  const CodePage& cp437 = Cp437();
  std::string literal;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(FoldingLocale());
  for (const char32_t c : pattern) {
    int code = cp437.Byte(ignoreCase ? static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c))) : c);
    if (code < 0 && ignoreCase) code = cp437.Byte(c);
    if (code < 0) return;  // a character no page can show: nothing matches
    literal += ignoreCase ? cp437.folded[code] : static_cast<char>(code);
  }
  state_->literal = std::move(literal);
}

TextMatcher::~TextMatcher() = default;

bool TextMatcher::MayMatch(const PageCharacters& page) const {
  if (state_->expression) return true;
  if (!state_->literal) return false;
  char buffer[kPageRows * kPageColumns];
  return State::Search(state_->Folded(page.All(), buffer), *state_->literal) != nullptr;
}

bool TextMatcher::Find(std::string_view line, std::vector<MatchSpan>& spans) const {
  spans.clear();
  if (!state_->expression) {
    if (!state_->literal) return false;
    const std::string& literal = *state_->literal;
    if (literal.empty()) return true;
    char buffer[kPageColumns];
    const std::string_view text = state_->Folded(line.substr(0, kPageColumns), buffer);
    for (const char* at = State::Search(text, literal); at != nullptr;) {
      const auto begin = static_cast<size_t>(at - text.data());
      spans.emplace_back(begin, begin + literal.size());
      at = State::Search(text.substr(begin + literal.size()), literal);
    }
    return !spans.empty();
  }
  // The expression runs on the line in UTF-8; starts[i] is where character i begins.
  const CodePage& cp437 = Cp437();
  std::string utf8;
  std::vector<size_t> starts;
  starts.reserve(line.size() + 1);
  for (const char ch : line) {
    starts.push_back(utf8.size());
    utf8 += cp437.utf8[static_cast<uint8_t>(ch)];
  }
  starts.push_back(utf8.size());
  const auto character = [&](size_t byte) {
    return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), byte) - starts.begin());
  };
  const re2::StringPiece text(utf8);
  re2::StringPiece match;
  bool found = false;
  for (size_t at = 0; at <= utf8.size() && state_->expression->Match(text, at, utf8.size(), re2::RE2::UNANCHORED, &match, 1);) {
    found = true;
    const auto begin = static_cast<size_t>(match.data() - utf8.data());
    const size_t end = begin + match.size();
    if (end > begin) {
      spans.emplace_back(character(begin), character(end));
      at = end;
    } else if (begin < utf8.size()) {
      at = starts[character(begin) + 1];
    } else {
      break;
    }
  }
  return found;
}

}  // namespace tools
