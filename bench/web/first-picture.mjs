// The web reader's first picture over a slow network, against the way web
// archives show DOS software today: a whole PC emulator in the page (js-dos 8)
// running a tiny DOS program that this script assembles itself. Both sites
// are served as a server with brotli serves them (the reader's site from its
// .br copies, the emulator's files compressed once at start), Chromium is
// throttled to "Fast 3G" (562.5 ms round trip, 180 KiB/s down), and the bytes
// that arrive before the first picture and the time to it are reported, as
// medians of RUNS cold loads each, with the reader's ratios to the emulator.
//   TORVEX_SITE=build-web/site node bench/web/first-picture.mjs [RUNS]
import { createServer } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { dirname, extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { brotliCompress, brotliCompressSync } from "node:zlib";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.TORVEX_SITE || "build-web/site";
const runs = Number(process.argv[2] || 5);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".png": "image/png", ".css": "text/css" };

// The peer's program, PICTURE.COM: VGA mode 13h, the whole screen yellow
// (colour 14), then halt until the next interrupt, for ever.
const program = Uint8Array.from([
  0xb8, 0x13, 0x00,  // mov ax, 0013h
  0xcd, 0x10,        // int 10h
  0xb8, 0x00, 0xa0,  // mov ax, 0a000h
  0x8e, 0xc0,        // mov es, ax
  0x31, 0xff,        // xor di, di
  0xb9, 0x00, 0xfa,  // mov cx, 64000
  0xb0, 0x0e,        // mov al, 14
  0xf3, 0xaa,        // rep stosb
  0xf4,              // hlt
  0xeb, 0xfd,        // jmp short (back to hlt)
]);

// The peer's page: js-dos from this benchmark's own dependencies, its
// emulator files from this server, no cloud, drawing on a 2D canvas so that
// the page can see the first yellow pixel.
const peerPage = `<!doctype html>
<html><head><meta charset="utf-8"><title>js-dos</title>
<link rel="stylesheet" href="/js-dos/js-dos.css"><script src="/js-dos/js-dos.js"></script></head>
<body style="margin:0;width:720px;height:540px"><div id="dos" style="width:720px;height:540px"></div>
<script>
window.torvexPage = { pictures: 0, firstPictureMs: 0 };
const program = new Uint8Array([${program.join(",")}]);
Dos(document.getElementById("dos"), {
  pathPrefix: "/js-dos/emulators/",
  dosboxConf: "[cpu]\\ncycles=auto\\n[autoexec]\\nmount c .\\nc:\\nPICTURE.COM\\n",
  initFs: [{ path: "PICTURE.COM", contents: program }],
  backend: "dosbox", renderBackend: "canvas", autoStart: true, kiosk: true, noCloud: true,
});
// The first picture: a canvas showing the program's yellow.
function look() {
  for (const canvas of document.querySelectorAll("canvas")) {
    if (!canvas.width || !canvas.height) continue;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) continue;
    const [r, g, b] = context.getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
    if (r > 200 && g > 200 && b < 120) {
      window.torvexPage.pictures = 1;
      window.torvexPage.firstPictureMs = performance.now();
      return;
    }
  }
  requestAnimationFrame(look);
}
requestAnimationFrame(look);
</script></body></html>`;

const peerPageBrotli = brotliCompressSync(peerPage);

// Each file once compressed (off the server's thread, and before any load is
// measured: see the warm-up below), as a server configured for brotli keeps it.
const compressed = new Map();
function brotli(file) {
  if (!compressed.has(file)) compressed.set(file, promisify(brotliCompress)(readFileSync(file)));
  return compressed.get(file);
}

const jsdos = join(here, "node_modules/js-dos/dist");
const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const brotliWanted = /\bbr\b/.test(request.headers["accept-encoding"] || "");
  if (path === "/peer/") {
    response.writeHead(200, { "content-type": "text/html", ...(brotliWanted ? { "content-encoding": "br" } : {}) });
    response.end(brotliWanted ? peerPageBrotli : peerPage);
    return;
  }
  const [root, rest] = path.startsWith("/js-dos/") ? [jsdos, path.slice(7)] : [site, path];
  const file = join(root, normalize(rest === "/" ? "index.html" : rest));
  const type = { "content-type": types[extname(file)] || "application/octet-stream" };
  if (!existsSync(file)) {
    response.writeHead(404).end();
  } else if (brotliWanted && root === site && existsSync(file + ".br")) {
    response.writeHead(200, { ...type, "content-encoding": "br" });
    response.end(readFileSync(file + ".br"));
  } else if (brotliWanted && root === jsdos) {
    const body = await brotli(file);
    response.writeHead(200, { ...type, "content-encoding": "br" });
    response.end(body);
  } else {
    response.writeHead(200, type);
    response.end(readFileSync(file));
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                        args: ["--no-sandbox", "--disable-gpu"] });

// One cold load of a page (a fresh browser context, so an empty cache): the
// bytes that came before its first picture and the time from navigation to it.
async function once(path, throttled = true) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  if (throttled) {
    await cdp.send("Network.emulateNetworkConditions",
                   { offline: false, latency: 562.5, downloadThroughput: 180 * 1024, uploadThroughput: 84 * 1024 });
  }
  let bytes = 0;
  const outside = [];
  cdp.on("Network.loadingFinished", (event) => { bytes += event.encodedDataLength; });
  cdp.on("Network.requestWillBeSent", (event) => {
    if (!event.request.url.startsWith(origin) && !/^(data|blob):/.test(event.request.url)) outside.push(event.request.url);
  });
  await page.goto(`${origin}${path}`);
  await page.waitForFunction(() => window.torvexPage?.pictures > 0, null, { timeout: 180000, polling: 20 });
  const ms = await page.evaluate(() => window.torvexPage.firstPictureMs);
  const before = bytes;
  await context.close();
  // Both pages must come from this server alone, or the figures mean nothing.
  if (outside.length) throw new Error(`${path} asked another site for ${outside.join(", ")}`);
  return { ms, bytes: before };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pages = { reader: "/index.html?magazine=demo/", "js-dos": "/peer/" };
const results = { reader: [], "js-dos": [] };
// A first load of each, not counted: the server has compressed what it
// serves, and the files are in the system's cache.
for (const path of Object.values(pages)) await once(path, false);
// Taken in turns, so that both see the machine in the same state.
for (let i = 0; i < runs; ++i) {
  for (const [name, path] of Object.entries(pages)) results[name].push(await once(path));
}
const figures = {};
console.log(`first picture under Fast 3G with a brotli server, median of ${runs}:`);
for (const [name, list] of Object.entries(results)) {
  figures[name] = { ms: median(list.map((r) => r.ms)), bytes: median(list.map((r) => r.bytes)) };
  console.log(`  ${name.padEnd(7)} ${figures[name].ms.toFixed(0).padStart(6)} ms  ` +
              `${(figures[name].bytes / 1024).toFixed(0).padStart(5)} KiB transferred`);
}
const ratio = (key) => (figures.reader[key] / figures["js-dos"][key]).toFixed(2);
console.log(`reader / js-dos: time ${ratio("ms")} (goal at most 0.5), bytes ${ratio("bytes")} (goal at most 1.0)`);
await browser.close();
server.close();
