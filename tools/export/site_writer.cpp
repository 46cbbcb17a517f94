// SPDX-License-Identifier: MIT
#include "export/site_writer.h"

#include <cstdio>

#include "common/output_file.h"
#include "export/issue_json.h"
#include "export/search_index.h"
#include "export/search_text.h"
#include "export/site_assets.h"
#include "export/site_markup.h"

namespace tools {

namespace {

// One reading page of the site: a text page with its image and text.
struct ReadingPage {
  // A path relative to the output folder. Links between pages come from RelativeLink on these
  // paths, and SearchEntry links to it.
  std::string path;                          // e.g. "QX0126/a01-p02.html", beside the page's images
  // These pointers point into the vector WriteSite receives, so they stay valid only while that
  // vector is alive and unchanged.
  const ExportedMagazine* magazine = nullptr;
  const ExportedIssue* issue = nullptr;
  const ExportedArticle* article = nullptr;  // none for the title and end pages
  // Points to the issue's titlePage or endPage, or to one of the article's pages.
  const ExportedPage* page = nullptr;
  std::string item;     // as find names it: `article 1 "Title"`, `title page`, `end page`
  std::string heading;  // the article's title, "Title page" or "End page"
};

// Zero-padded to two digits. From 100 on, the number takes three digits; 16 bytes fit any int.
std::string Number2(int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return digits;
}

// Folder "X", article 3, page 12 gives "X/a03-p12.html". ReadingPages and IssuePageHtml both call
// this, so the contents links and the files written agree.
std::string ArticlePagePath(const ExportedIssue& issue, const ExportedArticle& article, int page) {
  return issue.folder + "/a" + Number2(article.number) + "-p" + Number2(page) + ".html";
}

// The issue's pages in reading order: title page, the articles' pages, end page.
std::vector<ReadingPage> ReadingPages(const ExportedMagazine& magazine, const ExportedIssue& issue) {
  // This order sets the previous and next links: each page links to its neighbours in this vector.
  std::vector<ReadingPage> pages;
  pages.push_back({issue.folder + "/title.html", &magazine, &issue, nullptr, &issue.titlePage, "title page", "Title page"});
  for (const ExportedArticle& article : issue.articles) {
    // Built once per article and shared by all of its pages.
    const std::string item = "article " + std::to_string(article.number) + " \"" + article.title + "\"";
    for (const ExportedPage& page : article.pages)
      pages.push_back({ArticlePagePath(issue, article, page.number), &magazine, &issue, &article, &page, item, article.title});
  }
  pages.push_back({issue.folder + "/end.html", &magazine, &issue, nullptr, &issue.endPage, "end page", "End page"});
  return pages;
}

// A link to a file of the export; nothing when that file was not written.
std::string FileLink(const std::string& from, const std::string& target, const std::string& text) {
  // An empty target means the file was not written. The "" this returns is then dropped by Join.
  if (target.empty()) return "";
  return "<a href=\"" + HtmlEscape(RelativeLink(from, target)) + "\">" + HtmlEscape(text) + "</a>";
}

// An image with its size, so that the page does not move while it loads.
std::string Image(const std::string& from, const std::string& target, const std::string& alt, const std::string& cls,
                  int width, int height) {
  // Without an image, the alt text stands in its place, in a span with the extra class "missing".
  if (target.empty()) return "<span class=\"" + cls + " missing\">" + HtmlEscape(alt) + "</span>";
  // Width and height are given only when both are positive.
  const std::string size = width > 0 && height > 0
                               ? " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\""
                               : "";
  return "<img class=\"" + cls + "\" src=\"" + HtmlEscape(RelativeLink(from, target)) + "\"" + size + " alt=\"" +
         HtmlEscape(alt) + "\">";
}

// The picture of a text page on the text screen.
std::string TextScreenImage(const std::string& from, const ExportedPage& page, const std::string& alt) {
  return Image(from, page.textImage, alt, "page", page.textWidth, page.textHeight);
}

// Empty items are skipped, so a missing link leaves no stray separator: {"a", "", "b"} with " · "
// gives "a · b".
std::string Join(const std::vector<std::string>& items, const std::string& between) {
  std::string out;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!out.empty()) out += between;
    out += item;
  }
  return out;
}

// Every page of the site: the same head, a link past the bar to the page's
// own content, and a bar with the way home and the search box (a plain
// form: it leads to the search page).
std::string Document(const std::string& path, const std::string& title, const std::string& trail, const std::string& body,
                     const std::string& scripts = "") {
  // The stylesheet and search links are made relative to path, so they work at any depth. trail
  // and body are inserted as they are, so callers escape them. scripts goes into the head, and the
  // skip link targets main's id "content".
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" + HtmlEscape(title) + "</title>\n"
         "<link rel=\"icon\" href=\"data:,\">\n<link rel=\"stylesheet\" href=\"" + HtmlEscape(RelativeLink(path, "site.css")) + "\">\n" + scripts +
         "</head>\n<body>\n<a class=\"skip\" href=\"#content\">Skip to the content</a>\n"
         "<header class=\"bar\">\n<nav aria-label=\"Where you are\">" + trail + "</nav>\n"
         "<form class=\"search\" role=\"search\" action=\"" + HtmlEscape(RelativeLink(path, "search.html")) + "\">"
         "<label class=\"visually-hidden\" for=\"search-box\">Search every issue</label>"
         "<input id=\"search-box\" type=\"search\" name=\"q\" placeholder=\"Search every issue\">"
         "<button type=\"submit\">Search</button></form>\n</header>\n<main id=\"content\">\n" +
         body + "</main>\n</body>\n</html>\n";
}

// The way home: the site's first page, and in a collection the magazine's.
std::string HomeLink(const std::string& from, const ExportedMagazine& magazine) {
  // An empty folder means a single magazine at the top of the site.
  if (magazine.folder.empty()) return FileLink(from, "index.html", "All issues");
  return FileLink(from, "index.html", "All magazines") + " › " +
         FileLink(from, magazine.folder + "/index.html", magazine.title);
}

std::string IssueTitle(const ExportedIssue& issue) { return "Issue " + issue.label; }

// A link to the reader at a place of an issue: the issue file's name, the
// article and the page ("QX0126/3/2"). reader is the address of the reader's
// site (torvex-tool web) published beside this one; nothing without one, or
// for a magazine that site does not have.
std::string ReaderParagraph(const std::string& reader, const std::string& from, const ExportedMagazine& magazine,
                            const ExportedIssue& issue, const ExportedArticle* article, int page, const std::string& text) {
  // Gives "" when there is no reader address, the magazine has no reader folder, or the issue file
  // has no name.
  if (reader.empty() || magazine.readerFolder.empty() || issue.issueFile.name.empty()) return "";
  // Takes the name up to its first '.', or the whole name when it has none.
  std::string place = issue.issueFile.name.substr(0, issue.issueFile.name.find('.'));
  // Folds ASCII lower case to upper: "ab12.x" gives "AB12".
  for (char& c : place) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // Only an article page adds its article and page, as in "AB12/3/2". Title and end pages, and the
  // issue page, link to the issue itself.
  if (article != nullptr) place += "/" + std::to_string(article->number) + "/" + std::to_string(page);
  return "<p class=\"reader\"><a href=\"" + HtmlEscape(ReaderLink(from, reader, magazine.readerFolder, place)) +
         "\">" + HtmlEscape(text) + "</a></p>\n";
}

std::string ReadingPageHtml(const std::vector<ReadingPage>& pages, size_t i, bool exactColours,
                            const std::string& reader) {
  // i must be below pages.size(); the pager reads pages[i - 1] and pages[i + 1] only inside
  // bounds.
  const ReadingPage& rp = pages[i];
  const ExportedIssue& issue = *rp.issue;
  const ExportedPage& page = *rp.page;
  const std::string& from = rp.path;
  // Only article pages show a position, such as "page 2 of 5", counted against that article's
  // pages.
  std::string position = rp.article != nullptr ? "page " + std::to_string(page.number) + " of " +
                                                     std::to_string(rp.article->pages.size())
                                               : "";
  const std::string trail = Join({HomeLink(from, *rp.magazine), FileLink(from, issue.folder + "/index.html", IssueTitle(issue)),
                                  HtmlEscape(rp.heading), HtmlEscape(position)},
                                 " › ");
  std::string body;
  // The headline is the article's title image when it has one; otherwise it is the heading as
  // text.
  if (rp.article != nullptr && !rp.article->titleImage.empty()) {
    body += "<h1>" + Image(from, rp.article->titleImage, rp.heading, "headline", rp.article->titleWidth,
                           rp.article->titleHeight) + "</h1>\n";
  } else {
    body += "<h1>" + HtmlEscape(rp.heading) + "</h1>\n";
  }
  // Used twice, above and below the text, with different labels so screen readers can tell the two
  // navs apart. The first page has no previous link and the last no next.
  const auto pager = [&](const std::string& label) {
    return "<nav class=\"pager\" aria-label=\"" + label + "\">" +
      Join({i > 0 ? "<a rel=\"prev\" href=\"" + HtmlEscape(RelativeLink(from, pages[i - 1].path)) + "\">← previous</a>" : "",
            FileLink(from, issue.folder + "/index.html", "contents"),
            i + 1 < pages.size() ? "<a rel=\"next\" href=\"" + HtmlEscape(RelativeLink(from, pages[i + 1].path)) + "\">next →</a>"
                                 : ""},
           " · ") +
      "</nav>\n";
  };
  body += pager("Pages");
  body += ReaderParagraph(reader, from, *rp.magazine, issue, rp.article, page.number,
                         rp.article != nullptr ? "Read this page in the reader" : "Read this issue in the reader");
  const std::string alt = IssueTitle(issue) + ", " + rp.heading + (position.empty() ? "" : ", " + position);
  // Falls back to the window image. With neither image, Image shows the "missing" span.
  const std::string image = !page.textImage.empty()
                                ? TextScreenImage(from, page, alt)
                                : Image(from, page.windowImage, alt, "page", page.windowWidth, page.windowHeight);
  body += "<figure class=\"page\">" + image + "</figure>\n";
  // The checkbox is offered only when PaletteCss writes readable overrides; its id is the one the
  // CSS :has rules look for.
  if (!exactColours) {
    body += "<p class=\"colours\"><label><input type=\"checkbox\" id=\"exact-colours\"> The text in the exact "
            "colours (the text is shown brighter, to be read easily)</label></p>\n";
  }
  // The pre carries f7 b0 as its default colours; each run's span overrides them.
  body += "<pre class=\"text f7 b0\">" + ColouredPageHtml(page.cells) + "</pre>\n";
  body += pager("Pages, below the text");
  const std::string files = Join({FileLink(from, page.textImage, "text-mode image (PNG)"),
                                  FileLink(from, page.windowImage, "article-window image (PNG)"),
                                  FileLink(from, page.text, "text (UTF-8)"), FileLink(from, page.ansi, "ANSI"),
                                  FileLink(from, page.bin, "BIN with SAUCE")},
                                 " · ");
  // The paragraph is left out when none of the page's files was written.
  if (!files.empty()) body += "<p class=\"files\">Files: " + files + "</p>\n";
  // A title such as "Issue 5 · Intro · page 2 of 5"; title and end pages have no position.
  return Document(from, IssueTitle(issue) + " · " + rp.heading + (position.empty() ? "" : " · " + position), trail, body);
}

std::string IssuePageHtml(const ExportedMagazine& magazine, const ExportedIssue& issue, const std::vector<ReadingPage>& pages,
                          const std::string& reader) {
  const std::string from = issue.folder + "/index.html";
  std::string body = "<h1>" + HtmlEscape(IssueTitle(issue)) + "</h1>\n";
  // pages.front() is the title page, because ReadingPages puts it first.
  body += "<a class=\"title-page\" href=\"" + HtmlEscape(RelativeLink(from, pages.front().path)) + "\">" +
          TextScreenImage(from, issue.titlePage, "Title page of " + IssueTitle(issue)) + "</a>\n";
  // The page number 0 is not used, because article is null.
  body += ReaderParagraph(reader, from, magazine, issue, nullptr, 0, "Read this issue in the reader");
  if (!issue.music.empty()) {
    // preload="none" keeps the music from loading until it is played. The download link shows only
    // where audio is not supported.
    body += "<section class=\"music\"><h2>Music" + (issue.musicTitle.empty() ? "" : ": " + HtmlEscape(issue.musicTitle)) +
            "</h2>\n<audio controls preload=\"none\"><source src=\"" + HtmlEscape(RelativeLink(from, issue.music)) +
            "\" type=\"" + HtmlEscape(issue.musicType) + "\">" + FileLink(from, issue.music, "Download the music") +
            "</audio></section>\n";
  }
  body += "<h2>Articles</h2>\n<ol class=\"articles\">\n";
  for (const ExportedArticle& article : issue.articles) {
    // An article without a title is named by its number.
    const std::string title = article.title.empty() ? "Article " + std::to_string(article.number) : article.title;
    // An article with no pages gets a headline with no link, since there is no page to link to.
    const std::string target = article.pages.empty() ? "" : ArticlePagePath(issue, article, article.pages.front().number);
    const std::string headline = article.titleImage.empty()
                                     ? HtmlEscape(title)
                                     : Image(from, article.titleImage, title, "headline", article.titleWidth,
                                             article.titleHeight);
    body += "<li>" + (target.empty() ? headline : "<a href=\"" + HtmlEscape(RelativeLink(from, target)) + "\">" + headline + "</a>") +
            " <span class=\"count\">" + std::to_string(article.pages.size()) +
            (article.pages.size() == 1 ? " page" : " pages") + "</span></li>\n";
  }
  // pages.back() is the end page, because ReadingPages puts it last.
  body += "</ol>\n<p>" + FileLink(from, pages.back().path, "End page") + "</p>\n";
  const std::string files = Join({FileLink(from, issue.json, "issue.json"), FileLink(from, issue.module, "music module"),
                                  FileLink(from, issue.music, "rendered music")},
                                 " · ");
  if (!files.empty()) body += "<p class=\"files\">Files: " + files + "</p>\n";
  return Document(from, IssueTitle(issue) + " · " + magazine.title, Join({HomeLink(from, magazine), HtmlEscape(IssueTitle(issue))}, " › "), body);
}

// A magazine's issues by their title pages: the site's first page, or in a
// collection the magazine's own.
std::string IndexHtml(const ExportedMagazine& magazine) {
  // Where this page lies decides every relative link on it.
  const std::string from = magazine.folder.empty() ? "index.html" : magazine.folder + "/index.html";
  std::string body = "<h1>" + HtmlEscape(magazine.title) + "</h1>\n";
  // By year, with a list of the years to jump to; issues whose name tells
  // no year come last.
  std::vector<std::pair<int, std::vector<const ExportedIssue*>>> years;
  // Only neighbouring issues with the same year are grouped, so the sections follow the order of
  // magazine.issues.
  for (const ExportedIssue& issue : magazine.issues) {
    if (years.empty() || years.back().first != issue.year) years.push_back({issue.year, {}});
    years.back().second.push_back(&issue);
  }
  // Year 0 is the group of issues whose year is unknown.
  const auto yearName = [](int year) { return year == 0 ? std::string("Other issues") : std::to_string(year); };
  const auto yearId = [](int year) { return year == 0 ? std::string("other") : "year-" + std::to_string(year); };
  // The list of years appears only when there is more than one group.
  if (years.size() > 1) {
    body += "<nav class=\"years\" aria-label=\"Years\"><ul>";
    for (const auto& [year, issues] : years)
      body += "<li><a href=\"#" + yearId(year) + "\">" + yearName(year) + "</a></li>";
    body += "</ul></nav>\n";
  }
  for (const auto& [year, issues] : years) {
    body += "<section aria-labelledby=\"" + yearId(year) + "\"><h2 id=\"" + yearId(year) + "\">" + yearName(year) +
            "</h2>\n<ol class=\"issues\">\n";
    for (const ExportedIssue* issue : issues) {
      const std::string alt = "Title page of " + IssueTitle(*issue);
      // Uses the thumbnail with a 2x source and lazy loading when there is one; otherwise it uses
      // the full title-page image.
      const std::string picture =
          issue->thumbnail.empty()
              ? TextScreenImage(from, issue->titlePage, alt)
              : "<img class=\"thumbnail\" src=\"" + HtmlEscape(RelativeLink(from, issue->thumbnail)) + "\" srcset=\"" +
                    HtmlEscape(RelativeLink(from, issue->thumbnail)) + " 1x, " +
                    HtmlEscape(RelativeLink(from, issue->thumbnail2x)) + " 2x\" width=\"" +
                    std::to_string(issue->thumbnailWidth) + "\" height=\"" + std::to_string(issue->thumbnailHeight) +
                    "\" loading=\"lazy\" alt=\"" + HtmlEscape(alt) + "\">";
      body += "<li><a href=\"" + HtmlEscape(RelativeLink(from, issue->folder + "/index.html")) + "\">" + picture +
              "<span class=\"label\">" + HtmlEscape(IssueTitle(*issue)) + "</span></a></li>\n";
    }
    body += "</ol>\n</section>\n";
  }
  const std::string files = Join({FileLink(from, magazine.picture, "background picture"),
                                  FileLink(from, magazine.glyphSheet, "headline glyph sheet")},
                                 " · ");
  if (!files.empty()) body += "<p class=\"files\">Files: " + files + "</p>\n";
  // In a collection the trail leads back to the list of magazines.
  const std::string trail =
      magazine.folder.empty() ? HtmlEscape(magazine.title)
                              : FileLink(from, "index.html", "All magazines") + " › " + HtmlEscape(magazine.title);
  return Document(from, magazine.title, trail, body);
}

// A collection's first page: each magazine with its first title page.
std::string CollectionHtml(const std::vector<ExportedMagazine>& magazines, const std::string& title) {
  const std::string from = "index.html";
  std::string body = "<h1>" + HtmlEscape(title) + "</h1>\n<ol class=\"issues\">\n";
  for (const ExportedMagazine& magazine : magazines) {
    const size_t count = magazine.issues.size();
    // Shows each magazine's first issue's title page, so each magazine needs at least one issue.
    body += "<li><a href=\"" + HtmlEscape(RelativeLink(from, magazine.folder + "/index.html")) + "\">" +
            TextScreenImage(from, magazine.issues.front().titlePage, "Title page of " + magazine.title) +
            "<span class=\"label\">" + HtmlEscape(magazine.title) + " (" + std::to_string(count) +
            (count == 1 ? " issue" : " issues") + ")</span></a></li>\n";
  }
  body += "</ol>\n";
  return Document(from, title, HtmlEscape(title), body);
}

std::string SearchHtml(const std::string& title) {
  const std::string from = "search.html";
  const std::string body =
      "<h1>Search</h1>\n"
      "<noscript><p>Searching needs JavaScript. Every page of the site can be read without it, and each "
      "page's text is also there as a plain text file.</p></noscript>\n"
      "<p id=\"summary\" role=\"status\"></p>\n<ol id=\"results\" class=\"results\" aria-label=\"Results\"></ol>\n";
  // The search page sits at the top of the site, next to search.js. defer runs the script once the
  // page has been parsed.
  return Document(from, "Search · " + title, Join({FileLink(from, "index.html", title), "Search"}, " › "), body,
                  "<script src=\"search.js\" defer></script>\n");
}

// A reading page as the search's results show it. In a collection an issue
// is named by its magazine and its label.
SearchPage SearchEntry(const ReadingPage& rp) {
  const ExportedMagazine& magazine = *rp.magazine;
  // In a collection the magazine's title comes first, followed by two spaces.
  const std::string named = magazine.folder.empty() ? "" : magazine.title + "  ";
  // The link is relative to search.html, where the results are shown; the page's text lines come
  // from PageLines.
  return {named + "Issue " + rp.issue->label, rp.issue->label, rp.item, rp.page->number,
          RelativeLink("search.html", rp.path), PageLines(rp.page->cells)};
}

}  // namespace

void WriteSite(const std::vector<ExportedMagazine>& magazines, const std::string& title,
               const std::filesystem::path& outdir, bool exactColours, const std::string& reader) {
  // The first magazine decides whether the site is a collection. Either branch reads
  // magazines.front(), so there must be at least one magazine.
  const bool collection = !magazines.empty() && !magazines.front().folder.empty();
  WriteStagedFile(outdir / "index.html", collection ? CollectionHtml(magazines, title) : IndexHtml(magazines.front()));
  WriteStagedFile(outdir / "search.html", SearchHtml(title));
  // The stylesheet is the fixed CSS followed by the palette rules.
  WriteStagedFile(outdir / "site.css", std::string(kSiteCss) + PaletteCss(exactColours));
  WriteStagedFile(outdir / "search.js", kSearchScript);
  // Collects entries from every magazine's pages. Finish runs only after the loops, once every
  // page has been added.
  SearchIndexWriter search(outdir);
  for (const ExportedMagazine& magazine : magazines) {
    if (collection) {
      // The folder must exist before its index.html is written into it.
      std::filesystem::create_directories(outdir / magazine.folder);
      WriteStagedFile(outdir / magazine.folder / "index.html", IndexHtml(magazine));
    }
    for (const ExportedIssue& issue : magazine.issues) {
      std::filesystem::create_directories(outdir / issue.folder);
      // The whole list is built before any page is written, because each reading page links to its
      // neighbours.
      const std::vector<ReadingPage> pages = ReadingPages(magazine, issue);
      WriteStagedFile(outdir / issue.folder / "index.html", IssuePageHtml(magazine, issue, pages, reader));
      for (size_t i = 0; i < pages.size(); ++i) {
        WriteStagedFile(outdir / pages[i].path, ReadingPageHtml(pages, i, exactColours, reader));
        // Pages are added in reading order, issue by issue.
        search.Add(SearchEntry(pages[i]));
      }
    }
  }
  search.Finish();
}

}  // namespace tools
