// SPDX-License-Identifier: MIT
// Parsing of input scripts.
#include "host/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "machine/dos_file.h"
#include "machine/keyboard.h"
#include "machine/vga.h"

namespace host {

namespace {

// A nonzero code yields a single byte; code 0 marks an extended key, delivered as the two bytes 0
// and scan.
struct NamedKey {
  std::string_view name;
  uint8_t code;  // character code, or 0 for an extended key
  uint8_t scan;
};

constexpr std::array<NamedKey, 13> kNamedKeys{{
    {"Enter", 13, 0},
    {"Esc", 27, 0},
    {"Backspace", 8, 0},
    {"Tab", 9, 0},
    {"Space", 32, 0},
    {"Up", 0, machine::kScanUp},
    {"Down", 0, machine::kScanDown},
    {"Left", 0, machine::kScanLeft},
    {"Right", 0, machine::kScanRight},
    {"PgUp", 0, machine::kScanPgUp},
    {"PgDn", 0, machine::kScanPgDn},
    {"Home", 0, 0x47},
    {"End", 0, 0x4F},
}};

// PC scan codes of the letters A..Z, as the BIOS reports them with Alt.
constexpr std::array<uint8_t, 26> kLetterScan{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Upper bounds ParseNumber enforces for move/click coordinates and for wait counts.
constexpr uint32_t kMaxCoordinate = 65535;
constexpr uint32_t kMaxWait = 1000000;

// The size check comes first, so std::equal never reads past the end of b. The cast to unsigned
// char keeps std::tolower defined for bytes above 127.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A modifier prefix ("Alt+", "Ctrl+") followed by one letter; returns the letter's index.
int ModifiedLetter(std::string_view name, std::string_view prefix) {
  // The length must be exactly the prefix plus one letter: "Alt+x" is 5 bytes against a 4-byte
  // prefix. "ctrl+q" matches "Ctrl+", and 'Q' gives index 16.
  if (name.size() != prefix.size() + 1 || !EqualNoCase(name.substr(0, prefix.size()), prefix)) return -1;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
  return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}

// Splits on runs of whitespace, so no token is ever empty and callers may take front() without
// checking.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) break;
    size_t end = i;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    tokens.push_back(line.substr(i, end - i));
    i = end;
  }
  return tokens;
}

bool ParseNumber(std::string_view token, uint32_t maximum, uint32_t& value) {
  // from_chars takes no sign or spaces and must consume the whole token: "12px" stops at 'p' and
  // fails. A value beyond uint32_t range sets ec, and anything above maximum is refused too.
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && value <= maximum;
}

bool Printable(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // PrintableLength returning 0 means the text at i is not printable. An empty text passes.
    const size_t n = machine::PrintableLength(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The longest name whose snapshot file name (NAME.png) a file system takes.
constexpr size_t kMaxSnapNameBytes = 255 - 4;

// Returns nullptr when the name is acceptable, or else the message for the first rule it breaks.
const char* SnapNameFault(std::string_view name) {
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return "snap NAME must be a plain file name without '/'";
  }
  if (!Printable(name)) return "snap NAME must be printable characters";
  // 251 leaves room for the four bytes of ".png" within a 255-byte file name.
  if (name.size() > kMaxSnapNameBytes) return "snap NAME must be at most 251 bytes long";
  return nullptr;
}

}  // namespace

std::vector<uint8_t> KeyCodesForName(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (EqualNoCase(name, key.name)) {
      // Named keys are checked before anything else and case-insensitively, so "enter" and "ENTER"
      // both give 13.
      if (key.code != 0) return {key.code};
      return {0, key.scan};
    }
  }
  if (const int letter = ModifiedLetter(name, "Alt+"); letter >= 0) return {0, kLetterScan[letter]};
  // Ctrl with a letter gives its control code, letter index + 1: Ctrl+C is 3.
  if (const int letter = ModifiedLetter(name, "Ctrl+"); letter >= 0) return {static_cast<uint8_t>(letter + 1)};
  std::string cp437;
  if (machine::Utf8ToCp437(name, cp437) && cp437.size() == 1) {
    const auto code = static_cast<uint8_t>(cp437[0]);
    // A single printable CP437 character stands for itself. Space is only reachable as "Space",
    // and tokens never contain one anyway.
    if (code > 32 && code != 127) return {code};
  }
  return {};
}

std::string QuoteForMessage(std::string_view text) { return machine::QuoteName(text, 40); }

bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
  events.clear();
  int lineNumber = 0;
  size_t start = 0;
  // Using <= makes a text without a final newline still yield its last line. A trailing newline
  // yields one empty line, which is skipped. lineNumber counts blank and comment lines as well.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    std::vector<std::string_view> tokens = Tokens(line);
    // A token that starts with '#' begins a comment, except a lone '#' typed as a key.
    for (size_t i = 0; i < tokens.size(); ++i) {
      // Only "key #" keeps its '#'. "key #x" is cut to "key", which then fails expect.
      const bool keyHash = i == 1 && tokens[0] == "key" && tokens[i] == "#";
      if (tokens[i].front() == '#' && !keyHash) {
        tokens.resize(i);
        break;
      }
    }
    if (tokens.empty()) continue;

    const auto fail = [&](const std::string& message) {
      error = "line " + std::to_string(lineNumber) + ": " + message;
      // Clearing events on failure means the caller never receives a partial list.
      events.clear();
      return false;
    };
    const std::string_view verb = tokens[0];
    const size_t arguments = tokens.size() - 1;
    const auto expect = [&](size_t count, const char* form) {
      return arguments == count ? true : fail(std::string("expected `") + form + "`");
    };
    ScriptEvent event{};
    event.line = lineNumber;
    if (verb == "key") {
      if (!expect(1, "key NAME")) return false;
      event.kind = ScriptEventKind::Key;
      event.codes = KeyCodesForName(tokens[1]);
      if (event.codes.empty()) return fail("unknown key " + QuoteForMessage(tokens[1]));
      events.push_back(event);
    } else if (verb == "move" || verb == "click") {
      const bool click = verb == "click";
      if (!expect(2, click ? "click X Y" : "move X Y")) return false;
      uint32_t x = 0, y = 0;
      if (!ParseNumber(tokens[1], kMaxCoordinate, x) || !ParseNumber(tokens[2], kMaxCoordinate, y)) {
        return fail("X and Y must be whole numbers from 0 to 65535");
      }
      event.kind = ScriptEventKind::Move;
      event.x = static_cast<int>(x);
      event.y = static_cast<int>(y);
      events.push_back(event);
      if (click) {
        // Fields in order are kind, codes, x, y, count, name, line. The button events keep x and y
        // at 0, since the preceding Move carries the position, and they report the same source
        // line.
        events.push_back(ScriptEvent{ScriptEventKind::Down, {}, 0, 0, 0, {}, lineNumber});
        events.push_back(ScriptEvent{ScriptEventKind::Up, {}, 0, 0, 0, {}, lineNumber});
      }
    } else if (verb == "down" || verb == "up") {
      if (!expect(0, verb == "down" ? "down" : "up")) return false;
      event.kind = verb == "down" ? ScriptEventKind::Down : ScriptEventKind::Up;
      events.push_back(event);
    } else if (verb == "wait") {
      if (!expect(1, "wait N")) return false;
      // event.count is filled directly, and 0 is accepted.
      if (!ParseNumber(tokens[1], kMaxWait, event.count)) {
        return fail("N must be a whole number of retraces from 0 to 1000000");
      }
      event.kind = ScriptEventKind::Wait;
      events.push_back(event);
    } else if (verb == "snap") {
      if (!expect(1, "snap NAME")) return false;
      if (const char* fault = SnapNameFault(tokens[1])) return fail(fault);
      event.kind = ScriptEventKind::Snap;
      event.name = std::string(tokens[1]);
      events.push_back(event);
    } else {
      return fail("unknown event " + QuoteForMessage(verb));
    }
  }
  return true;
}

}  // namespace host
