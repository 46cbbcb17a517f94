// SPDX-License-Identifier: MIT
// The style sheet and the search script of the exported site, written beside
// its pages. The colour classes come from the reader's palette (PaletteCss).
#pragma once

namespace tools {

// Dark page colours with a blue bar whose links are yellow, the same yellow that marks search hits
// and shows the skip link. The skip link and visually-hidden text are clipped to one pixel until
// the skip link takes focus. On a narrow screen, pre.text sets its font so that 80 columns fit, at
// about 0.6em each, or roughly 48em in all. For example, at 400px the font is (400 − 32) / 49 ≈
// 7.5px, and 80 × 0.6 × 7.5 = 360px, which fits within the 368px left after main's padding.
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
ol.results ol.lines { list-style: none; padding-left: 1em; }
ol.results .line { display: block; font-family: "DejaVu Sans Mono", monospace; white-space: pre-wrap; }
mark { background: #ffff55; color: #000000; }
.visually-hidden, .skip:not(:focus) { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
                                      white-space: nowrap; }
.skip:focus { position: absolute; z-index: 1; padding: 0.5em 1em; background: #ffff55; color: #000000; }
.colours { margin: 0.5em 0; font-size: 0.9em; }
)css";

// Searches the sharded index under search/ (search_index.h) for the page's
// ?q=: loads the shards of the query's words, ranks the pages by the lines
// that hold them all, then loads the text of a screenful of pages at a time
// to show each line where the query stands at the start of a word, with a
// link to it. Every file is a script, so that a site opened from disk
// searches too. Text goes in through textContent only, never as markup.
inline constexpr const char* kSearchScript = R"js("use strict";
(function () {
  const pagesPerScreen = 10;
  const query = (new URLSearchParams(location.search).get("q") || "").trim();
  const summary = document.getElementById("summary");
  const results = document.getElementById("results");
  for (const box of document.querySelectorAll("input[name=q]")) box.value = query;
  if (!query) {
    summary.textContent = "Type a word or a phrase into the box.";
    return;
  }
  summary.textContent = "Searching…";

  const pageFile = (id) => "search/p/" + Math.floor(id / 1000) + "/" + id + ".js";
  const data = new Map();
  window.torvexSearch = {
    index: (index) => data.set("search/index.js", index),
    shard: (n, terms) => data.set("search/s/" + n + ".js", terms),
    page: (id, page) => data.set(pageFile(id), page),
  };
  const loads = new Map();
  function load(src) {
    if (!loads.has(src)) {
      loads.set(src, new Promise(function (done, failed) {
        const script = document.createElement("script");
        script.src = src;
        script.onload = function () {
          script.remove();
          if (data.has(src)) done(data.get(src));
          else failed(new Error(src));
        };
        script.onerror = function () { script.remove(); failed(new Error(src)); };
        document.head.appendChild(script);
      }));
    }
    return loads.get(src);
  }

  // Words as the index has them: letters and digits, folded by its table.
  let fold = new Map();
  const foldChar = (c) => (c >= "A" && c <= "Z" ? c.toLowerCase() : fold.get(c) || c);
  const isWord = (c) => (c >= "0" && c <= "9") || (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || fold.has(c);
  const folded = (text) => Array.from(text, foldChar).join("");
  const words = (text) => {
    const found = [];
    let word = "";
    for (const c of text + " ") {
      if (isWord(c)) word += foldChar(c);
      else if (word) { found.push(word); word = ""; }
    }
    return found;
  };

  // A term's postings: (page, line) as page * 32 + line, ascending.
  function decode(text) {
    const entries = [];
    let at = 0;
    const number = function () {
      let value = 0;
      for (let scale = 1; ; scale *= 27) {
        let digit = text.charCodeAt(at++) - 35;
        if (digit > 57) digit -= 1;
        if (digit < 64) return value + digit * scale;
        value += (digit - 64) * scale;
      }
    };
    for (let page = -1; at < text.length;) {
      page += number() + 1;
      for (let more = true; more;) {
        const line = number();
        entries.push(page * 32 + (line >> 1));
        more = (line & 1) === 1;
      }
    }
    return entries;
  }

  // The lines holding the word, or (prefix) a word that begins with it.
  async function postings(index, word, prefix) {
    const firsts = index.shards;
    let low = 0;
    for (let high = firsts.length; low < high;) {
      const middle = (low + high) >> 1;
      if (firsts[middle] <= word) low = middle + 1;
      else high = middle;
    }
    const shards = [];
    for (let n = Math.max(0, low - 1); n < firsts.length && (n < low || (prefix && firsts[n] < word + "\uffff")); ++n)
      shards.push(n);
    const entries = [];
    for (const terms of await Promise.all(shards.map((n) => load("search/s/" + n + ".js")))) {
      for (let i = 0; i < terms.length; i += 2) {
        if (prefix ? terms[i].startsWith(word) : terms[i] === word) {
          for (const entry of decode(terms[i + 1])) entries.push(entry);
        }
      }
    }
    return prefix ? Array.from(new Set(entries)).sort((a, b) => a - b) : entries;
  }

  function intersect(a, b) {
    const both = [];
    for (let i = 0, j = 0; i < a.length && j < b.length;) {
      if (a[i] < b[j]) ++i;
      else if (a[i] > b[j]) ++j;
      else { both.push(a[i]); ++i; ++j; }
    }
    return both;
  }

  // Where the query stands in a line, at the start of a word.
  const needle = folded(query);
  function spans(line) {
    const text = folded(line);
    const found = [];
    for (let at = text.indexOf(needle); at >= 0;) {
      if (at === 0 || !isWord(text[at - 1]) || !isWord(needle[0])) {
        found.push(at);
        at = text.indexOf(needle, at + needle.length);
      } else {
        at = text.indexOf(needle, at + 1);
      }
    }
    return found;
  }

  function lineItem(page, number, line, at) {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.href = page.url + "#line-" + number;
    link.textContent = "line " + number;
    item.appendChild(link);
    const text = document.createElement("span");
    text.className = "line";
    let from = 0;
    for (const start of at) {
      text.appendChild(document.createTextNode(line.slice(from, start)));
      const mark = document.createElement("mark");
      mark.textContent = line.slice(start, start + needle.length);
      text.appendChild(mark);
      from = start + needle.length;
    }
    text.appendChild(document.createTextNode(line.slice(from)));
    item.appendChild(text);
    return item;
  }

  function pageItem(page, lines) {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.className = "page";
    link.href = page.url;
    // A title or end page is one page: no "title page  page 1".
    link.textContent = page.issue + "  " + (page.item.endsWith(" page") ? page.item : page.item + "  page " + page.page);
    item.appendChild(link);
    const list = document.createElement("ol");
    list.className = "lines";
    for (const line of lines) list.appendChild(line);
    item.appendChild(list);
    return item;
  }

  let shown = 0;
  // Shows the next pages of the ranking that hold the query, a screenful.
  async function showMore(ranked, more) {
    more.hidden = true;
    let added = 0;
    while (added < pagesPerScreen && shown < ranked.length) {
      const batch = ranked.slice(shown, shown + pagesPerScreen - added);
      shown += batch.length;
      const pages = await Promise.all(batch.map(([id]) => load(pageFile(id))));
      batch.forEach(function ([, rows], k) {
        const page = pages[k];
        const lines = [];
        for (const row of rows) {
          const line = page.lines[row] || "";
          const at = spans(line);
          if (at.length > 0) lines.push(lineItem(page, row + 1, line, at));
        }
        if (lines.length === 0) return;
        results.appendChild(pageItem(page, lines));
        added += 1;
      });
    }
    more.hidden = shown >= ranked.length;
  }

  (async function () {
    const index = await load("search/index.js");
    fold = new Map(Object.entries(index.fold));
    const wanted = words(query);
    if (wanted.length === 0) {
      summary.textContent = "Type a word: the search finds words and the beginnings of words.";
      return;
    }
    const lists = await Promise.all(wanted.map((word, i) => postings(index, word, i === wanted.length - 1)));
    const entries = lists.reduce(intersect);
    const byPage = new Map();
    for (const entry of entries) {
      const page = Math.floor(entry / 32);
      if (!byPage.has(page)) byPage.set(page, []);
      byPage.get(page).push(entry % 32);
    }
    // Best first: the pages with the most lines, then in reading order.
    const ranked = Array.from(byPage).sort((a, b) => b[1].length - a[1].length || a[0] - b[0]);
    const oneWord = wanted.length === 1 && needle === wanted[0];
    const pages = ranked.length + (ranked.length === 1 ? " page" : " pages");
    summary.textContent = ranked.length === 0 ? "Nothing found for “" + query + "”."
      : oneWord ? entries.length + (entries.length === 1 ? " line" : " lines") + " on " + pages + " found for “" + query + "”."
      : pages + " with every word of “" + query + "”; the lines where they stand together are shown.";
    const more = document.createElement("button");
    more.type = "button";
    more.id = "more";
    more.textContent = "More results";
    more.hidden = true;
    results.after(more);
    more.addEventListener("click", () => showMore(ranked, more).catch(failed));
    await showMore(ranked, more);
    if (!oneWord && results.children.length === 0) summary.textContent = "Nothing found for “" + query + "”.";
  })().catch(failed);

  function failed(error) {
    summary.textContent = "The search index (" + error.message + ") could not be loaded.";
  }
})();
)js";

}  // namespace tools
