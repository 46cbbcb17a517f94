// The README's pictures of the page: the demo in Chromium at 1280x800, and on
// a phone (390x844, touch) upright and on its side. Run with the site built:
//   TORVEX_SITE=build-web/site node tests/web/screenshots.mjs docs
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const site = process.env.TORVEX_SITE;
const out = process.argv[2] || "docs";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".png": "image/png" };
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  try {
    const file = join(site, normalize(path === "/" ? "index.html" : path));
    const body = readFileSync(file);
    response.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                        args: ["--no-sandbox", "--disable-gpu"] });

// Through the setup screen to the second article, then a picture of the page.
async function shoot(name, options, press) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(`${origin}/index.html?magazine=demo/`);
  await page.waitForFunction(() => window.torvexPage.pictures > 0);
  await page.waitForTimeout(500);
  for (const key of ["Enter", "ArrowDown", "Enter"]) {
    await press(page, key);
    await page.waitForTimeout(700);
  }
  await page.waitForFunction(() => /\/2\/1$/.test(location.hash));
  await page.waitForTimeout(1500);
  await page.screenshot({ path: join(out, name) });
  await context.close();
}

const typed = (page, key) => page.keyboard.press(key);
const tapped = (page, key) => page.tap(`#touchkeys [data-key=${key}]`);
const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 1 };
await shoot("web.png", { viewport: { width: 1280, height: 800 } }, typed);
await shoot("web-phone.png", { ...phone, viewport: { width: 390, height: 844 } }, tapped);
await shoot("web-phone-landscape.png", { ...phone, viewport: { width: 844, height: 390 } }, tapped);
await browser.close();
server.close();
