// SPDX-License-Identifier: MIT
#include "export/site_markup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "machine/vga.h"

namespace tools {

namespace {

// Each cell takes two bytes, its character and then its attribute (Facts and ColouredPageHtml read
// them this way), so a row holds half as many cells as it has bytes.
constexpr uint32_t kRowCells = content::kTextRowBytes / 2;
// The number of rows in a page; ColouredPageHtml sizes its array of row facts by it.
constexpr int kPageRows = content::kTextPageBytes / content::kTextRowBytes;

// Splits a path at '/' and drops empty parts, so "a//b/" gives {"a", "b"} and "" gives nothing.
// The views point into path, so path must outlive them. For "a/b": slash at 1 pushes "a"; then
// find gives npos, clamped to 3, which pushes "b"; start 4 ends the loop.
std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= path.size();) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Keeps only the unreserved characters (letters, digits, - . _ ~) and percent-encodes every other
// byte in upper-case hex, '/' and each byte of a UTF-8 sequence included, so "a b/é" becomes
// "a%20b%2F%C3%A9".
std::string PercentEncoded(std::string_view part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
        c == '~') {
      out += ch;
    } else {
      out += '%';
      // The high nibble comes first, then the low one: a space (0x20) gives "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Block, shade and box-drawing characters: art, not text.
bool IsArtCharacter(uint8_t c) { return (c >= 0xB0 && c <= 0xDF) || c == 0xFE; }
// These cells count as empty: Facts skips them, and ColouredPageHtml trims them from a row's end
// when they sit on a black background.
bool IsBlankCharacter(uint8_t c) { return c == 0 || c == ' ' || c == 0xFF; }
// Letters and digits, of English and of the code page's other languages.
bool IsWordCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xA5) ||
         (c >= 0xE0 && c <= 0xEB);
}

// A row is Text if any cell is neither blank nor art, Art if it has art and nothing else, and
// Blank otherwise.
enum class RowKind { Blank, Art, Text };

struct RowFacts {
  RowKind kind = RowKind::Blank;
  int words = 0;             // letters and digits
  int wordAttribute = -1;    // the attribute all of them share, or -1
  bool lowerStart = false;   // the first of them is a small letter (a command, a name; no heading)
};

// Scans one row once. Punctuation makes the row Text but adds no words. The first word character
// sets wordAttribute and lowerStart, and any later word character with another attribute clears
// wordAttribute to -1. For "Hi!" with attributes 0x0E, 0x0E, 0x07 the result is 2 words with
// attribute 0x0E, because '!' is never compared, and the kind is Text.
RowFacts Facts(const uint8_t* row) {
  RowFacts facts;
  bool art = false, other = false, sameAttribute = true;
  for (uint32_t c = 0; c < kRowCells; ++c) {
    const uint8_t ch = row[2 * c], attribute = row[2 * c + 1];
    if (IsBlankCharacter(ch)) continue;
    if (IsArtCharacter(ch)) {
      art = true;
      continue;
    }
    other = true;
    if (!IsWordCharacter(ch)) continue;
    // Post-increment: this branch runs only for the row's first word character.
    if (facts.words++ == 0) {
      facts.wordAttribute = attribute;
      facts.lowerStart = ch >= 'a' && ch <= 'z';
    }
    else if (attribute != facts.wordAttribute) sameAttribute = false;
  }
  if (!sameAttribute) facts.wordAttribute = -1;
  // Text wins over art, so a row that mixes box lines and a label counts as Text.
  facts.kind = other ? RowKind::Text : art ? RowKind::Art : RowKind::Blank;
  return facts;
}

// The attribute most letters and digits of the page are written in.
int TextAttribute(const content::TextPage& page) {
  // One counter for each possible attribute byte.
  std::array<int, 256> count{};
  for (uint32_t cell = 0; cell < content::kTextPageBytes / 2; ++cell) {
    if (IsWordCharacter(page[2 * cell])) ++count[page[2 * cell + 1]];
  }
  // max_element returns the first maximum, so a tie goes to the lowest attribute, and a page with
  // no word characters gives 0.
  return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
}

// Turns an sRGB channel into linear light, as WCAG's relative luminance requires.
double Channel(uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const machine::Rgb& c) {
  return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

// Rounds and clamps to 0..255, so a step that overshoots a little still gives a valid byte.
uint8_t Level(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

std::string Hex(const machine::Rgb& c) {
  char text[8];
  // "#rrggbb" is seven characters, which fit in text[8] with the terminator.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string ColourClass(uint8_t attribute) {
  // The low nibble is the foreground and the high nibble the background: attribute 0x1E gives "f14
  // b1".
  return "f" + std::to_string(attribute & 15) + " b" + std::to_string(attribute >> 4);
}

}  // namespace

// Other bytes, UTF-8 sequences included, pass through unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// From "A/b/p.html" to "A/c/x.png": from becomes {A, b} and to becomes {A, c, x.png}. One part is
// shared, so the link is "../c/x.png". Requiring common + 1 < to.size() keeps the target's last
// part out of the shared prefix, so from "A/p.html" to "A" the link is "../A", not "".
std::string RelativeLink(std::string_view fromPage, std::string_view target) {
  std::vector<std::string_view> from = Parts(fromPage);
  // A page at the top has no folder parts, so its links start with no "../".
  if (!from.empty()) from.pop_back();  // the page's own name
  const std::vector<std::string_view> to = Parts(target);
  size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string link;
  for (size_t i = common; i < from.size(); ++i) link += "../";
  for (size_t i = common; i < to.size(); ++i) link += PercentEncoded(to[i]) + (i + 1 < to.size() ? "/" : "");
  return link;
}

std::string SiteAddressFrom(std::string_view address, size_t depth) {
  std::string link;
  // An address with "://" or a leading '/' is used as given; any other address is taken as
  // relative to the site's folder.
  const bool relative = address.find("://") == std::string_view::npos && !address.starts_with('/');
  if (relative) {
    for (size_t i = 0; i < depth; ++i) link += "../";
  }
  link += address;
  // The trailing '/' lets ReaderLink append "index.html"; an empty address at depth 0 stays "".
  if (!link.empty() && !link.ends_with('/')) link += '/';
  return link;
}

std::string ReaderLink(std::string_view fromPage, std::string_view reader, std::string_view folder,
                       std::string_view place) {
  // A relative address is from the site's folder: up from the page's first.
  const size_t depth = Parts(fromPage).size() - 1;
  // For "QX/a01-p02.html" the depth is 1, so a relative reader address gets one "../". Only folder
  // is percent-encoded; place goes into the fragment as given.
  return SiteAddressFrom(reader, depth) + "index.html?magazine=" + PercentEncoded(folder) + "#" + std::string(place);
}

bool IsSiteAddress(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Refuses spaces and control bytes, DEL, '?' and '#' (a query or fragment), and the quote,
    // angle brackets and backslash. Bytes above 0x7F pass.
    if (c <= ' ' || c == 0x7F || ch == '?' || ch == '#' || ch == '"' || ch == '<' || ch == '>' || ch == '\\') return false;
  }
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  // A scheme, if any, is a web one.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    return text.starts_with("http://") || text.starts_with("https://");
  }
  return true;
}

std::string ColouredPageHtml(const content::TextPage& page) {
  // The facts of every row are gathered first, because deciding a heading looks at the rows above
  // and below.
  std::array<RowFacts, kPageRows> facts;
  for (int r = 0; r < kPageRows; ++r) facts[r] = Facts(page.data() + r * content::kTextRowBytes);
  const int textAttribute = TextAttribute(page);
  // Rows off the page count as wordless, so the first and last rows can still be headings.
  const auto wordless = [&](int r) { return r < 0 || r >= kPageRows || facts[r].words == 0; };
  // A heading has text below it: a line alone at the foot of a page is not one.
  const auto textBelow = [&](int r) {
    // For the last row the range is empty, so the result is false.
    return std::any_of(facts.begin() + r + 1, facts.end(), [](const RowFacts& f) { return f.words > 0; });
  };
  std::string html;
  for (int r = 0; r < kPageRows; ++r) {
    const uint8_t* row = page.data() + r * content::kTextRowBytes;
    // A blank on black shows nothing: the row ends at its last other cell.
    uint32_t end = kRowCells;
    while (end > 0 && IsBlankCharacter(row[2 * (end - 1)]) && (row[2 * (end - 1) + 1] & 0xF0) == 0) --end;
    const RowFacts& f = facts[r];
    std::string role;
    if (f.kind == RowKind::Art) {
      // A picture of several rows is named once, where it starts.
      if (r + 1 < kPageRows && facts[r + 1].kind == RowKind::Art && (r == 0 || facts[r - 1].kind != RowKind::Art)) {
        // Counts the picture's rows from r down to the first row that is not Art.
        int rows = 1;
        while (r + rows < kPageRows && facts[r + rows].kind == RowKind::Art) ++rows;
        // The label goes before the row's span, not inside it, so the row's aria-hidden does not
        // hide it.
        html += "<span role=\"img\" aria-label=\"a picture in text characters, " + std::to_string(rows) +
                " lines\"></span>";
      }
      // Every art row is hidden. A single art row is hidden too, and is never announced.
      role = " aria-hidden=\"true\"";
    } else if (f.words >= 2 && !f.lowerStart && f.wordAttribute >= 0 && (f.wordAttribute & 0x0F) != (textAttribute & 0x0F) &&
               wordless(r - 1) && wordless(r + 1) && textBelow(r)) {
      // For example, "CONTENTS" in yellow on a page whose words are mostly light grey, with
      // wordless rows on both sides and text further down, becomes a heading. Only the foreground
      // nibbles are compared.
      role = " role=\"heading\" aria-level=\"2\"";
    }
    // Line ids count from 1.
    html += "<span id=\"line-" + std::to_string(r + 1) + "\"" + role + ">";
    // Cells past end are not written. A new span starts at each change of the attribute byte.
    for (uint32_t c = 0; c < end;) {
      const uint8_t attribute = row[2 * c + 1];
      std::string run;
      // The run keeps the raw code-page bytes. It is converted to UTF-8 as a whole and only then
      // escaped.
      for (; c < end && row[2 * c + 1] == attribute; ++c) run += static_cast<char>(row[2 * c]);
      html += "<span class=\"" + ColourClass(attribute) + "\">" + HtmlEscape(machine::Cp437ToUtf8(run)) + "</span>";
    }
    html += "</span>\n";
  }
  return html;
}

double ContrastRatio(const machine::Rgb& a, const machine::Rgb& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 terms come from WCAG's formula. Equal colours give 1; black on white gives 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// Whether text on background is best made brighter: white reads better on it than black.
bool BrighterOn(const machine::Rgb& background) {
  const double lb = Luminance(background);
  // Compares white's contrast on the background (luminance 1) with black's (luminance 0). A tie
  // counts as brighter, and a black background gives 21 against 1.
  return 1.05 / (lb + 0.05) >= (lb + 0.05) / 0.05;
}

}  // namespace

machine::Rgb ReadableColour(const machine::Rgb& foreground, const machine::Rgb& background, double minimum) {
  // A colour that is already readable is returned untouched.
  if (ContrastRatio(foreground, background) >= minimum) return foreground;
  const bool brighter = BrighterOn(background);
  // Scaling by 255/top brings the brightest channel to 255 and keeps the channels' ratios, so the
  // hue stays the same.
  const double top = std::max({foreground.r, foreground.g, foreground.b});
  // Along the way, in small steps: t from 0 to 1 scales the colour (up to its
  // brightest channel at 255, or down to black), then from 1 to 2 mixes it with white.
  constexpr int kSteps = 1024;
  machine::Rgb colour = foreground;
  // At most 2048 steps. If none reaches minimum, the last colour stays: black when darkening (k is
  // 0 from t = 1 on), white when brightening.
  for (int step = 1; step <= 2 * kSteps; ++step) {
    const double t = static_cast<double>(step) / kSteps;
    double r = foreground.r, g = foreground.g, b = foreground.b;
    if (!brighter) {
      const double k = 1 - std::min(t, 1.0);
      r *= k, g *= k, b *= k;
    } else {
      // For (0,0,170) at t = 0.5: k = 1 + (1.5 - 1) × 0.5 = 1.25, giving (0,0,213). Black has top
      // 0, so only the white mix below changes it.
      const double k = top > 0 ? 1 + (255 / top - 1) * std::min(t, 1.0) : 1;
      r *= k, g *= k, b *= k;
      const double white = std::max(t - 1, 0.0);
      // In the second half each channel moves toward 255 by t - 1.
      r += (255 - r) * white, g += (255 - g) * white, b += (255 - b) * white;
    }
    colour = {Level(r), Level(g), Level(b)};
    // Stops at the first step that meets minimum, so the colour changes as little as this path
    // allows.
    if (ContrastRatio(colour, background) >= minimum) break;
  }
  return colour;
}

std::array<machine::Rgb, 16> ReadableColours(int background) {
  // PaletteCss passes background indexes 0 to 15.
  const machine::Rgb& ground = machine::kPalette[background];
  std::array<machine::Rgb, 16> colours;
  for (int f = 0; f < 16; ++f) colours[f] = ReadableColour(machine::kPalette[f], ground);
  const auto same = [](const machine::Rgb& a, const machine::Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  // Pairs each dark index with its bright form, index + 8.
  for (int dark = 0; dark < 8; ++dark) {
    const int bright = dark + 8;
    const bool changed = !same(colours[dark], machine::kPalette[dark]) || !same(colours[bright], machine::kPalette[bright]);
    // Skips pairs whose colours were left as the palette has them, and pairs that are already at
    // least kColoursApart in contrast from each other.
    if (!changed || ContrastRatio(colours[dark], colours[bright]) >= kColoursApart) continue;
    // On a dark background the bright colour stands out more; on a light one the dark.
    const int further = BrighterOn(ground) ? bright : dark;
    const int other = further == bright ? dark : bright;
    // If the other colour is at 4.5:1, the further one must reach 4.5 × 1.3 = 5.85:1.
    // ReadableColour starts again from the palette colour, not from the adjusted one.
    colours[further] = ReadableColour(machine::kPalette[further], ground,
                                      kColoursApart * ContrastRatio(colours[other], ground));
  }
  return colours;
}

std::string PaletteCss(bool exact) {
  std::string css;
  for (int i = 0; i < 16; ++i) {
    const std::string n = std::to_string(i);
    css += ".f" + n + " { color: " + Hex(machine::kPalette[i]) + "; }\n.b" + n + " { background: " +
           Hex(machine::kPalette[i]) + "; }\n";
  }
  // Exact colours give only the plain class rules.
  if (exact) return css;
  // The same hues, readable on their backgrounds.
  for (int b = 0; b < 16; ++b) {
    // Makes 16 backgrounds × 16 foregrounds, so up to 256 override rules.
    const std::array<machine::Rgb, 16> colours = ReadableColours(b);
    for (int f = 0; f < 16; ++f) {
      const machine::Rgb& readable = colours[f];
      const machine::Rgb& own = machine::kPalette[f];
      // A rule is written only for a pair whose colour changed. ".fN.bM" has two classes, so it
      // beats ".fN". The body:has rules below beat it in turn through their id when the checkbox
      // is ticked.
      if (readable.r != own.r || readable.g != own.g || readable.b != own.b)
        css += ".f" + std::to_string(f) + ".b" + std::to_string(b) + " { color: " + Hex(readable) + "; }\n";
    }
  }
  // The palette's own colours on request.
  for (int i = 0; i < 16; ++i)
    css += "body:has(#exact-colours:checked) .f" + std::to_string(i) + " { color: " + Hex(machine::kPalette[i]) + "; }\n";
  return css;
}

}  // namespace tools
