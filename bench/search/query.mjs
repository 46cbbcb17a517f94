// A query on an exported site, by the site's own search and by pagefind's
// (indexed into SITE/pagefind beforehand), in headless Chromium: the bytes
// loaded from opening the search page to the first screen of results, and
// the time that takes, on loopback and over a 20 Mbit/s link with 20 ms of
// latency; medians of RUNS cold loads (a fresh browser context each, nothing
// cached). The site is served as it lies on disk, without compression
// (pagefind's index files are compressed already); bytes are the files'. Each shows ten results: the site's search ten pages
// with their lines, pagefind ten pages with their excerpts.
//   node bench/search/query.mjs SITE RUNS WORD...
import { createServer } from "node:http";
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { extname, resolve, sep } from "node:path";
import { chromium } from "playwright-core";

const [siteArg, runsArg, ...words] = process.argv.slice(2);
const site = resolve(siteArg);
const runs = Number(runsArg || 5);
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".json": "application/json" };

// pagefind's own search API, with the same number of results as the site's
// first screen.
writeFileSync(`${site}/pagefind-query.html`, `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>pagefind</title></head>
<body><p id="summary"></p><ol id="results"></ol>
<script type="module">
const query = new URLSearchParams(location.search).get("q");
const pagefind = await import("./pagefind/pagefind.js");
const search = await pagefind.search(query);
const shown = await Promise.all(search.results.slice(0, 10).map((result) => result.data()));
document.getElementById("summary").textContent = search.results.length + " pages";
for (const data of shown) {
  const item = document.createElement("li");
  item.textContent = data.url + ": " + data.excerpt;
  document.getElementById("results").appendChild(item);
}
window.benchFound = search.results.length;
</script></body></html>
`);

// The server counts the bytes it sends (pagefind fetches from a worker,
// which the page's own network events do not show) and, when a network is
// set, sends them as one link of that speed would: each response after the
// ones before it, plus the latency.
let sent = 0;
let network = null;
let linkFreeAt = 0;
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const file = resolve(site, "." + path);
  if (!file.startsWith(site + sep) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  const body = readFileSync(file);
  sent += body.length;
  const send = () => {
    response.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" });
    response.end(body);
  };
  if (!network) {
    send();
    return;
  }
  linkFreeAt = Math.max(performance.now(), linkFreeAt) + body.length / network.bytesPerMs;
  setTimeout(send, linkFreeAt + network.latencyMs - performance.now());
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                        args: ["--no-sandbox", "--disable-gpu"] });

const engines = {
  torvex: { url: (q) => `${origin}/search.html?q=${encodeURIComponent(q)}`,
            done: () => document.querySelector("#results > li") ||
                        document.getElementById("summary").textContent.startsWith("Nothing"),
            found: () => document.getElementById("summary").textContent },
  pagefind: { url: (q) => `${origin}/pagefind-query.html?q=${encodeURIComponent(q)}`,
              done: () => window.benchFound !== undefined,
              found: () => document.getElementById("summary").textContent },
};
const networks = { loopback: null, "20 Mbit/s": { bytesPerMs: 20e6 / 8 / 1000, latencyMs: 20 } };

async function once(engine, word, conditions) {
  const context = await browser.newContext();
  const page = await context.newPage();
  network = conditions;
  sent = 0;
  const start = performance.now();
  await page.goto(engine.url(word), { waitUntil: "commit" });
  await page.waitForFunction(engine.done, null, { timeout: 600000, polling: 5 });
  const ms = performance.now() - start;
  const bytes = sent;
  const found = await page.evaluate(engine.found);
  await context.close();
  network = null;
  return { ms, bytes, found };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = {};
for (const word of words) {
  for (const [networkName, network] of Object.entries(networks)) {
    for (const [name, engine] of Object.entries(engines)) {
      const samples = [];
      for (let i = 0; i < runs; ++i) samples.push(await once(engine, word, network));
      const result = { ms: median(samples.map((s) => s.ms)), bytes: median(samples.map((s) => s.bytes)),
                       found: samples[0].found };
      results[`${word} ${networkName} ${name}`] = result;
      console.log(`${word.padEnd(10)} ${networkName.padEnd(9)} ${name.padEnd(8)}: ` +
                  `${(result.bytes / 1024).toFixed(0).padStart(6)} KiB, ${result.ms.toFixed(0).padStart(6)} ms  (${result.found})`);
    }
    const ours = results[`${word} ${networkName} torvex`], theirs = results[`${word} ${networkName} pagefind`];
    console.log(`${word.padEnd(10)} ${networkName.padEnd(9)} ratio   : bytes ${(ours.bytes / theirs.bytes).toFixed(2)}, ` +
                `time ${(ours.ms / theirs.ms).toFixed(2)}  (torvex / pagefind; target: bytes at most 1.0)`);
  }
}
await browser.close();
server.close();
