// SPDX-License-Identifier: MIT
// The pieces the site's pages are made of: escaped text for HTML,
// links between the site's files, and a text page as coloured markup.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "content/issue_file.h"
#include "machine/vga.h"

namespace tools {

// Text (UTF-8) for an HTML element or a quoted attribute: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

// The link from a page at fromPage to target, both relative to the site's
// folder with '/' between parts, with each part percent-encoded; ready for an
// href or src once HTML-escaped.
std::string RelativeLink(std::string_view fromPage, std::string_view target);

// The link from a page at fromPage to the reader's page for a magazine at a
// place ("QX0226/3/2"): reader is the address of the reader's site, absolute
// or relative to the site's folder, folder the magazine's folder in it.
std::string ReaderLink(std::string_view fromPage, std::string_view reader, std::string_view folder,
                       std::string_view place);

// The address of a site published beside another, from a folder depth
// levels below that one's top: as given when absolute, else up depth levels
// first; ending in '/'.
std::string SiteAddressFrom(std::string_view address, size_t depth);

// Whether text can be the address of a site published beside another (the
// reader's, the exported text's): no query, fragment, blank or control
// character, no scheme but http(s) (no "javascript:").
bool IsSiteAddress(std::string_view text);

// The page's 25 rows as HTML for a <pre>: each row a span with the id
// "line-N" (N from 1), runs of one colour in spans of class "fN bM" (N the
// foreground, M the background colour index), code page 437 folded to
// Unicode, blanks on the default black at the end of a row left out. For
// screen readers: a row made only of block and box-drawing characters is
// hidden (two or more such rows in a row are announced once as a picture in
// text characters), and a row of text that stands alone (no letters or
// digits in the rows beside it) in a colour other than the page's text,
// starting with no small letter, with text below it, is a heading.
std::string ColouredPageHtml(const content::TextPage& page);

// The colour classes f0..f15 and b0..b15 in the reader's palette. Unless
// exact, each pair "fN bM" whose foreground reads at less than 4.5:1 on its
// background gets the readable colour below, and a checkbox with the id
// "exact-colours" on the page shows the palette's own colours again.
std::string PaletteCss(bool exact);

// WCAG's contrast ratio of two colours, 1 to 21.
double ContrastRatio(const machine::Rgb& a, const machine::Rgb& b);
// The text colour at least minimum against background (or as near as the
// background allows), of the same hue as foreground: foreground itself when
// it already is; else made brighter (first scaled up, then mixed with white)
// on a dark background or darker (scaled down) on a light one, as little as
// it takes.
constexpr double kReadableContrast = 4.5;
machine::Rgb ReadableColour(const machine::Rgb& foreground, const machine::Rgb& background,
                            double minimum = kReadableContrast);

// The site's text colours on the palette's colour background: each of the
// 16 made readable, and a dark colour (0-7) and its bright form (8-15)
// kept apart where that brought them together (blue and light blue on
// black would meet at one tone): the one meant to stand out more from the
// background goes on to kColoursApart times the other's contrast.
constexpr double kColoursApart = 1.3;
std::array<machine::Rgb, 16> ReadableColours(int background);

}  // namespace tools
