// The web reader's first picture over a slow network: the published site is
// served as a server with brotli serves it (each file's .br copy), Chromium
// is throttled to "Fast 3G" (562.5 ms round trip, 180 KiB/s down), and the
// bytes that arrive before the first picture and the time to it are
// reported, as medians of RUNS cold loads.
//   TORVEX_SITE=build-web/site node bench/web/first-picture.mjs [RUNS]
import { createServer } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const site = process.env.TORVEX_SITE || "build-web/site";
const runs = Number(process.argv[2] || 5);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".png": "image/png" };

const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const file = join(site, normalize(path === "/" ? "index.html" : path));
  const type = { "content-type": types[extname(file)] || "application/octet-stream" };
  if (/\bbr\b/.test(request.headers["accept-encoding"] || "") && existsSync(file + ".br")) {
    response.writeHead(200, { ...type, "content-encoding": "br" });
    response.end(readFileSync(file + ".br"));
  } else if (existsSync(file)) {
    response.writeHead(200, type);
    response.end(readFileSync(file));
  } else {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                        args: ["--no-sandbox", "--disable-gpu"] });

async function once() {
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions",
                 { offline: false, latency: 562.5, downloadThroughput: 180 * 1024, uploadThroughput: 84 * 1024 });
  let bytes = 0;
  cdp.on("Network.loadingFinished", (event) => { bytes += event.encodedDataLength; });
  await page.goto(`${origin}/index.html?magazine=demo/`);
  await page.waitForFunction(() => window.torvexPage.pictures > 0, null, { timeout: 120000, polling: 20 });
  const ms = await page.evaluate(() => window.torvexPage.firstPictureMs);
  const before = bytes;
  await context.close();
  return { ms, bytes: before };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = [];
for (let i = 0; i < runs; ++i) results.push(await once());
console.log(`first picture under Fast 3G with a brotli server, median of ${runs}: ` +
            `${median(results.map((r) => r.ms)).toFixed(0)} ms, ` +
            `${(median(results.map((r) => r.bytes)) / 1024).toFixed(0)} KiB transferred`);
await browser.close();
server.close();
