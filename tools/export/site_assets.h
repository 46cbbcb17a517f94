// SPDX-License-Identifier: MIT
// The style sheet and the search script of the exported site, written beside
// its pages. The colour classes come from the reader's palette (PaletteCss).
#pragma once

namespace tools {

inline constexpr const char* kSiteCss = R"css(html { background: #101018; color: #d8d8e0; }
body { margin: 0; font: 16px/1.5 system-ui, sans-serif; }
a { color: #7fb2ff; }
.bar { display: flex; flex-wrap: wrap; gap: 0.5em 2em; align-items: center; justify-content: space-between;
       padding: 0.5em 1em; background: #0000aa; color: #ffffff; }
.bar a { color: #ffff55; }
.search input { width: 14em; }
main { max-width: 760px; margin: 0 auto; padding: 1em; }
h1 { margin: 0.5em 0; }
img.page { display: block; width: 100%; max-width: 720px; height: auto; image-rendering: pixelated; }
img.headline { display: block; max-width: 100%; image-rendering: pixelated; }
figure.page { margin: 0.5em 0; }
pre.text { font: 14px/1.15 "DejaVu Sans Mono", monospace; padding: 0.5em 0; margin: 0.5em 0; overflow-x: auto;
           width: 80ch; max-width: 100%; }
/* On a narrow screen the 80 columns fit its width: a monospace character is
   about 0.6em wide, and main has 1em of padding on each side. */
@media (max-width: 760px) { pre.text { font-size: calc((100vw - 2em) / 49); } }
ol.issues { list-style: none; padding: 0; display: grid; grid-template-columns: repeat(auto-fill, minmax(240px, 1fr)); gap: 1em; }
img.thumbnail { display: block; max-width: 100%; height: auto; }
nav.years ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.3em 1em; }
ol.issues .label { display: block; font-size: 1.2em; margin-top: 0.3em; }
ol.articles li { margin: 0.4em 0; }
ol.articles a { display: inline-block; vertical-align: middle; }
.count { color: #a0a0b0; font-size: 0.9em; }
.pager, .files { margin: 0.5em 0; }
.missing { display: block; padding: 1em; border: 1px dashed #555555; }
ol.results li { margin: 0.6em 0; }
ol.results .line { display: block; font-family: "DejaVu Sans Mono", monospace; white-space: pre-wrap; }
mark { background: #ffff55; color: #000000; }
.visually-hidden, .skip:not(:focus) { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
                                      white-space: nowrap; }
.skip:focus { position: absolute; z-index: 1; padding: 0.5em 1em; background: #ffff55; color: #000000; }
.colours { margin: 0.5em 0; font-size: 0.9em; }
)css";

// Searches the index (loaded on demand from search-index.js) for the words of
// the page's ?q= and lists each matching line with a link to it. Text goes
// in through textContent only, never as markup.
inline constexpr const char* kSearchScript = R"js("use strict";
(function () {
  const limit = 500;
  const query = (new URLSearchParams(location.search).get("q") || "").trim();
  const summary = document.getElementById("summary");
  const results = document.getElementById("results");
  for (const box of document.querySelectorAll("input[name=q]")) box.value = query;
  if (!query) {
    summary.textContent = "Type a word or a phrase into the box.";
    return;
  }
  summary.textContent = "Searching…";
  window.torvexSearchIndex = function (index) {
    const needle = query.toLowerCase();
    let found = 0;
    for (const page of index.pages) {
      page.lines.forEach(function (line, i) {
        const lower = line.toLowerCase();
        let at = lower.indexOf(needle);
        if (at < 0) return;
        found += 1;
        if (found > limit) return;
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = page.url + "#line-" + (i + 1);
        // A title or end page is one page: no "title page  page 1".
        const where = page.item.endsWith(" page") ? page.item : page.item + "  page " + page.page;
        link.textContent = page.issue + "  " + where + "  line " + (i + 1);
        item.appendChild(link);
        const text = document.createElement("span");
        text.className = "line";
        let from = 0;
        for (; at >= 0; at = lower.indexOf(needle, from)) {
          text.appendChild(document.createTextNode(line.slice(from, at)));
          const mark = document.createElement("mark");
          mark.textContent = line.slice(at, at + needle.length);
          text.appendChild(mark);
          from = at + needle.length;
        }
        text.appendChild(document.createTextNode(line.slice(from)));
        item.appendChild(text);
        results.appendChild(item);
      });
    }
    summary.textContent = found === 0 ? "Nothing found for “" + query + "”."
      : found + (found === 1 ? " line" : " lines") + " found for “" + query + "”" +
        (found > limit ? ", the first " + limit + " shown." : ".");
  };
  const script = document.createElement("script");
  script.src = "search-index.js";
  script.onerror = function () { summary.textContent = "The search index (search-index.js) could not be loaded."; };
  document.head.appendChild(script);
})();
)js";

}  // namespace tools
