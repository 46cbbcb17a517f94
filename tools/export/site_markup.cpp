// SPDX-License-Identifier: MIT
#include "export/site_markup.h"

#include <cstdio>
#include <vector>

#include "machine/vga.h"

namespace tools {

namespace {

constexpr uint32_t kRowCells = content::kTextRowBytes / 2;
constexpr int kPageRows = content::kTextPageBytes / content::kTextRowBytes;

std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= path.size();) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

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
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string ColourClass(uint8_t attribute) {
  return "f" + std::to_string(attribute & 15) + " b" + std::to_string(attribute >> 4);
}

}  // namespace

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

std::string RelativeLink(std::string_view fromPage, std::string_view target) {
  std::vector<std::string_view> from = Parts(fromPage);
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
  const bool relative = address.find("://") == std::string_view::npos && !address.starts_with('/');
  if (relative) {
    for (size_t i = 0; i < depth; ++i) link += "../";
  }
  link += address;
  if (!link.empty() && !link.ends_with('/')) link += '/';
  return link;
}

std::string ReaderLink(std::string_view fromPage, std::string_view reader, std::string_view folder,
                       std::string_view place) {
  // A relative address is from the site's folder: up from the page's first.
  const size_t depth = Parts(fromPage).size() - 1;
  return SiteAddressFrom(reader, depth) + "index.html?magazine=" + PercentEncoded(folder) + "#" + std::string(place);
}

bool IsSiteAddress(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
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
  std::string html;
  for (int r = 0; r < kPageRows; ++r) {
    const uint8_t* row = page.data() + r * content::kTextRowBytes;
    // A blank on black shows nothing: the row ends at its last other cell.
    uint32_t end = kRowCells;
    auto blank = [](uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; };
    while (end > 0 && blank(row[2 * (end - 1)]) && (row[2 * (end - 1) + 1] & 0xF0) == 0) --end;
    html += "<span id=\"line-" + std::to_string(r + 1) + "\">";
    for (uint32_t c = 0; c < end;) {
      const uint8_t attribute = row[2 * c + 1];
      std::string run;
      for (; c < end && row[2 * c + 1] == attribute; ++c) run += static_cast<char>(row[2 * c]);
      html += "<span class=\"" + ColourClass(attribute) + "\">" + HtmlEscape(machine::Cp437ToUtf8(run)) + "</span>";
    }
    html += "</span>\n";
  }
  return html;
}

std::string PaletteCss() {
  std::string css;
  char rule[96];
  for (int i = 0; i < 16; ++i) {
    const machine::Rgb& c = machine::kPalette[i];
    std::snprintf(rule, sizeof rule, ".f%d { color: #%02x%02x%02x; }\n.b%d { background: #%02x%02x%02x; }\n", i, c.r, c.g,
                  c.b, i, c.r, c.g, c.b);
    css += rule;
  }
  return css;
}

}  // namespace tools
