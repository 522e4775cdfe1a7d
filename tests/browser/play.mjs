// The browser test: the browser build's page in headless Chromium at a phone's size, by touch.
// Usage: node tests/browser/play.mjs [SITE_DIR] [SHOTS_DIR]
//
// So far it checks the start-up and the first taps: the page loads its files, the game starts and draws
// its first windows on the canvas, the consent window is answered by touch and level 1 is started. Screenshots of each step go to SHOTS_DIR (default build/web/browser-test).
import puppeteer from "puppeteer-core";
import { mkdir, writeFile } from "node:fs/promises";
import { serve } from "./serve.mjs";

const [site = "build/web/site", shots = "build/web/browser-test"] = process.argv.slice(2);
await mkdir(shots, { recursive: true });
const server = await serve(site, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--autoplay-policy=user-gesture-required"],
});
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
};
// The sound: the first tap started the page's audio context, and sounds were really started on it (the
// page counts the Web Audio sources it started).
async function checkSound(page) {
  const sound = await page.evaluate(() => ({
    state: window.Module.kestrel.audio ? window.Module.kestrel.audio.state : "none",
    started: window.Module.kestrel.sound ? window.Module.kestrel.sound.started : -1,
  }));
  check(sound.state === "running", `the audio context runs after the first tap (${sound.state})`);
  check(sound.started > 0, `sounds were started on it (${sound.started})`);
}

// The profile's file as IndexedDB holds it (the data directory's store), with the time it was written.
function storedProfile(page) {
  return page.evaluate(() => new Promise(done => {
    const open = indexedDB.open("/data");
    open.onerror = () => done(null);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/UserData");
      get.onerror = () => done(null);
      get.onsuccess = () => done(get.result ? { written: get.result.timestamp.getTime(), bytes: get.result.contents.length } : null);
    };
  }));
}

// The page hidden (as when the phone goes to its home screen) and shown again: the game is told, its
// profile is saved and written back to IndexedDB, and the sound pauses meanwhile.
async function checkLeaveHook(page, lines) {
  const setVisibility = state => page.evaluate(state => {
    Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
    Object.defineProperty(document, "hidden", { value: state === "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, state);
  const before = await page.evaluate(() => Date.now());
  await setVisibility("hidden");
  let stored = null;
  for (let i = 0; i < 50 && !(stored && stored.written >= before - 1000); i++) {
    await new Promise(r => setTimeout(r, 100));
    stored = await storedProfile(page);
  }
  check(lines.some(l => l.includes("kestrel: the page is hidden; the profile is kept")), "the game is told the page is hidden");
  check(stored !== null && stored.written >= before - 1000 && stored.bytes > 0,
        `the profile is saved and written back to IndexedDB when the page is hidden (${JSON.stringify(stored)})`);
  const hiddenState = await page.evaluate(() => window.Module.kestrel.audio && window.Module.kestrel.audio.state);
  check(hiddenState === "suspended", `the sound pauses while the page is hidden (${hiddenState})`);
  await setVisibility("visible");
  await new Promise(r => setTimeout(r, 500));
  const shownState = await page.evaluate(() => window.Module.kestrel.audio && window.Module.kestrel.audio.state);
  check(shownState === "running", `and plays again when it is shown (${shownState})`);
  check(lines.some(l => l.includes("kestrel: the page is shown again")), "the game is told the page is shown again");
}

// The house banner across the bottom of the game area: its light meadow strip, drawn by the ads' layer
// over the field (the field's grass is darker), sampled in the page's pixels above the little train.
async function checkBanner(page) {
  const pixel = await page.evaluate(() => {
    const k = window.Module.kestrel, c = document.getElementById("canvas");
    const strip = k.width * 100 / 640;
    const x = Math.round(k.width * 0.15 * k.scale), y = Math.round((k.height - strip * 0.8) * k.scale);
    return Array.from(c.getContext("2d").getImageData(x, y, 1, 1).data);
  });
  check(pixel[1] > 200 && pixel[0] > 150 && pixel[2] > 130, `the house banner is drawn at the bottom (${pixel})`);
}

try {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", e => errors.push(String(e)));
  const lines = [];
  page.on("console", m => {
    lines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error") errors.push(m.text());
  });
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
  });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("body[data-started='1']", { timeout: 60000 });
  check(true, "the game started");
  await page.screenshot({ path: `${shots}/1-started.png` });
  // What the canvas shows after a few seconds of the start-up (the splash, then the first windows).
  await new Promise(r => setTimeout(r, 6000));
  await page.screenshot({ path: `${shots}/2-after-start-up.png` });
  const colours = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 997) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  });
  check(colours > 8, `the canvas shows a picture (${colours} colours sampled)`);
  // The consent window: "OK" by touch (its place in the 390x844 page: left half, below the text).
  await page.touchscreen.tap(123, 529);
  await new Promise(r => setTimeout(r, 5000));
  await page.screenshot({ path: `${shots}/3-consent-answered.png` });
  await checkSound(page);
  // The level-start window of level 1: "Play".
  await page.touchscreen.tap(195, 511);
  await new Promise(r => setTimeout(r, 6000));
  await page.screenshot({ path: `${shots}/4-level-1-play.png` });
  await checkBanner(page);
  await checkLeaveHook(page, lines);
  check(errors.length === 0, `no script errors${errors.length ? ": " + errors.join(" | ") : ""}`);
  await writeFile(`${shots}/console.log`, lines.join("\n") + "\n");
} finally {
  await browser.close();
  server.close();
}
console.log(`${failures === 0 ? 1 : 0} passed, ${failures === 0 ? 0 : 1} failed`);
process.exit(failures === 0 ? 0 : 1);
