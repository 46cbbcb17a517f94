// SPDX-License-Identifier: MIT
// What a site says about itself for archives and search engines: a
// catalogue of its magazines, issues and published files (catalogue.json),
// their digests in sha256sum's format (SHA256SUMS), and a sitemap of its
// pages under the address it will be served from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "export/export_model.h"

namespace tools {

// catalogue.json: the site's title, each magazine with its published files,
// each issue with its label, year, articles (titles and page counts), pages
// and files (path, size, SHA-256).
std::string CatalogueJson(const std::vector<ExportedMagazine>& magazines, const std::string& title);

// SHA256SUMS: a line "DIGEST  PATH" for catalogue.json (its digest given)
// and for each published original and zip, as sha256sum writes it, so that
// `sha256sum -c SHA256SUMS` in the site's folder checks them.
std::string Sha256Sums(const std::vector<ExportedMagazine>& magazines, const std::string& catalogueSha256);

// The address the site is served from, ending in '/', or "" with the reason
// in why: an absolute http or https address with a host, of printable
// ASCII, with no query or fragment.
std::string CheckedBaseUrl(const std::string& url, std::string& why);

// The sitemap of the pages (paths relative to the site) under baseUrl:
// "sitemap.xml" and its text; past the protocol's 50,000 addresses a file,
// sitemap-N.xml each, and sitemap.xml the index of them.
std::vector<std::pair<std::string, std::string>> Sitemaps(const std::string& baseUrl,
                                                          const std::vector<std::string>& pages);

}  // namespace tools
