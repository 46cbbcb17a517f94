// SPDX-License-Identifier: MIT
// The ROM character sets and code page 437, compiled in from font_data.inc.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "machine/vga.h"

namespace machine {

namespace {

#include "machine/font_data.inc"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at pos; false on a malformed one.
bool NextCodePoint(std::string_view s, size_t& pos, char32_t& c) {
  const auto lead = static_cast<uint8_t>(s[pos]);
  int extra = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F, extra = 1, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F, extra = 2, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07, extra = 3, minimum = 0x10000;
  } else {
    return false;
  }
  if (pos + extra >= s.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<uint8_t>(s[pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  pos += 1 + extra;
  return c >= minimum;
}

// Unicode to code page 437: every entry of the main table and the aliases.
struct ReverseEntry {
  char32_t unicode;
  uint8_t code;
};

struct ReverseTable {
  ReverseEntry entries[256 + std::size(kCp437Aliases)];
  size_t size = 0;
};

constexpr ReverseTable MakeReverseTable() {
  ReverseTable table{};
  // 00h is shown as a blank; a blank reads back as 20h.
  for (int i = 1; i < 256; ++i) table.entries[table.size++] = {kCp437Unicode[i], static_cast<uint8_t>(i)};
  for (const auto& alias : kCp437Aliases) table.entries[table.size++] = {alias.unicode, alias.code};
  std::sort(table.entries, table.entries + table.size,
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.unicode < b.unicode; });
  return table;
}

constexpr ReverseTable kReverse = MakeReverseTable();

}  // namespace

const uint8_t* Font8x8() { return kFont8x8Data; }
const uint8_t* Font8x16() { return kFont8x16Data; }

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) AppendUtf8(out, kCp437Unicode[static_cast<uint8_t>(ch)]);
  return out;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
  out.clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    if (!NextCodePoint(utf8, pos, c)) return false;
    // Control characters keep their bytes (line ends, tabs in authored text).
    if (c < 0x20 || c == 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    const auto* end = kReverse.entries + kReverse.size;
    const auto* it = std::lower_bound(kReverse.entries, end, c, [](const ReverseEntry& e, char32_t u) {
      return e.unicode < u;
    });
    if (it == end || it->unicode != c) return false;
    out += static_cast<char>(it->code);
  }
  return true;
}

}  // namespace machine
