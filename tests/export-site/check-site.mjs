// Opens an exported site in headless Chromium and checks it as a reader would
// see it: every page reached by its links loads with all its images and no
// console error, every linked file exists, the list of issues and a page of
// text suit a desktop and a phone, and the search box finds a line. With
// axe-core, every page (and the search page with its results) has no
// serious or critical accessibility violation.
//
// node check-site.mjs SITE_DIR QUERY EXPECTED_URL [--axe AXE.min.js] [--screenshot PAGE OUT.png]
//   QUERY: a phrase to type into the search box on the front page;
//   EXPECTED_URL: the page (relative to SITE_DIR) whose line must be among the results.
// Exit codes: 0 all well, 1 a check failed, 77 no Chromium on this machine.
//
// Chromium is driven through the DevTools protocol over its debugging pipe
// (file descriptors 3 and 4), so no package beyond Node itself is needed.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync, readFileSync, writeFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
const [siteArg, query, expectedUrl, ...rest] = process.argv.slice(2);
if (!siteArg || !query || !expectedUrl) {
  console.error("usage: node check-site.mjs SITE_DIR QUERY EXPECTED_URL [--axe AXE.min.js] [--screenshot PAGE OUT.png]");
  process.exit(2);
}
const site = resolve(siteArg);
const option = (name, count) => {
  const at = rest.indexOf(name);
  return at < 0 ? null : rest.slice(at + 1, at + 1 + count);
};
const screenshot = option("--screenshot", 2) && { page: option("--screenshot", 2)[0], out: option("--screenshot", 2)[1] };
const axeSource = option("--axe", 1) && readFileSync(option("--axe", 1)[0], "utf8");
if (!existsSync(chromiumPath)) {
  console.log(`SKIP: no Chromium at ${chromiumPath}`);
  process.exit(77);
}

const failures = [];
const fail = (message) => failures.push(message);

// A static server for the site on a free loopback port.
const types = { ".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript", ".png": "image/png",
                 ".json": "application/json", ".txt": "text/plain; charset=utf-8", ".flac": "audio/flac", ".ogg": "audio/ogg" };
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const file = resolve(site, "." + path);
  if (!(file === site || file.startsWith(site + sep)) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" });
  response.end(readFileSync(file));
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const httpBase = `http://127.0.0.1:${server.address().port}/`;

// Chromium with a fresh profile, its protocol on the pipe.
const profile = mkdtempSync(join(tmpdir(), "export-site-chromium-"));
const chromium = spawn(chromiumPath, [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-default-browser-check", "--mute-audio",
  `--user-data-dir=${profile}`, "--remote-debugging-pipe", "about:blank",
], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
let chromiumLog = "";
chromium.stderr.on("data", (d) => { chromiumLog = (chromiumLog + d).slice(-4000); });

let nextId = 1;
const pending = new Map();
const listeners = [];
let buffered = Buffer.alloc(0);
chromium.stdio[4].on("data", (chunk) => {
  buffered = Buffer.concat([buffered, chunk]);
  for (let end = buffered.indexOf(0); end >= 0; end = buffered.indexOf(0)) {
    const message = JSON.parse(buffered.subarray(0, end).toString("utf8"));
    buffered = buffered.subarray(end + 1);
    if (message.id && pending.has(message.id)) {
      const { done, failed } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) failed(new Error(JSON.stringify(message.error)));
      else done(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  }
});
function send(method, params = {}, sessionId = undefined) {
  const id = nextId++;
  chromium.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  return new Promise((done, failed) => pending.set(id, { done, failed }));
}
function waitFor(predicate, what, ms = 15000) {
  return new Promise((done, failed) => {
    const timer = setTimeout(() => failed(new Error(`timed out waiting for ${what}`)), ms);
    listeners.push(function listener(message) {
      if (!predicate(message)) return;
      clearTimeout(timer);
      listeners.splice(listeners.indexOf(listener), 1);
      done(message);
    });
  });
}

async function finish(code) {
  const exited = new Promise((done) => chromium.once("exit", done));
  send("Browser.close").catch(() => {});
  const timer = setTimeout(() => chromium.kill("SIGKILL"), 5000);
  await exited;
  clearTimeout(timer);
  server.close();
  rmSync(profile, { recursive: true, force: true });
  process.exit(code);
}

try {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  let current = "";
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === "Runtime.consoleAPICalled" && (m.params.type === "error" || m.params.type === "assert"))
      fail(`${current}: console ${m.params.type}: ${m.params.args.map((a) => a.value ?? a.description).join(" ")}`);
    if (m.method === "Runtime.exceptionThrown") fail(`${current}: exception: ${m.params.exceptionDetails.text}`);
    if (m.method === "Log.entryAdded" && m.params.entry.level === "error")
      fail(`${current}: ${m.params.entry.text} ${m.params.entry.url || ""}`);
  });
  const requested = [];
  listeners.push((m) => {
    if (m.sessionId === sessionId && m.method === "Network.requestWillBeSent") requested.push(m.params.request.url);
  });
  for (const domain of ["Page", "Runtime", "Log", "Network"]) await page(`${domain}.enable`);
  if (axeSource) await page("Page.addScriptToEvaluateOnNewDocument", { source: axeSource });
  await page("Emulation.setDeviceMetricsOverride", { width: 900, height: 1000, deviceScaleFactor: 1, mobile: false });

  const evaluate = async (expression) =>
    (await page("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true })).result.value;
  async function open(url) {
    current = url;
    const loaded = waitFor((m) => m.sessionId === sessionId && m.method === "Page.loadEventFired", `load of ${url}`);
    await page("Page.navigate", { url });
    await loaded;
  }
  // Serious and critical findings of axe-core on the page as it stands.
  async function checkAccessibility() {
    if (!axeSource) return;
    const problems = await evaluate(`(async () => {
      const result = await axe.run(document, { resultTypes: ["violations"] });
      return result.violations.filter((v) => ["serious", "critical"].includes(v.impact))
        .map((v) => v.id + " (" + v.nodes.length + "): " + v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", "));
    })()`);
    for (const problem of problems) fail(`${current}: axe: ${problem}`);
    axePages += 1;
  }
  let axePages = 0;
  async function waitUntil(expression, what) {
    for (let tries = 0; tries < 100; ++tries) {
      if (await evaluate(expression)) return true;
      await new Promise((r) => setTimeout(r, 100));
    }
    fail(`${current}: ${what}`);
    return false;
  }

  // Every page reachable from the front page: images loaded, links resolve.
  const seen = new Set(["index.html"]);
  const queue = ["index.html"];
  let images = 0;
  while (queue.length > 0) {
    const path = queue.shift();
    await open(httpBase + path);
    const found = await evaluate(`(async () => {
      await Promise.all(Array.from(document.images).map((i) => i.decode().catch(() => {})));
      return {
        images: Array.from(document.images).map((i) => ({ src: i.getAttribute("src"), ok: i.complete && i.naturalWidth > 0 })),
        links: Array.from(document.querySelectorAll("a[href], source[src], link[href]"))
          .map((e) => new URL(e.getAttribute("href") ?? e.getAttribute("src"), location.href))
          .filter((url) => url.origin === location.origin).map((url) => url.pathname),
      };
    })()`);
    await checkAccessibility();
    for (const image of found.images) {
      images += 1;
      if (!image.ok) fail(`${path}: image ${image.src} did not load`);
    }
    for (const link of found.links) {
      const target = decodeURIComponent(link).replace(/^\//, "");
      if (!existsSync(join(site, target))) fail(`${path}: link to missing file ${target}`);
      else if (target.endsWith(".html") && target !== "search.html" && !seen.has(target)) {
        seen.add(target);
        queue.push(target);
      }
    }
  }
  console.log(`${seen.size} pages, ${images} images checked` + (axeSource ? `, axe-core on each` : ""));

  // On a desktop and on a phone: the issues' title pages load lazily at a
  // size given in advance, and a page of text fits the width of the screen.
  const textPage = [...seen].find((path) => /\/a\d\d-p\d\d\.html$/.test(path));
  for (const [width, height, mobile] of [[1280, 800, false], [390, 844, true]]) {
    await page("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: mobile ? 3 : 1, mobile });
    await open(httpBase + "index.html");
    const thumbnails = await evaluate(`Array.from(document.querySelectorAll("img.thumbnail"))
      .map((i) => i.loading === "lazy" && i.getAttribute("width") > 0 && i.getAttribute("height") > 0)`);
    if (thumbnails.length === 0 || thumbnails.includes(false)) fail(`index.html at ${width}x${height}: title pages not lazy with sizes`);
    for (const path of ["index.html", textPage]) {
      await open(httpBase + path);
      const wide = await evaluate(`Math.max(...[document.documentElement, ...document.querySelectorAll("pre")]
        .map((e) => e.scrollWidth - e.clientWidth))`);
      if (wide > 0) fail(`${path} at ${width}x${height}: scrolls ${wide} px sideways`);
    }
    console.log(`${width}x${height}: ${thumbnails.length} title pages and ${textPage} checked`);
  }
  await page("Emulation.setDeviceMetricsOverride", { width: 900, height: 1000, deviceScaleFactor: 1, mobile: false });

  // The search box on the front page, typed into and submitted, served and from disk.
  for (const base of [httpBase, pathToFileURL(site + sep).href]) {
    await open(base + "index.html");
    await evaluate(`document.querySelector("form.search input[name=q]").focus()`);
    await page("Input.insertText", { text: query });
    const loaded = waitFor((m) => m.sessionId === sessionId && m.method === "Page.loadEventFired", "the search page");
    for (const type of ["keyDown", "keyUp"])
      await page("Input.dispatchKeyEvent", { type, key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r" });
    await loaded;
    current = base + "search.html";
    if (await waitUntil(`document.querySelectorAll("#results li").length > 0`, `no results for "${query}"`)) {
      const hits = await evaluate(`Array.from(document.querySelectorAll("#results a[href*='#line-']")).map((a) => a.getAttribute("href"))`);
      const hit = hits.find((href) => href.split("#")[0] === expectedUrl);
      if (base === httpBase) await checkAccessibility();
      if (!hit) fail(`${current}: "${query}" did not find ${expectedUrl}; found ${hits.join(", ")}`);
      else {
        await open(new URL(hit, base).href);
        const line = await evaluate(`document.getElementById(location.hash.slice(1))?.textContent ?? ""`);
        if (!line.toLowerCase().includes(query.toLowerCase())) fail(`${hit}: the line shown is "${line}"`);
        else console.log(`search (${base.split(":")[0]}): "${query}" -> ${hit}: ${line.trim()}`);
      }
    }
  }

  // From disk, straight to the search page: the beginning of a word finds
  // the line too, each result is a page with its lines (the most lines
  // first), and only the shards of the query's words are loaded.
  const diskBase = pathToFileURL(site + sep).href;
  const shardFiles = readdirSync(join(site, "search", "s")).length;
  const prefix = query.split(/\s+/)[0].slice(0, -2).toLowerCase();
  for (const [q, found] of [[prefix, true], ["zzqxv", false]]) {
    requested.length = 0;
    await open(diskBase + "search.html?q=" + encodeURIComponent(q));
    if (!await waitUntil(`document.querySelector("#results > li") ||
                          document.getElementById("summary").textContent.startsWith("Nothing")`, `no answer for "${q}"`))
      continue;
    const answer = await evaluate(`({
      summary: document.getElementById("summary").textContent,
      pages: Array.from(document.querySelectorAll("#results > li")).map((li) => ({
        url: li.querySelector("a.page").getAttribute("href"),
        lines: Array.from(li.querySelectorAll("a[href*='#line-']")).map((a) => a.getAttribute("href")),
        marks: Array.from(li.querySelectorAll("mark")).map((m) => m.textContent),
      })),
    })`);
    answer.shards = requested.filter((url) => url.includes("/search/s/")).length;
    if (!found) {
      if (answer.pages.length > 0) fail(`${current}: "${q}" found ${answer.pages.map((p) => p.url).join(", ")}`);
      continue;
    }
    if (!answer.pages.some((p) => p.url === expectedUrl)) fail(`${current}: "${q}" did not find ${expectedUrl}: ${answer.summary}`);
    for (const p of answer.pages) {
      if (p.lines.length === 0 || p.lines.some((l) => !l.startsWith(p.url + "#line-"))) fail(`${current}: ${p.url} lists ${p.lines}`);
      if (p.marks.some((m) => m.toLowerCase() !== q)) fail(`${current}: ${p.url} marks ${p.marks}`);
    }
    const counts = answer.pages.map((p) => p.lines.length);
    if (counts.some((n, i) => i > 0 && n > counts[i - 1])) fail(`${current}: pages not ranked by their lines: ${counts}`);
    if (answer.shards === 0 || (shardFiles > 1 && answer.shards >= shardFiles))
      fail(`${current}: ${answer.shards} of ${shardFiles} shards loaded for one word`);
    console.log(`search (file): "${q}" -> ${answer.pages.length} pages, ${answer.shards} of ${shardFiles} shards: ${answer.summary}`);
  }

  if (screenshot) {
    await open(httpBase + screenshot.page);
    const height = await evaluate(`document.documentElement.scrollHeight`);
    await page("Emulation.setDeviceMetricsOverride", { width: 900, height: Math.min(height, 1600), deviceScaleFactor: 1, mobile: false });
    const { data } = await page("Page.captureScreenshot", { format: "png" });
    writeFileSync(screenshot.out, Buffer.from(data, "base64"));
  }
} catch (error) {
  fail(`${error.message}\n${chromiumLog}`);
}
for (const failure of failures) console.log(`FAIL: ${failure}`);
await finish(failures.length === 0 ? 0 : 1);
