// SPDX-License-Identifier: MIT
#include "export/site_catalogue.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "export/issue_json.h"
#include "export/site_markup.h"

namespace tools {

namespace {

// The most addresses written to one urlset file. When a site has more pages, Sitemaps splits them
// over numbered files and makes sitemap.xml an index of those files.
constexpr size_t kSitemapAddresses = 50000;

// An empty path means the file was not published, and the catalogue then shows null in its place.
// Otherwise the object carries the path, the size and the hash as given.
std::string FileJson(const PublishedFile& file) {
  if (file.path.empty()) return "null";
  return "{\"path\": " + JsonString(file.path) + ", \"size\": " + std::to_string(file.size) + ", \"sha256\": " +
         JsonString(file.sha256) + "}";
}

// Every issue counts its title and end pages on top of its articles' pages. For example, articles
// of 3 and 5 pages give 10.
size_t PageCount(const ExportedIssue& issue) {
  size_t pages = 2;  // the title and end pages
  for (const ExportedArticle& article : issue.articles) pages += article.pages.size();
  return pages;
}

// A line of SHA256SUMS; a name with a backslash or a line break is escaped
// and the line marked with a leading backslash, as sha256sum does.
std::string SumLine(const std::string& sha256, const std::string& path) {
  std::string name;
  bool escaped = false;
  for (const char c : path) {
    // A backslash becomes two backslashes, and a line break becomes \n or \r. For example, the
    // path a\b gives the line "\<sha256>  a\\b".
    if (c == '\\' || c == '\n' || c == '\r') {
      escaped = true;
      name += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
    } else {
      name += c;
    }
  }
  // Two spaces separate the hash from the name. The leading backslash appears only when the name
  // was escaped, so plain names stay as they are.
  return (escaped ? "\\" : "") + sha256 + "  " + name + "\n";
}

// Writes the pages in [from, to) as absolute addresses. Each page's link relative to index.html is
// appended to baseUrl and then escaped for XML. baseUrl must end in '/', as CheckedBaseUrl makes
// sure.
std::string UrlSet(const std::string& baseUrl, const std::vector<std::string>& pages, size_t from, size_t to) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (size_t i = from; i < to; ++i)
    xml += "<url><loc>" + HtmlEscape(baseUrl + RelativeLink("index.html", pages[i])) + "</loc></url>\n";
  return xml + "</urlset>\n";
}

}  // namespace

// The JSON is built by hand with fixed indentation. Each element after the first is preceded by a
// comma, so nothing trails the last one. Strings go through JsonString, a year of 0 is written as
// null, and an issue's page is its folder's index.html.
std::string CatalogueJson(const std::vector<ExportedMagazine>& magazines, const std::string& title) {
  std::string json = "{\n  \"title\": " + JsonString(title) + ",\n  \"magazines\": [";
  for (size_t m = 0; m < magazines.size(); ++m) {
    const ExportedMagazine& magazine = magazines[m];
    json += std::string(m > 0 ? "," : "") + "\n    {\n      \"title\": " + JsonString(magazine.title) +
            ",\n      \"folder\": " + JsonString(magazine.folder) + ",\n      \"programFile\": " +
            FileJson(magazine.programCopy) + ",\n      \"glyphSheet\": " + FileJson(magazine.glyphSheetCopy) +
            ",\n      \"issues\": [";
    for (size_t i = 0; i < magazine.issues.size(); ++i) {
      const ExportedIssue& issue = magazine.issues[i];
      json += std::string(i > 0 ? "," : "") + "\n        {\"label\": " + JsonString(issue.label) +
              ", \"year\": " + (issue.year == 0 ? "null" : std::to_string(issue.year)) +
              ", \"folder\": " + JsonString(issue.folder) + ", \"page\": " + JsonString(issue.folder + "/index.html") +
              ", \"pages\": " + std::to_string(PageCount(issue)) + ",\n         \"articles\": [";
      for (size_t a = 0; a < issue.articles.size(); ++a) {
        const ExportedArticle& article = issue.articles[a];
        json += std::string(a > 0 ? ", " : "") + "{\"number\": " + std::to_string(article.number) +
                ", \"title\": " + JsonString(article.title) + ", \"pages\": " + std::to_string(article.pages.size()) +
                "}";
      }
      // These three files follow the articles and may each be null when they were not published.
      json += "],\n         \"issueFile\": " + FileJson(issue.issueCopy) + ",\n         \"moduleFile\": " +
              FileJson(issue.moduleCopy) + ",\n         \"zip\": " + FileJson(issue.zip) + "}";
    }
    // With no issues, the list closes on its own line as "[]", without the extra indented line
    // break.
    json += std::string(magazine.issues.empty() ? "" : "\n      ") + "]\n    }";
  }
  return json + "\n  ]\n}\n";
}

// catalogue.json always comes first, with the hash the caller passes in. Then, magazine by
// magazine, come the program and glyph sheet, followed by each issue's file, module and zip. Files
// with an empty path are left out.
std::string Sha256Sums(const std::vector<ExportedMagazine>& magazines, const std::string& catalogueSha256) {
  std::string sums = SumLine(catalogueSha256, "catalogue.json");
  const auto add = [&](const PublishedFile& file) {
    if (!file.path.empty()) sums += SumLine(file.sha256, file.path);
  };
  for (const ExportedMagazine& magazine : magazines) {
    add(magazine.programCopy);
    add(magazine.glyphSheetCopy);
    for (const ExportedIssue& issue : magazine.issues) {
      add(issue.issueCopy);
      add(issue.moduleCopy);
      add(issue.zip);
    }
  }
  return sums;
}

// Returns the address with a trailing '/', or an empty string with the reason in why. On success,
// why is left untouched.
std::string CheckedBaseUrl(const std::string& url, std::string& why) {
  std::string lower;
  for (const char c : url) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0) {
    why = "an absolute address starting with http:// or https:// is needed";
    return "";
  }
  const size_t hostEnd = std::min(url.find('/', scheme), url.size());
  if (hostEnd == scheme) {
    why = "the address names no host";
    return "";
  }
  // The whole address is checked, scheme included. Any bad character ends the check with its own
  // reason.
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c <= ' ' || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      why = "the address holds a space, a control character, a character outside ASCII or one of \"<>\\^`{|}: "
            "percent-encode it";
      return "";
    }
    if (c == '?' || c == '#') {
      why = "the address of a folder takes no query (?) or fragment (#)";
      return "";
    }
    // A '%' needs two hex digits after it. For example, a trailing "%2" fails because i + 2
    // reaches the size.
    if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(url[i + 2])))) {
      why = "a % must be followed by two hex digits";
      return "";
    }
  }
  // The string is never empty at this point, because the scheme check needs at least seven
  // characters, so back() is defined.
  return url.back() == '/' ? url : url + "/";
}

// Up to kSitemapAddresses pages, including none, give a single sitemap.xml. For example, 120000
// pages give sitemap-1.xml with pages 0 to 49999, sitemap-2.xml, and sitemap-3.xml with pages
// 100000 to 119999, plus sitemap.xml as the index.
std::vector<std::pair<std::string, std::string>> Sitemaps(const std::string& baseUrl,
                                                          const std::vector<std::string>& pages) {
  if (pages.size() <= kSitemapAddresses) return {{"sitemap.xml", UrlSet(baseUrl, pages, 0, pages.size())}};
  std::vector<std::pair<std::string, std::string>> files;
  std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (size_t from = 0; from < pages.size(); from += kSitemapAddresses) {
    const std::string name = "sitemap-" + std::to_string(from / kSitemapAddresses + 1) + ".xml";
    files.push_back({name, UrlSet(baseUrl, pages, from, std::min(pages.size(), from + kSitemapAddresses))});
    index += "<sitemap><loc>" + HtmlEscape(baseUrl + name) + "</loc></sitemap>\n";
  }
  // The index is named sitemap.xml and placed first in the list, ahead of the numbered files it
  // lists.
  files.insert(files.begin(), {"sitemap.xml", index + "</sitemapindex>\n"});
  return files;
}

}  // namespace tools
