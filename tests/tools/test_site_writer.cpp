// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "export/site_markup.h"
#include "export/site_writer.h"
#include "formats/issue_writer.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

TEST(SiteMarkupTest, EscapesMarkupAndLinksBetweenFolders) {
  const std::pair<std::string, std::string> escapes[] = {
      {"plain text", "plain text"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;"},
      {"&amp;", "&amp;amp;"},
      {"é ░ ╔═╗", "é ░ ╔═╗"},
  };
  for (const auto& [text, html] : escapes) EXPECT_EQ(html, tools::HtmlEscape(text));

  struct Link {
    std::string from, to, link;
  } links[] = {
      {"index.html", "QX0126/index.html", "QX0126/index.html"},
      {"QX0126/a01-p01.html", "QX0126/a01-p01.png", "a01-p01.png"},
      {"QX0126/a01-p01.html", "site.css", "../site.css"},
      {"QX0126/index.html", "QX0226/title.html", "../QX0226/title.html"},
      {"index.html", "odd name/#1?.png", "odd%20name/%231%3F.png"},
  };
  for (const Link& l : links) EXPECT_EQ(l.link, tools::RelativeLink(l.from, l.to)) << l.from << " -> " << l.to;
}

TEST(SiteMarkupTest, PageTextKeepsItsColoursAndEscapesItsCharacters) {
  content::TextPage page = tools::FilledPage(' ', 0x07);
  tools::PutPageText(page, 0, 0, "<b>", 0x1E);
  tools::PutPageText(page, 3, 0, " & \x01\xB0", 0x07);
  page[2 * 79 + 1] = 0x40;  // a red blank at the end of the row still shows
  const std::string html = tools::ColouredPageHtml(page);
  EXPECT_EQ(
      "<span id=\"line-1\"><span class=\"f14 b1\">&lt;b&gt;</span><span class=\"f7 b0\"> &amp; ☺░" +
          std::string(71, ' ') + "</span><span class=\"f0 b4\"> </span></span>\n",
      html.substr(0, html.find('\n') + 1));
  // Blank rows on black are empty.
  EXPECT_NE(std::string::npos, html.find("<span id=\"line-25\"></span>\n"));
}

// The hue of a colour in degrees, or -1 for a grey.
double Hue(const machine::Rgb& c) {
  const double r = c.r, g = c.g, b = c.b, top = std::max({r, g, b}), bottom = std::min({r, g, b});
  if (top == bottom) return -1;
  const double d = top - bottom;
  const double h = top == r ? std::fmod((g - b) / d + 6, 6) : top == g ? (b - r) / d + 2 : (r - g) / d + 4;
  return 60 * h;
}

// Every pair of foreground and background the page text can have reads at
// 4.5:1 or better in the site's colours, in the foreground's own hue; pairs
// that read well already keep their colour; a dark colour and its bright
// form stay apart; --exact-colours keeps them all.
TEST(SiteMarkupTest, EveryColourPairReadsAtLeast4_5To1InItsOwnHue) {
  const auto& palette = machine::kPalette;
  // WCAG's figures for the palette's dark colours on black.
  for (const auto& [colour, ratio] : std::vector<std::pair<int, double>>{
           {8, 2.82}, {1, 1.58}, {4, 2.71}, {5, 3.29}, {6, 4.01}, {9, 4.13}, {7, 9.04}, {15, 21.0}}) {
    EXPECT_NEAR(ratio, tools::ContrastRatio(palette[colour], palette[0]), 0.01) << colour;
  }
  const auto same = [](const machine::Rgb& a, const machine::Rgb& c) { return a.r == c.r && a.g == c.g && a.b == c.b; };
  const std::string css = tools::PaletteCss(false), exact = tools::PaletteCss(true);
  int changed = 0;
  for (int b = 0; b < 16; ++b) {
    const std::array<machine::Rgb, 16> colours = tools::ReadableColours(b);
    for (int f = 0; f < 16; ++f) {
      const machine::Rgb& own = palette[f];
      const machine::Rgb& readable = colours[f];
      EXPECT_GE(tools::ContrastRatio(readable, palette[b]), 4.5) << f << " on " << b;
      const int sibling = f ^ 8;
      if (tools::ContrastRatio(own, palette[b]) >= 4.5 && tools::ContrastRatio(palette[sibling], palette[b]) >= 4.5) {
        EXPECT_TRUE(same(own, readable)) << f << " on " << b;
      }
      if (Hue(own) >= 0 && Hue(readable) >= 0) {
        const double turn = std::fabs(Hue(own) - Hue(readable));
        EXPECT_LT(std::min(turn, 360 - turn), 3.0) << f << " on " << b;
      }
      // Blue and light blue, say, do not meet at one tone (as far as the background allows).
      if (f < 8 && (!same(own, readable) || !same(palette[sibling], colours[sibling]))) {
        EXPECT_GE(tools::ContrastRatio(readable, colours[sibling]), 1.1) << f << " and " << sibling << " on " << b;
      }
      char rule[64];
      std::snprintf(rule, sizeof rule, ".f%d.b%d { color: #%02x%02x%02x; }", f, b, readable.r, readable.g, readable.b);
      EXPECT_EQ(!same(own, readable), css.find(rule) != std::string::npos) << rule;
      EXPECT_EQ(std::string::npos, exact.find(".f" + std::to_string(f) + ".b" + std::to_string(b) + " ")) << f;
      changed += !same(own, readable);
    }
  }
  EXPECT_GT(changed, 50);
  // The checkbox on the page brings back the exact palette.
  EXPECT_NE(std::string::npos, css.find("body:has(#exact-colours:checked) .f8 { color: #555555; }"));
}

// For screen readers: rows of block and box characters are hidden (a picture
// of several rows named once), and a line alone in a colour of its own is a
// heading, but not a line at the page's foot, a line in the text's colour or
// a command.
TEST(SiteMarkupTest, ArtIsHiddenAndLinesAloneInTheirOwnColourAreHeadings) {
  content::TextPage page = tools::FilledPage(' ', 0x07);
  for (int row : {0, 5, 6, 19, 21}) tools::PutPageText(page, 2, row, "Body text of the article goes here", 0x07);
  tools::PutPageText(page, 2, 2, "A subheading", 0x0E);
  tools::PutPageText(page, 2, 9, "\xC9\xCD\xCD\xBB", 0x0B);
  tools::PutPageText(page, 2, 10, "\xC8\xCD\xCD\xBC  \xDB\xB0", 0x0B);
  tools::PutPageText(page, 2, 13, "\xC4\xC4\xC4\xC4", 0x08);
  tools::PutPageText(page, 2, 15, "In the text's own colour", 0x07);
  tools::PutPageText(page, 2, 17, "torvex-tool build magazine", 0x0E);
  tools::PutPageText(page, 2, 24, "PgDn: next page", 0x0E);
  const std::string html = tools::ColouredPageHtml(page);
  const auto line = [&](int n) {
    const size_t at = html.find("<span id=\"line-" + std::to_string(n) + "\"");
    return html.substr(at, html.find('>', at) + 1 - at);
  };
  EXPECT_EQ("<span id=\"line-3\" role=\"heading\" aria-level=\"2\">", line(3));
  EXPECT_EQ("<span id=\"line-10\" aria-hidden=\"true\">", line(10));
  EXPECT_EQ("<span id=\"line-11\" aria-hidden=\"true\">", line(11));
  EXPECT_EQ("<span id=\"line-14\" aria-hidden=\"true\">", line(14));
  for (int plain : {1, 16, 18, 25}) EXPECT_EQ("<span id=\"line-" + std::to_string(plain) + "\">", line(plain));
  EXPECT_NE(std::string::npos,
            html.find("<span role=\"img\" aria-label=\"a picture in text characters, 2 lines\"></span><span id=\"line-10\""));
  EXPECT_EQ(html.find("role=\"img\""), html.rfind("role=\"img\""));
}

TEST(SiteWriterTest, EscapesTheMagazinesTextOnEveryPage) {
  tools::ExportedMagazine magazine;
  tools::ExportedIssue& issue = magazine.issues.emplace_back();
  issue.folder = "QX0126";
  issue.label = "01/26";
  tools::PutPageText(issue.titlePage.cells, 0, 2, "Title <page> & co", 0x0F);
  tools::ExportedArticle& article = issue.articles.emplace_back();
  article.title = "<i>\"Quotes\" & 'ticks'</i>";
  article.titleImage = "QX0126/a01-title.png";
  article.titleWidth = 250;
  article.titleHeight = 22;
  article.pageCount = 1;
  tools::ExportedPage& page = article.pages.emplace_back();
  tools::PutPageText(page.cells, 4, 9, "if a < b && c > d then \"yes\"", 0x07);
  page.textImage = "QX0126/a01-p01-textmode.png";
  page.textWidth = 720;
  page.textHeight = 400;
  page.text = "QX0126/a01-p01.txt";
  TempDir dir, exact;
  tools::WriteSite({magazine}, "Torvex", dir.path());
  tools::WriteSite({magazine}, "Torvex", exact.path(), true);

  const std::string articlePage = ReadFileBytes(dir.path() / "QX0126/a01-p01.html");
  EXPECT_NE(std::string::npos, articlePage.find("if a &lt; b &amp;&amp; c &gt; d then &quot;yes&quot;"));
  EXPECT_NE(std::string::npos,
            articlePage.find("<img class=\"headline\" src=\"a01-title.png\" width=\"250\" height=\"22\" "
                             "alt=\"&lt;i&gt;&quot;Quotes&quot; &amp; &#39;ticks&#39;&lt;/i&gt;\">"));
  EXPECT_NE(std::string::npos,
            articlePage.find("<img class=\"page\" src=\"a01-p01-textmode.png\" width=\"720\" height=\"400\" alt="));
  // The switch to the exact colours, unless the site has only those.
  const char* exactSwitch = "<input type=\"checkbox\" id=\"exact-colours\">";
  EXPECT_NE(std::string::npos, articlePage.find(exactSwitch));
  EXPECT_EQ(std::string::npos, ReadFileBytes(exact.path() / "QX0126/a01-p01.html").find(exactSwitch));
  EXPECT_NE(std::string::npos, articlePage.find("<a href=\"a01-p01.txt\">"));
  EXPECT_NE(std::string::npos, ReadFileBytes(dir.path() / "QX0126/title.html").find("Title &lt;page&gt; &amp; co"));
  const std::string issuePage = ReadFileBytes(dir.path() / "QX0126/index.html");
  EXPECT_NE(std::string::npos, issuePage.find("alt=\"&lt;i&gt;&quot;Quotes&quot;"));
  EXPECT_NE(std::string::npos, issuePage.find("<a href=\"a01-p01.html\">"));

  // Only the search page runs a script; everything else reads without one.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (entry.path().extension() != ".html") continue;
    const std::string html = ReadFileBytes(entry.path());
    EXPECT_EQ(entry.path().filename() == "search.html", html.find("<script") != std::string::npos) << entry.path();
    EXPECT_EQ(std::string::npos, html.find("<i>")) << entry.path();
    EXPECT_NE(std::string::npos, html.find("<form class=\"search\"")) << entry.path();
    // A way past the bar, named navigation, a label on the search box.
    EXPECT_NE(std::string::npos, html.find("<body>\n<a class=\"skip\" href=\"#content\">")) << entry.path();
    EXPECT_NE(std::string::npos, html.find("<main id=\"content\">")) << entry.path();
    EXPECT_NE(std::string::npos, html.find("<nav aria-label=\"Where you are\">")) << entry.path();
    EXPECT_NE(std::string::npos, html.find("<label class=\"visually-hidden\" for=\"search-box\">Search every issue</label>"
                                           "<input id=\"search-box\""))
        << entry.path();
    EXPECT_EQ(std::string::npos, html.find("<nav>")) << entry.path();
  }

  // The search shows each page by its name, link and lines, read from a
  // script of its own: the title page is page 0, the article's page 1. The
  // issue is named by its label, as readers know it.
  const std::string text = ReadFileBytes(dir.path() / "search/p/0/1.js");
  EXPECT_EQ("torvexSearch.page(1,{\"issue\":\"Issue 01/26\",\"label\":\"01/26\",\"item\":\"article 1 \\\"<i>\\\"Quotes\\\" & "
            "'ticks'</i>\\\"\",\"page\":1,\"url\":\"QX0126/a01-p01.html\",\"lines\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"    if a < b && c > d then \\\"yes\\\"\"]});\n",
            text);
}

// With the reader's site beside the export, every page of a magazine it
// has links to the reader at that page; the address is the reader's own.
TEST(SiteWriterTest, PagesLinkToTheReaderBesideTheSite) {
  const auto magazineOf = [](const std::string& folder, const std::string& readerFolder) {
    tools::ExportedMagazine magazine;
    magazine.title = "Torvex";
    magazine.folder = folder;
    magazine.readerFolder = readerFolder;
    tools::ExportedIssue& issue = magazine.issues.emplace_back();
    issue.folder = (folder.empty() ? "" : folder + "/") + "QX0226";
    issue.label = "02/26";
    issue.issueFile = {"qx0226.003", 4000};
    tools::ExportedArticle& article = issue.articles.emplace_back();
    article.number = 3;
    article.title = "Third";
    article.pageCount = 2;
    article.pages.resize(2);
    article.pages[1].number = 2;
    return magazine;
  };
  const auto link = [](const std::string& href, const std::string& text) {
    return "<p class=\"reader\"><a href=\"" + href + "\">" + text + "</a></p>";
  };
  struct Case {
    std::string reader, folder, readerFolder, prefix, address;
  } cases[] = {
      {"../read/", "", "issue #1", "QX0226/", "../../read/index.html?magazine=issue%20%231"},
      {"../read", "", "demo", "QX0226/", "../../read/index.html?magazine=demo"},
      {"https://example.org/read", "", "demo", "QX0226/", "https://example.org/read/index.html?magazine=demo"},
      {"/read/", "", "demo", "QX0226/", "/read/index.html?magazine=demo"},
      {"../read/", "torvex-1", "torvex #1", "torvex-1/QX0226/", "../../../read/index.html?magazine=torvex%20%231"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const tools::ExportedMagazine magazine = magazineOf(c.folder, c.readerFolder);
    tools::WriteSite({magazine}, "Torvex", dir.path(), false, c.reader);
    const auto page = [&](const std::string& name) { return ReadFileBytes(dir.path() / (c.prefix + name)); };
    EXPECT_NE(std::string::npos, page("a03-p02.html").find(link(c.address + "#QX0226/3/2", "Read this page in the reader")))
        << c.reader << "\n" << page("a03-p02.html");
    EXPECT_NE(std::string::npos, page("a03-p01.html").find(link(c.address + "#QX0226/3/1", "Read this page in the reader")));
    for (const char* name : {"index.html", "title.html", "end.html"})
      EXPECT_NE(std::string::npos, page(name).find(link(c.address + "#QX0226", "Read this issue in the reader"))) << name;
  }

  // No reader, or a magazine the reader's site does not have (an archive): no link.
  for (const auto& [reader, readerFolder] : {std::pair<std::string, std::string>{"", "demo"}, {"../read/", ""}}) {
    TempDir dir;
    tools::WriteSite({magazineOf("", readerFolder)}, "Torvex", dir.path(), false, reader);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      EXPECT_EQ(std::string::npos, ReadFileBytes(entry.path()).find("class=\"reader\"")) << entry.path();
  }
}

TEST(SiteMarkupTest, TakesOnlyAReadersSiteAsItsAddress) {
  for (const char* good : {"../read/", "read", "/torvex/read", "https://example.org/read/", "http://localhost:8000/"})
    EXPECT_TRUE(tools::IsSiteAddress(good)) << good;
  for (const char* bad : {"", "read/?magazine=demo", "read/#QX0126", "javascript:alert(1)", "file:///read/", "my read/",
                          "read\"><script>", "data:text/html,x"})
    EXPECT_FALSE(tools::IsSiteAddress(bad)) << bad;
}

}  // namespace
