// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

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

TEST(SiteWriterTest, EscapesTheMagazinesTextOnEveryPage) {
  tools::ExportedMagazine magazine;
  tools::ExportedIssue& issue = magazine.issues.emplace_back();
  issue.folder = "QX0126";
  issue.label = "01/26";
  tools::PutPageText(issue.titlePage.cells, 0, 2, "Title <page> & co", 0x0F);
  tools::ExportedArticle& article = issue.articles.emplace_back();
  article.title = "<i>\"Quotes\" & 'ticks'</i>";
  article.titleImage = "QX0126/a01-title.png";
  article.pageCount = 1;
  tools::ExportedPage& page = article.pages.emplace_back();
  tools::PutPageText(page.cells, 4, 9, "if a < b && c > d then \"yes\"", 0x07);
  page.textImage = "QX0126/a01-p01-textmode.png";
  page.text = "QX0126/a01-p01.txt";
  TempDir dir;
  tools::WriteSite({magazine}, "Torvex", dir.path());

  const std::string articlePage = ReadFileBytes(dir.path() / "QX0126/a01-p01.html");
  EXPECT_NE(std::string::npos, articlePage.find("if a &lt; b &amp;&amp; c &gt; d then &quot;yes&quot;"));
  EXPECT_NE(std::string::npos,
            articlePage.find("<img class=\"headline\" src=\"a01-title.png\" alt=\"&lt;i&gt;&quot;Quotes&quot; &amp; "
                             "&#39;ticks&#39;&lt;/i&gt;\">"));
  EXPECT_NE(std::string::npos, articlePage.find("<img class=\"page\" src=\"a01-p01-textmode.png\""));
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
  }

  // The search index holds each page's lines as JSON strings.
  const std::string index = ReadFileBytes(dir.path() / "search-index.js");
  EXPECT_EQ(0u, index.find("torvexSearchIndex({"));
  EXPECT_NE(std::string::npos,
            index.find("{\"issue\":\"QX0126\",\"label\":\"01/26\",\"item\":\"article 1 \\\"<i>\\\"Quotes\\\" & 'ticks'</i>\\\"\","
                       "\"page\":1,\"url\":\"QX0126/a01-p01.html\",\"lines\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                       "\"    if a < b && c > d then \\\"yes\\\"\"]}"));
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
    tools::WriteSite({magazine}, "Torvex", dir.path(), c.reader);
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
    tools::WriteSite({magazineOf("", readerFolder)}, "Torvex", dir.path(), reader);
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
