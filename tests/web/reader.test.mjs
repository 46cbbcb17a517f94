// The published demo in headless Chromium: the screens equal the native
// reader's snapshots pixel for pixel, keys reach the reader, a chosen sound
// card is heard, the setup outlasts a reload, and nothing is logged as an error.
import { after, before, test } from "node:test";
import { createRequire } from "node:module";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const site = process.env.TORVEX_SITE;
const references = process.env.TORVEX_REFERENCES;
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".png": "image/png" };

let server, origin, profile, context, page;
const chromiumOptions = {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
};
const problems = [];

// The site, and the native snapshots under /references/. Two more magazines
// are the demo's files: /flaky/, whose connections for issue files reset
// until the test heals it (every request, since Chromium repeats a request
// once by itself when a reused connection resets), and /bare/, whose manifest names only the headline font.
// /held/ is the demo whose issue and music files are held back until the
// test lets them go; heldAsked names them as they are asked for.
let flakyBroken = true;
let held = [];
let heldFail = false;  // the held files' connections reset, also when the browser tries again
const heldAsked = [];
// The music's code (torvex-music.js and .wasm): held back while musicHeld is a
// list, and torvex-music.wasm missing while musicMissing.
let musicHeld = null;
let musicMissing = false;
function serve(request, response) {
  let path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  if (/^\/torvex-music\./.test(path) && musicHeld) {
    musicHeld.push(() => serve(request, response));
    return;
  }
  if (path === "/torvex-music.wasm" && musicMissing) {
    response.writeHead(404).end();
    return;
  }
  if (path.startsWith("/held/")) {
    path = "/demo/" + path.slice(6);
    if (/\/QX[^/]*$/.test(path)) heldAsked.push(path.split("/").pop());
    if (/\/QX[^/]*$/.test(path) && heldFail) {
      request.socket.destroy();
      return;
    }
    if (/\/QX[^/]*$/.test(path) && held) {
      const send = () => serve(Object.assign(request, { url: path }), response);
      send.fail = () => request.socket.destroy();
      held.push(send);
      return;
    }
  }
  if (path.startsWith("/flaky/")) {
    path = "/demo/" + path.slice(7);
    if (path.endsWith(".003") && flakyBroken) {
      request.socket.destroy();
      return;
    }
  }
  if (path === "/bare/magazine.json") {
    const size = readFileSync(join(site, "demo/TORVEX.002")).length;
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ files: [{ name: "TORVEX.002", size }] }));
    return;
  }
  if (path.startsWith("/bare/")) path = "/demo/" + path.slice(6);
  const [dir, rest] = path.startsWith("/references/") ? [references, path.slice(12)] : [site, path];
  const file = join(dir, normalize(rest === "/" ? "index.html" : rest));
  try {
    const type = { "content-type": types[extname(file)] || "application/octet-stream" };
    // The site's brotli copies, as a server configured for them sends them.
    if (/\bbr\b/.test(request.headers["accept-encoding"] || "") && existsSync(file + ".br")) {
      response.writeHead(200, { ...type, "content-encoding": "br" });
      response.end(readFileSync(file + ".br"));
      return;
    }
    const body = readFileSync(file);
    response.writeHead(200, type);
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
}

// Taps the audio the page sends to the speakers.
function tapAudio() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode && !window.torvexTap) {
      window.torvexTap = this.context.createAnalyser();
      connect.call(this, window.torvexTap);
    }
    return connect.call(this, target, ...rest);
  };
}

before(async () => {
  server = createServer(serve);
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = mkdtempSync(join(tmpdir(), "torvex-chromium-"));
  context = await chromium.launchPersistentContext(profile, { ...chromiumOptions, viewport: { width: 1000, height: 860 } });
  await context.addInitScript(tapAudio);
  page = await context.newPage();
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  page.on("pageerror", (error) => problems.push(String(error)));
});

after(async () => {
  await context?.close();
  server?.close();
  rmSync(profile, { recursive: true, force: true });
});

// Differing pixels between the canvas and a native snapshot, and the box
// around them; count -1 when the sizes differ.
function canvasDiffers(name, on) {
  return on.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.querySelector("#frame canvas:not(#view):not([hidden])");
    if (canvas.width !== image.width || canvas.height !== image.height) return { count: -1 };
    const scratch = new OffscreenCanvas(image.width, image.height).getContext("2d");
    scratch.drawImage(image, 0, 0);
    const want = scratch.getImageData(0, 0, image.width, image.height).data;
    const have = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0, left = image.width, right = -1, top = image.height, bottom = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] === have[i] && want[i + 1] === have[i + 1] && want[i + 2] === have[i + 2]) continue;
      const x = (i / 4) % image.width, y = Math.floor(i / 4 / image.width);
      count++;
      [left, right, top, bottom] = [Math.min(left, x), Math.max(right, x), Math.min(top, y), Math.max(bottom, y)];
    }
    return { count, width: right - left + 1, height: bottom - top + 1 };
  }, `/references/${name}.png`);
}

// The screen changes with time (the cursor blinks, pages come in): wait for
// the match. A finished reader's screen stays as it was at one moment, so its
// blinking cursor (one 9-pixel underline of two scan lines) may be either way.
async function expectScreen(name, { seconds = 10, cursorEitherWay = false, on = page } = {}) {
  let differs = { count: -1 };
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    differs = await canvasDiffers(name, on);
    if (differs.count === 0) return;
    if (cursorEitherWay && differs.width <= 9 && differs.height <= 2) return;
    await on.waitForTimeout(20);
  }
  assert.fail(`canvas is not the native ${name} snapshot (${differs.count} pixels differ)`);
}

async function keys(...names) {
  for (const name of names) await page.keyboard.press(name);
}

const state = () => page.evaluate(() => window.torvexPage);

test("the demo opens on the setup screen and keys lead to the main screen and an article", async () => {
  await page.goto(`${origin}/index.html?magazine=demo/`);
  await expectScreen("setup");
  // The first picture the reader presents is the setup screen.
  const { firstPictureMs, startMs } = await state();
  console.log(`# setup screen ${firstPictureMs.toFixed(0)} ms after navigation (reader started at ${startMs.toFixed(0)} ms)`);
  assert.equal(await page.evaluate(() => document.activeElement.id), "canvas");
  await keys("Enter");
  await expectScreen("main");
  await keys("ArrowDown", "Enter");
  await expectScreen("article");
});

test("Tab leaves the canvas for the page's controls and comes back, with a visible focus ring", async () => {
  const focused = () => page.evaluate(() => document.activeElement.id);
  // The canvas itself is unseen over the picture: the ring is the picture's.
  const ring = () => page.evaluate(() => {
    const focused = document.activeElement;
    const style = getComputedStyle(focused.id === "canvas" ? document.getElementById("frame") : focused);
    return style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2;
  });
  assert.equal(await ring(), true);
  await keys("Tab");
  assert.equal(await focused(), "fullscreen");
  assert.equal(await ring(), true);
  await keys("Shift+Tab");
  assert.equal(await focused(), "canvas");
  // The reader saw neither: the article is as it was.
  await expectScreen("article");
});

const hash = () => page.evaluate(() => location.hash);
const spoken = () => page.textContent("#spoken");

// Serious and critical findings of axe-core on the page as it stands.
async function accessibilityProblems() {
  await page.addScriptTag({ path: createRequire(import.meta.url).resolve("axe-core/axe.min.js") });
  const result = await page.evaluate(() => window.axe.run(document));
  return result.violations.filter((v) => ["serious", "critical"].includes(v.impact))
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`);
}

test("the address, the title and the live region follow the reader; Back and Forward move it, Reload returns", async () => {
  await page.waitForFunction(() => /\/2\/1$/.test(location.hash));
  const issue = (await hash()).match(/^#(QX[0-9]{4})\//)[1];
  const label = `Issue ${issue.slice(2, 4)}/${issue.slice(4)}`;
  assert.match(await spoken(), new RegExp(`^${label} · article 2 · page 1 of \\d+\n`));
  assert.match(await page.title(), new RegExp(`^${label} · article 2 · page 1`));
  const entries = await page.evaluate(() => history.length);
  await keys("PageDown");
  await page.waitForFunction(() => /\/2\/2$/.test(location.hash));
  await expectScreen("article-turned");
  assert.match(await spoken(), / · article 2 · page 2 of /);
  assert.equal(await page.evaluate(() => history.length), entries, "a page turn replaces the address");
  await keys("ArrowDown", "Enter");
  await page.waitForFunction(() => /\/3\/1$/.test(location.hash));
  assert.equal(await page.evaluate(() => history.length), entries + 1, "another article pushes it");
  await page.goBack();
  await page.waitForFunction(() => window.torvexPage.place?.endsWith("/2/2"));
  await expectScreen("article-turned");
  await page.goForward();
  await page.waitForFunction(() => window.torvexPage.place?.endsWith("/3/1"));
  // Reload: the setup screen, then the same place.
  await page.reload();
  await expectScreen("setup");
  await keys("Enter");
  await page.waitForFunction(() => window.torvexPage.place?.endsWith("/3/1"));
  assert.equal(await hash(), `#${issue}/3/1`);
  assert.match(await spoken(), / · article 3 · page 1 of /);
  assert.deepEqual(await accessibilityProblems(), []);
});

test("the live region reads out each panel as it opens, and the page again once it has closed; the text version follows", async () => {
  const issue = (await hash()).match(/^#(QX[0-9]{4})\//)[1];
  const label = `${issue.slice(2, 4)}/${issue.slice(4)}`;
  const textLink = () => page.evaluate(() => {
    const link = document.getElementById("textlink");
    return link.hidden ? "" : new URL(link.href).pathname;
  });
  assert.equal(await textLink(), `/text/demo/${issue}/a03-p01.html`);
  const pageSpoken = await spoken();
  const panels = [
    ["Alt+KeyC", /^Information panel\n.*\nEnter or Esc closes\.$/],
    ["Alt+KeyV", /^Volume panel\nVolume \d+ of 255\.\nUp and Down change it/],
    ["Alt+KeyN", new RegExp(`^Issue panel\nMusic of issue ${label} chosen, of ${label}, [0-9/, ]+\.\n` +
                            `Issue ${label} chosen, of ${label}, [0-9/, ]+\.\nUp and Down choose the music`)],
  ];
  for (const [key, text] of panels) {
    await keys(key);
    await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById("spoken").textContent),
                               text.source);
    await keys("Escape");
    await page.waitForFunction((was) => document.getElementById("spoken").textContent === was, pageSpoken);
  }
  // A move in the issue panel is read out too.
  await keys("Alt+KeyN", "PageDown");
  await page.waitForFunction((was) => {
    const chosen = document.getElementById("spoken").textContent.match(/\nIssue (\d\d\/\d\d) chosen/);
    return chosen && chosen[1] !== was;
  }, label);
  await keys("Escape");
  await page.waitForFunction((was) => document.getElementById("spoken").textContent === was, pageSpoken);
  assert.deepEqual(await accessibilityProblems(), []);
});

test("the end page stays and a key reads again", async () => {
  await keys("Escape");
  await expectScreen("end", { cursorEitherWay: true });
  await page.waitForFunction(() => window.torvexPage.state === "ended");
  assert.equal(await page.textContent("#status"), "Press a key to read again.");
  // The whole page: the end page is on the screen at its full size, and no
  // terminal sequences or other text stand beside it.
  const whole = await page.evaluate(() => {
    const box = document.getElementById("view").getBoundingClientRect();
    return { width: box.width, height: box.height, text: document.body.innerText,
             messages: document.getElementById("messages").hidden };
  });
  assert.ok(whole.width >= 720 && whole.height >= 540, `screen shown at ${whole.width}x${whole.height}`);
  assert.doesNotMatch(whole.text, /\x1b|\[0;38;2;/);
  assert.equal(whole.messages, true);
  await keys("Space");
  await expectScreen("setup");
  assert.equal((await state()).runs, 2);
});

test("full screen fills a 1280x800 screen at 4:3, scaled sharply", async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.waitForTimeout(100);
  const shown = await page.evaluate(() => {
    const view = document.getElementById("view");
    const box = view.getBoundingClientRect();
    // Along a row of the picture, how many pixels are neither of the two
    // colours beside them: a blurred picture has many, a sharp one few.
    const row = view.getContext("2d").getImageData(0, Math.floor(view.height / 2), view.width, 1).data;
    let blended = 0, edges = 0;
    for (let x = 1; x + 1 < view.width; ++x) {
      const at = (i) => row.slice(i * 4, i * 4 + 3).join();
      if (at(x - 1) === at(x + 1)) continue;
      ++edges;
      if (at(x) !== at(x - 1) && at(x) !== at(x + 1)) ++blended;
    }
    return { width: box.width, height: box.height, pixels: view.width, blended, edges };
  });
  await page.evaluate(() => document.exitFullscreen());
  await page.setViewportSize({ width: 1000, height: 860 });
  assert.ok(shown.height === 800 && Math.abs(shown.width - 1066) <= 1 && shown.pixels === Math.floor(shown.width),
            JSON.stringify(shown));
  assert.ok(shown.blended * 2 <= shown.edges, JSON.stringify(shown));
});

test("a chosen sound card is heard and the choice outlasts a reload", async () => {
  await page.reload();
  await expectScreen("setup");
  await keys("ArrowRight", "Enter", "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "Enter",
             "Enter", "Enter", "Enter", "Enter", "Enter");
  await page.waitForFunction(() => window.torvexPage.saves > 0);
  const level = await page.waitForFunction(() => {
    if (!window.torvexTap) return 0;
    const samples = new Float32Array(window.torvexTap.fftSize);
    window.torvexTap.getFloatTimeDomainData(samples);
    const peak = samples.reduce((most, s) => Math.max(most, Math.abs(s)), 0);
    return peak > 0.001 ? peak : 0;
  }, null, { timeout: 15000, polling: 50 });
  console.log(`# audio peak ${(await level.jsonValue()).toFixed(3)}`);
  await page.reload();
  await expectScreen("setup-chosen");
  assert.equal(await page.isHidden("#messages"), true);
});

test("the reader's own error report is shown on the page", async () => {
  await page.goto(`${origin}/index.html?magazine=broken/`);
  await expectScreen("setup");
  await keys("Enter");
  await page.waitForFunction(() => window.torvexPage.state === "ended");
  assert.match(await page.textContent("#messages"), /DMF-Error:\nERROR loading DMF: not a DDMF file/);
  assert.equal(await page.isVisible("#messages"), true);
});

test("on a phone the on-screen keys lead through setup, an article, the panels, a page turn, the end page and reading again", async () => {
  const phone = await chromium.launch(chromiumOptions);
  try {
    const context = await phone.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const on = await context.newPage();
    on.on("pageerror", (error) => problems.push(String(error)));
    const tap = async (...keys) => { for (const key of keys) await on.tap(`#touchkeys [data-key=${key}]`); };
    const box = (selector) => on.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
    await on.goto(`${origin}/index.html?magazine=demo/`);
    await expectScreen("setup", { on });
    // Portrait: the screen as wide as the phone, the keys under it.
    const [screenBox, keysBox] = [await box("#canvas"), await box("#touchkeys")];
    assert.ok(screenBox.width >= 380 && keysBox.top >= screenBox.bottom, JSON.stringify({ screenBox, keysBox }));
    await tap("Enter");
    await expectScreen("main", { on });
    await tap("ArrowDown", "Enter");
    await expectScreen("article", { on });
    await tap("KeyN", "PageDown");
    await expectScreen("issue-panel", { on });
    await tap("Escape", "KeyV");
    await expectScreen("volume-panel", { on });
    await tap("Escape", "KeyC");
    await expectScreen("info-panel", { on });
    await tap("Escape", "PageDown");
    await expectScreen("article-turned", { on });
    await tap("Escape");
    await expectScreen("end", { on, cursorEitherWay: true });
    await on.waitForFunction(() => window.torvexPage.state === "ended");
    await tap("Enter");
    await expectScreen("setup", { on });
    // Landscape: the screen takes the whole height, the keys stand beside it.
    await on.setViewportSize({ width: 844, height: 390 });
    await on.waitForTimeout(100);
    const [wideScreen, sideKeys] = [await box("#canvas"), await box("#touchkeys")];
    assert.ok(wideScreen.height >= 385 && sideKeys.left >= wideScreen.right, JSON.stringify({ wideScreen, sideKeys }));
  } finally {
    await phone.close();
  }
});

test("a broken connection names the file and the reason; Try again reads the magazine", async () => {
  await page.goto(`${origin}/index.html?magazine=flaky/`);
  await page.waitForFunction(() => window.torvexPage.state === "failed");
  assert.match(await page.textContent("#reason"), /^Cannot load \/flaky\/QX[0-9]{4}\.003: the connection failed/);
  assert.equal(await page.isVisible("#failure[role=alert]"), true);
  assert.equal(await page.isHidden("#frame"), true);
  assert.equal(await page.getAttribute("#back", "href"), "./");
  assert.deepEqual(await accessibilityProblems(), []);
  flakyBroken = false;
  await page.click("#again");
  await expectScreen("setup");
  assert.equal(await page.isHidden("#failure"), true);
  // The browser logs the reset connections, and the page each issue file it
  // could not load (one or more, as the requests were under way).
  const rest = problems.filter((problem) => !problem.includes("ERR_EMPTY_RESPONSE") &&
                                            !problem.includes("Cannot load /flaky/"));
  problems.splice(0, problems.length, ...rest);
});

// Waits until the files held back are n, in Node's own time.
async function heldCount(n) {
  for (const end = Date.now() + 10000; held.length < n;) {
    if (Date.now() > end) assert.fail(`${held.length} files held, not ${n}: ${heldAsked.join()}`);
    await new Promise((done) => setTimeout(done, 20));
  }
}

// Sends the files held back; with holdMore false, and those asked for later at once.
function release(holdMore = true) {
  const waiting = held;
  held = holdMore ? [] : null;
  for (const send of waiting) send();
}

test("the first issue's files come while the setup screen is shown; another issue's only when it is opened", async () => {
  held = [];
  heldAsked.length = 0;
  // The issue the reader opens first: the first music and the first pages
  // in the folder's order.
  const names = JSON.parse(readFileSync(join(site, "demo/magazine.json"))).files.map((file) => file.name).sort();
  const first = [names.find((name) => /^QX.*\.002$/i.test(name)), names.find((name) => /^QX.*\.003$/i.test(name))];
  const second = names.filter((name) => /^QX.*\.003$/i.test(name))[1];
  await page.goto(`${origin}/index.html?magazine=held/`);
  await expectScreen("setup");
  await heldCount(2);
  assert.deepEqual([...heldAsked].sort(), first);
  await keys("Enter");
  await page.waitForTimeout(300);
  assert.notEqual((await canvasDiffers("main", page)).count, 0, "the main screen came without its files");
  assert.match(await page.textContent("#status"), /^Loading \/held\/QX[0-9]{4}\.00[23] · /);
  release();
  await expectScreen("main");
  assert.deepEqual([...heldAsked].sort(), first, "no other issue's files before it is opened");
  // The issue panel's second issue: its pages are asked for now, the reader
  // waits for them, and the page says which file is coming.
  await keys("Alt+KeyN");
  await page.waitForTimeout(200);
  await keys("PageDown", "Enter");
  await heldCount(1);
  assert.deepEqual(heldAsked.slice(2), [second]);
  await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(`Loading /held/${name} · `),
                             second);
  release(false);
  const stem = second.replace(/\..*$/, "").toUpperCase();
  await page.waitForFunction((want) => window.torvexPage.place === want, stem);
  assert.equal(await page.textContent("#status"), "");
});

// A file that fails while the reader waits for it: the page says so, and that
// reader ends rather than waiting on in the background.
test("a reader waiting for a file that fails ends, and the failure is said", async () => {
  held = [];
  heldAsked.length = 0;
  await page.goto(`${origin}/index.html?magazine=held/`);
  await expectScreen("setup");
  await heldCount(2);
  await keys("Enter");
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Loading /held/"));
  const exits = await page.evaluate(() => window.torvexPage.exits);
  const waiting = held;
  held = null;
  heldFail = true;
  for (const send of waiting) send.fail();
  try {
    await page.waitForFunction((before) => window.torvexPage.state === "failed" && window.torvexPage.exits === before + 1,
                               exits);
  } finally {
    heldFail = false;
  }
  assert.match(await page.textContent("#reason"), /^Cannot load \/held\/QX[0-9]{4}\.00[23]/);
  const rest = problems.filter((problem) => !problem.includes("ERR_EMPTY_RESPONSE") &&
                                            !problem.includes("Cannot load /held/"));
  problems.splice(0, problems.length, ...rest);
});

test("the first picture does not wait for the music's code; the reader does, and code that cannot come is named", async () => {
  // The demo, as the sound card chosen before left it.
  musicHeld = [];
  try {
    await page.goto(`${origin}/index.html?magazine=demo/`);
    await expectScreen("setup-chosen");
    // Both asked for once the first picture is there.
    for (const end = Date.now() + 10000; musicHeld.length < 2 && Date.now() < end;) await page.waitForTimeout(20);
    assert.equal(musicHeld.length, 2);
    // The main screen starts its music: the reader waits for the engine, and the page says so.
    await keys("Enter");
    await page.waitForFunction(() => document.getElementById("status").textContent === "Loading torvex-music.wasm …");
  } finally {
    const waiting = musicHeld;
    musicHeld = null;
    waiting.forEach((send) => send());
  }
  await expectScreen("main");
  await page.waitForFunction(() => !document.getElementById("status").textContent.startsWith("Loading"));

  musicMissing = true;
  await page.goto(`${origin}/index.html?magazine=demo/`);
  await page.waitForFunction(() => window.torvexPage.state === "failed");
  assert.equal(await page.textContent("#reason"), "Cannot load torvex-music.wasm: the server answered 404 Not Found.");
  musicMissing = false;
  await page.click("#again");
  await expectScreen("setup-chosen");
  await keys("Enter");
  await expectScreen("main");
  const rest = problems.filter((problem) => !problem.includes("404") && !problem.includes("torvex-music.wasm"));
  problems.splice(0, problems.length, ...rest);
});

test("a magazine that ends at once leaves the page ended, with the reader's message and no empty screen", async () => {
  await page.goto(`${origin}/index.html?magazine=bare/`);
  await page.waitForFunction(() => window.torvexPage.state === "ended");
  await page.waitForTimeout(200);
  assert.equal((await state()).state, "ended");
  assert.match(await page.textContent("#messages"), /FILE NOT FOUND ERROR!/);
  assert.equal(await page.isHidden("#frame"), true);
});

test("a site of several magazines lists them with their title pages and issues; odd folder names open", async () => {
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.querySelectorAll("#shelf img").length === 3 &&
    [...document.querySelectorAll("#shelf img")].every((img) => img.complete && img.naturalWidth === 640));
  assert.deepEqual(await page.$$eval("#shelf h2 a", (links) => links.map((a) => a.textContent)),
                   ["broken", "demo", "issue #1"]);
  assert.equal(await page.isHidden("#frame"), true);
  assert.equal(await page.evaluate(() => typeof window.createTorvex), "undefined", "no reader before a choice");
  const issues = await page.$$eval("#shelf > li:nth-child(2) ul a", (links) => links.map((a) => a.textContent));
  assert.ok(issues.length >= 2 && issues.every((label) => /^Issue \d\d\/\d\d$/.test(label)), issues.join());
  assert.deepEqual(await accessibilityProblems(), []);
  // An issue's link opens the reader at that issue, after the setup screen.
  const second = await page.$eval("#shelf > li:nth-child(2) ul li:nth-child(2) a", (a) => a.getAttribute("href"));
  await page.click(`#shelf a[href="${second}"]`);
  await expectScreen("setup-chosen");  // the demo's setup, as chosen above
  await keys("Enter");
  await page.waitForFunction((want) => window.torvexPage.place === want, second.split("#")[1]);
  await page.goto(`${origin}/index.html`);
  await page.click("#shelf > li:nth-child(3) h2 a");
  await expectScreen("setup");
  assert.match(await page.title(), /^issue #1\b/);
});

test("no page logged an error", () => {
  assert.deepEqual(problems, []);
});
