// SPDX-License-Identifier: MIT
// The pieces the site's pages are made of: escaped text for HTML,
// links between the site's files, and a text page as coloured markup.
#pragma once

#include <string>
#include <string_view>

#include "content/issue_file.h"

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
// Unicode, blanks on the default black at the end of a row left out.
std::string ColouredPageHtml(const content::TextPage& page);

// The colour classes f0..f15 and b0..b15 in the reader's palette.
std::string PaletteCss();

}  // namespace tools
