// The browser test: the browser build's page in headless Chromium at a phone's size (390x844, device
// pixel ratio 3, touch), played by touch.
// Usage: node tests/browser/play.mjs [SITE_DIR] [SHOTS_DIR]
//
// 1. A new player: the page loads, the consent window is answered and level 1 started by taps; a path
//    is drawn by touch from each airplane to the runway, the landing counter goes up and the level is won.
// 2. A reload keeps the profile: the level-start window shows level 2 and the saved profile says so.
// 3. The save is atomic: a save cut off between writing the new file and renaming it over the old one
//    (the page goes away there, after IndexedDB got the half-done save), and a reload while IndexedDB
//    is being written, both load a whole profile, the old one or the new one. Every sync of the data
//    directory the page starts finds no half-written file. A start that cannot read IndexedDB plays as
//    a new player without writing over the profile it could not read.
// 4. A new player who came through the partner's link (?referrer=src%3Dofferwall%26player_id%3DW1, a
//    new browser context, so new IndexedDB): the saved profile holds the attribution.
// With KESTREL_WEB_FULL=1 (or "only", alone), the whole game by touch from the splash to "NoMoreLevels",
//    reloaded after every level won (full.mjs; screenshots and summary.json in SHOTS_DIR/full).
// 5. With KESTREL_BENCH=1 (scripts/web-test sets it), ?bench=level10: the frame times of level 10 with
//    its whole wave in the air (mean and 99th percentile), printed and kept in SHOTS_DIR/bench.json;
//    with KESTREL_BENCH_PROFILE=1 also a CPU profile of those frames.
//
// The page's window.kestrelTest (src/web/TestHook.h) tells where the airplanes, the runway and the
// buttons are, in CSS pixels, and what the saved profile holds; every tap and path is a real touch
// event through the page's own input. Screenshots of each step go to SHOTS_DIR (build/web/browser-test).
import puppeteer from "puppeteer-core";
import { mkdir, writeFile } from "node:fs/promises";
import { serve } from "./serve.mjs";
import { playAllLevels } from "./full.mjs";

const [site = "build/web/site", shots = "build/web/browser-test"] = process.argv.slice(2);
// KESTREL_BENCH=1 adds the benchmark; KESTREL_BENCH=only runs it alone.
const bench = ["1", "only"].includes(process.env.KESTREL_BENCH);
const benchOnly = process.env.KESTREL_BENCH === "only";
// KESTREL_WEB_FULL=1 adds the whole game's play-through; KESTREL_WEB_FULL=only runs it alone.
const full = ["1", "only"].includes(process.env.KESTREL_WEB_FULL);
const fullOnly = process.env.KESTREL_WEB_FULL === "only";
await mkdir(shots, { recursive: true });
const server = await serve(site, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--autoplay-policy=user-gesture-required"],
  protocolTimeout: 600000,
});
let passed = 0;
let failed = 0;
const check = (ok, what) => {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (ok) passed++;
  else failed++;
  return ok;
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

const sleep = ms => new Promise(r => setTimeout(r, ms));
const lines = [];
const errors = [];

// A phone-sized page in its own browser context (its own IndexedDB).
async function openPage(context, query = "") {
  const page = await context.newPage();
  page.on("pageerror", e => errors.push(String(e)));
  page.on("console", m => {
    lines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error") errors.push(m.text());
  });
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
  });
  await page.goto(url + query, { waitUntil: "load" });
  await started(page);
  return page;
}

async function started(page) {
  await page.waitForSelector("body[data-started='1']", { timeout: 120000 });
  await page.waitForFunction(() => window.kestrelTest !== undefined, { timeout: 10000 });
}

const state = page => page.evaluate(() => window.kestrelTest.state());
const saved = page => page.evaluate(() => window.kestrelTest.saved());
const levelOf = p => p.level ?? p.failure;
// The profile as the data directory holds it, once the profile store has started and saved it.
async function savedOnceUp(page, seconds = 60) {
  const waiting = p => p.failure === "no save storage yet" || p.failure === "Missing";
  let p = await saved(page);
  for (const end = Date.now() + seconds * 1000; waiting(p) && Date.now() < end; await sleep(250)) p = await saved(page);
  return p;
}
const shot = (page, name) => page.screenshot({ path: `${shots}/${name}.png` });
const nextFrame = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => r())));

// Waits (up to `seconds`) for the state to satisfy `test`; gives the last state either way.
async function waitFor(page, test, seconds, every = 100) {
  const end = Date.now() + seconds * 1000;
  let s = await state(page);
  while (!test(s) && Date.now() < end) {
    await sleep(every);
    s = await state(page);
  }
  return s;
}

// The window the game waits at, by name; then a tap on its button of that name.
async function tapButton(page, windowName, buttonName, seconds = 60) {
  const s = await waitFor(page, s => s.window === windowName && s.buttons.some(b => b.name === buttonName), seconds);
  const button = s.buttons.find(b => b.name === buttonName);
  if (!check(s.window === windowName && button !== undefined, `the window "${windowName}" shows "${buttonName}"`)) return s;
  await page.touchscreen.tap(button.x, button.y);
  return s;
}

const inField = (page, p) => p.x > 8 && p.x < 382 && p.y > 90 && p.y < 836;

const nearest = (airplanes, p) =>
  airplanes.filter(a => !a.landing).sort((a, b) => Math.hypot(a.x - p.x, a.y - p.y) - Math.hypot(b.x - p.x, b.y - p.y))[0];

// A path by touch: down on the airplane, then one frame per step of the finger along the way, up over
// the runway. The way goes to a point before the runway's near end (on the far side from the
// touch-down point, at the height of that point first, so that it keeps clear of the blocks beside
// the runway) and from there into the landing zone.
async function drawToRunway(page, plane, s) {
  const along = { x: s.runway.x - s.touchDown.x, y: s.runway.y - s.touchDown.y };
  const length = Math.hypot(along.x, along.y) || 1;
  const approach = { x: s.runway.x + (along.x / length) * 90, y: s.runway.y + (along.y / length) * 90 };
  await page.touchscreen.touchStart(plane.x, plane.y);
  await nextFrame(page);
  // The airplane flies on while the touch travels to the page: the finger follows it until the press
  // has taken hold of it (a path starts when the finger slides onto an airplane, too).
  let now = await state(page);
  for (let i = 0; i < 30 && !now.drawing; i++) {
    const near = nearest(now.airplanes, plane);
    if (!near) break;
    await page.touchscreen.touchMove(near.x, near.y);
    await nextFrame(page);
    plane = near;
    now = await state(page);
  }
  if (!now.drawing) {
    await page.touchscreen.touchEnd();
    return;
  }
  const from = nearest(now.airplanes, plane) || plane;
  const way = [from, { x: from.x, y: approach.y }, approach, s.runway];
  for (let i = 1; i < way.length; i++) {
    const [a, b] = [way[i - 1], way[i]];
    const steps = Math.ceil(Math.hypot(b.x - a.x, b.y - a.y) / 12);
    for (let k = 1; k <= steps; k++) {
      await page.touchscreen.touchMove(a.x + ((b.x - a.x) * k) / steps, a.y + ((b.y - a.y) * k) / steps);
      await nextFrame(page);
    }
  }
  await page.touchscreen.touchEnd();
}

// Plays the level in play by touch until it is won or lost (or `seconds` pass): each airplane that has
// come into the field and has no finished path yet gets one to the runway. The first landing is photographed.
async function playLevel(page, seconds, shotOfLanding) {
  const end = Date.now() + seconds * 1000;
  let landed = 0;
  let s = await state(page);
  while (Date.now() < end && s.status !== 2 && s.status !== 3) {
    const plane = s.airplanes.find(a => !a.landing && !a.finished && a.pressable && inField(page, a));
    if (plane && s.runway && s.touchDown) await drawToRunway(page, plane, s);
    else await sleep(100);
    const before = s.lost;
    s = await state(page);
    if (s.lost > before) {
      console.log(`note: an airplane was lost (${s.lost}); airplanes: ${JSON.stringify(s.airplanes)}`);
      await shot(page, `lost-${s.lost}`);
    }
    if (s.landed > landed) {
      if (landed === 0) {
        check(true, `the landing counter went up to ${s.landed}`);
        await shot(page, shotOfLanding);
      }
      landed = s.landed;
    }
  }
  return s;
}

try {
  if (!benchOnly && !fullOnly) await playThrough();
  if (full)
    await playAllLevels({ browser, openPage, started, state, saved, savedOnceUp, waitFor, tapButton, check, sleep, nextFrame, levelOf, shots });
  await benchmark();
  check(errors.length === 0, `no script errors${errors.length ? ": " + errors.join(" | ") : ""}`);
} catch (e) {
  check(false, `the test ran to its end: ${e.stack || e}`);
} finally {
  await writeFile(`${shots}/console.log`, lines.join("\n") + "\n");
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);

// Steps 1 to 4.
async function playThrough() {
  let s;
  // 1. A new player plays level 1 by touch.
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  check(true, "the game started");
  await shot(page, "1-started");
  s = await tapButton(page, "AdsRequest", "Ok");
  await sleep(800);
  await shot(page, "2-consent");
  await checkSound(page);
  s = await waitFor(page, s => s.window === "StartLevel", 60);
  let p = await saved(page);
  check(p.level === 1, `a new player's saved profile is at level 1 (${levelOf(p)})`);
  await sleep(600);
  await shot(page, "3-level-1-start");
  // Every font the page's canvases are given from here on (a font of a new size costs a frame 4 to 15 ms).
  await page.evaluate(() => {
    const fonts = (window.kestrelFonts = new Set());
    for (const type of [window.CanvasRenderingContext2D, window.OffscreenCanvasRenderingContext2D]) {
      const font = type && Object.getOwnPropertyDescriptor(type.prototype, "font");
      if (!font) continue;
      Object.defineProperty(type.prototype, "font", {
        ...font,
        set(value) {
          fonts.add(value);
          font.set.call(this, value);
        },
      });
    }
  });
  // A player who loses the level ("No, thanks") plays it again from its start window; three tries.
  for (let attempt = 1; attempt <= 3; attempt++) {
    await tapButton(page, "StartLevel", "Play");
    s = await waitFor(page, s => s.status === 1 && s.airplanes.some(a => inField(page, a)), 60);
    check(s.status === 1, `level 1 is in play (attempt ${attempt})`);
    if (attempt === 1) await checkBanner(page);
    s = await playLevel(page, 240, "4-level-1-landing");
    if (s.status !== 3 || attempt === 3) break;
    console.log(`note: level 1 lost (${s.landed} landed, ${s.lost} lost); played again`);
    await tapButton(page, "LooseLevel", "NoThanks");
  }
  check(s.landed >= 3 && s.status === 2, `level 1 won by touch (${s.landed} landed, status ${s.status})`);
  // The counters pulse at each landing; a pulse is the text scaled, not set in a font of every size it
  // passes through.
  const fonts = await page.evaluate(() => [...window.kestrelFonts]);
  check(fonts.length <= 14, `level 1's texts were set in a few fonts (${fonts.length}: ${fonts.map(f => f.split("px")[0]).join(", ")})`);
  s = await waitFor(page, s => s.window === "AreaComplete", 30);
  await sleep(1500);
  await shot(page, "5-level-1-complete");
  p = await saved(page);
  check(p.level === 2, `the saved profile went on to level 2 (${levelOf(p)})`);
  await checkLeaveHook(page, lines);

  // 2. A reload keeps the profile. IndexedDB is written after the frame that saved.
  await page.waitForFunction(() => !Module.kestrel.saving, { timeout: 10000 });
  await page.reload({ waitUntil: "load" });
  await started(page);
  p = await savedOnceUp(page);
  check(p.level === 2, `after a reload the saved profile is at level 2 (${levelOf(p)})`);
  // A returning player sees the app-open ad first; it is closed by touch on its close button (top right
  // of the 390x844 page, shown once its countdown has run), and the level-start window follows.
  await sleep(1500);
  await shot(page, "6-reload-app-open-ad");
  s = await state(page);
  for (const end = Date.now() + 40000; s.window !== "StartLevel" && Date.now() < end; s = await state(page)) {
    await page.touchscreen.tap(353, 110);
    await sleep(1000);
  }
  check(s.window === "StartLevel", `after the app-open ad is closed the level-start window shows (${s.window})`);
  check((s.texts || []).some(t => /\b2\b/.test(t)), `the level-start window shows level 2 (${JSON.stringify(s.texts)})`);
  await sleep(600);
  await shot(page, "6-reload-level-2");

  // 3. The save is atomic.
  // (a) Every sync of the data directory to IndexedDB that the page starts sees no half-written file.
  await page.evaluate(() => {
    const seen = (window.kestrelSyncs = []);
    const syncfs = FS.syncfs;
    FS.syncfs = (populate, done) => {
      const files = FS.readdir("/data").filter(n => n !== "." && n !== "..");
      seen.push({ populate, files });
      return syncfs.call(FS, populate, done);
    };
  });
  // The page hidden and shown: the game saves, and the page writes IndexedDB.
  await page.evaluate(() => {
    Module._kestrel_visible(0);
    Module._kestrel_visible(1);
  });
  await page.waitForFunction(() => window.kestrelSyncs.length > 0 && !Module.kestrel.saving, { timeout: 10000 });
  const syncs = await page.evaluate(() => window.kestrelSyncs);
  check(
    syncs.every(x => !x.files.some(n => n.endsWith(".tmp"))) && syncs.some(x => x.files.includes("UserData")),
    `the page's syncs to IndexedDB see whole files only (${JSON.stringify(syncs)})`,
  );
  // (b) A save cut off between writing the new file and renaming it: IndexedDB gets the data directory
  //     as it stands at that moment (the new profile half-way, under its temporary name), and the page
  //     then goes away. The next start loads a whole profile.
  const cut = await page.evaluate(
    () =>
      new Promise(done => {
        const rename = FS.rename;
        FS.rename = (from, to) => {
          FS.rename = rename;
          if (!from.endsWith(".tmp")) return rename.call(FS, from, to);
          const bytes = FS.readFile(from);
          // Only half of the new file made it.
          FS.writeFile(from, bytes.subarray(0, Math.floor(bytes.length / 2)));
          // The page is gone from here on: its own syncs stop and nothing tidies the temporary away.
          Module.kestrel.saving = true;
          const unlink = FS.unlink;
          FS.unlink = path => (path.endsWith(".tmp") ? undefined : unlink.call(FS, path));
          FS.syncfs(false, error => done({ from, to, error: error ? String(error) : null }));
          throw new FS.ErrnoError(5); // EIO: the page is gone before the rename
        };
        Module._kestrel_visible(0);
      }),
  );
  check(cut.error === null && cut.to.endsWith("/UserData"), `a save was cut off before its rename (${JSON.stringify(cut)})`);
  await page.reload({ waitUntil: "load" });
  await started(page);
  p = await savedOnceUp(page);
  check(p.level === 2, `after the cut-off save a whole profile loads, level 2 (${levelOf(p)})`);
  // (c) A reload while IndexedDB is being written: the page goes away right after the first put of
  //     the sync's transaction.
  const reloaded = page.waitForNavigation({ waitUntil: "load", timeout: 60000 });
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      location.reload();
      return request;
    };
    Module._kestrel_visible(0);
  });
  await reloaded;
  await started(page);
  p = await savedOnceUp(page);
  check(p.level === 2, `a reload during the write to IndexedDB loads a whole profile (${levelOf(p)})`);
  // (d) IndexedDB cannot be read at the start (the first open of the database fails): the game plays
  //     on as a new player, and what it saves must not go over the profile it could not read.
  await page.close();
  const unread = await context.newPage();
  await unread.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    let first = true;
    IDBFactory.prototype.open = function (...args) {
      if (first) {
        first = false;
        throw new DOMException("the database cannot be opened", "UnknownError");
      }
      return open.apply(this, args);
    };
  });
  await unread.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
  await unread.goto(url, { waitUntil: "load" });
  await started(unread);
  p = await savedOnceUp(unread);
  check(p.level === 1, `with IndexedDB unreadable the game starts as a new player in memory (${levelOf(p)})`);
  await unread.evaluate(() => Module._kestrel_visible(0));
  await sleep(1500);
  await unread.close();
  const after = await openPage(context);
  p = await savedOnceUp(after);
  check(p.level === 2, `the profile that could not be read is still there afterwards (${levelOf(p)})`);
  await context.close();

  // 4. The partner's link, on a new profile.
  const linked = await browser.createBrowserContext();
  const offerwall = await openPage(linked, "?referrer=src%3Dofferwall%26player_id%3DW1");
  await tapButton(offerwall, "AdsRequest", "Ok");
  s = await waitFor(offerwall, s => s.window === "StartLevel", 60);
  // The attribution is saved with the profile's next save after the referrer came.
  let info = {};
  for (let end = Date.now() + 30000; Date.now() < end && info.src === undefined; await sleep(500))
    info = (await saved(offerwall)).reffererInfo || {};
  check(
    info.src === "offerwall" && info.player_id === "W1" && info.query === "src=offerwall&player_id=W1",
    `the saved profile holds the attribution (${JSON.stringify(info)})`,
  );
  await sleep(600);
  await shot(offerwall, "7-offerwall-level-1-start");
  await linked.close();

}

// Step 5: frame times of level 10 with its whole wave in the air.
async function benchmark() {
  // The page's main thread in a trace (the renderer's main thread with the most events): the time of
  // each kind of event a frame (nested ones counted in their own line too), the twenty largest.
  const summariseTrace = trace => {
    const events = trace.traceEvents || trace;
    const threads = new Map();
    for (const e of events)
      if (e.name === "thread_name" && e.args && e.args.name === "CrRendererMain") threads.set(`${e.pid}/${e.tid}`, 0);
    for (const e of events) if (threads.has(`${e.pid}/${e.tid}`)) threads.set(`${e.pid}/${e.tid}`, threads.get(`${e.pid}/${e.tid}`) + 1);
    const main = [...threads].sort((a, b) => b[1] - a[1])[0];
    if (!main) return;
    const totals = new Map();
    const open = new Map();
    const add = (name, us) => {
      const t = totals.get(name) || { us: 0, n: 0, max: 0 };
      t.us += us;
      t.n++;
      t.max = Math.max(t.max, us);
      totals.set(name, t);
    };
    for (const e of events) {
      if (`${e.pid}/${e.tid}` !== main[0]) continue;
      if (e.ph === "X" && e.dur) add(e.name, e.dur);
      else if (e.ph === "B") (open.get(e.name) || open.set(e.name, []).get(e.name)).push(e.ts);
      else if (e.ph === "E" && open.get(e.name)?.length) add(e.name, e.ts - open.get(e.name).pop());
    }
    const frames = totals.get("FireAnimationFrame")?.n || 1;
    const top = [...totals].sort((a, b) => b[1].us - a[1].us).slice(0, 20);
    for (const [name, t] of top)
      console.log(`trace: ${(t.us / 1000 / frames).toFixed(2)} ms a frame, ${t.n} times, longest ${(t.max / 1000).toFixed(2)} ms: ${name}`);
  };
  let s;
  if (bench) {
    const benched = await browser.createBrowserContext();
    const b = await openPage(benched, "?bench=level10");
    await tapButton(b, "AdsRequest", "Ok");
    await tapButton(b, "StartLevel", "Play");
    s = await waitFor(b, s => s.bench && s.bench.frames >= 60, 120);
    await shot(b, "8-level-10-wave");
    // KESTREL_BENCH_PROFILE=1: where the time goes, from Chromium's sampling profiler over the measured
    // frames (the functions with the most time of their own; the profile is kept as bench.cpuprofile).
    const profiling = process.env.KESTREL_BENCH_PROFILE === "1";
    const cdp = profiling ? await b.target().createCDPSession() : null;
    if (cdp) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
      await cdp.send("Profiler.start");
    }
    // KESTREL_BENCH_TRACE=1: Chromium's trace of those frames (kept as bench-trace.json), and what the
    // page's main thread spent in them, by event (the frame callback, the canvas' raster, the commit,
    // the garbage collector).
    const tracing = process.env.KESTREL_BENCH_TRACE === "1";
    if (tracing)
      await b.tracing.start({
        path: `${shots}/bench-trace.json`,
        categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "cc", "v8", "toplevel", "gpu", "skia"],
      });
    // Asked seldom: each look at the state is work on the page's main thread, between its frames.
    s = await waitFor(b, s => s.bench && s.bench.done, 600, 2000);
    // The longest measured frames, with what their drawing made anew and drew (the renderer's log).
    const logged = await b.evaluate(() => {
      const paint = window.Module.kestrel.paint;
      if (!paint || !paint.log) return [];
      const log = paint.log, frames = [];
      for (let i = 0; i < Math.min(paint.logged, log.length / 8); ++i) frames.push(Array.from(log.subarray(i * 8, i * 8 + 8)));
      return frames.filter(f => f[7] > 0);
    });
    for (const [drawing, rasters, sprites, layers, texts, dots, pictures, work] of logged.sort((a, b) => b[7] - a[7]).slice(0, 8))
      console.log(`bench: a frame of ${work.toFixed(1)} ms (drawing ${drawing.toFixed(1)} ms): ${rasters} rasters, ${sprites} dot ` +
                  `sprites, ${layers} still layers, ${texts} text layouts made; ${dots} dots, ${pictures} pictures drawn`);
    if (logged.length) {
      const mean = i => (logged.reduce((sum, f) => sum + f[i], 0) / logged.length).toFixed(1);
      console.log(`bench: ${logged.length} frames logged, a frame drew ${mean(5)} dots and ${mean(6)} pictures on average`);
    }
    if (tracing) summariseTrace(JSON.parse(new TextDecoder().decode(await b.tracing.stop())));
    if (cdp) {
      const { profile } = await cdp.send("Profiler.stop");
      await writeFile(`${shots}/bench.cpuprofile`, JSON.stringify(profile));
      const self = new Map();
      const byId = new Map(profile.nodes.map(n => [n.id, n]));
      const counts = new Map();
      for (const id of profile.samples) counts.set(id, (counts.get(id) || 0) + 1);
      let total = 0;
      for (const [id, n] of counts) {
        const f = byId.get(id).callFrame;
        const name = `${f.functionName || "(anonymous)"} ${f.url ? f.url.split("/").pop() : ""}`.trim();
        self.set(name, (self.get(name) || 0) + n);
        total += n;
      }
      const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 15);
      for (const [name, n] of top) console.log(`profile: ${((100 * n) / total).toFixed(1)}% ${name}`);
    }
    const r = s.bench;
    // Exactly the level's own wave in the air at every measured frame: the benchmark's replacements
    // alone bring airplanes, the level's own spawning does not add to them.
    check(r.wave > 0 && Math.abs(r.airplanes - r.wave) < 1e-9,
          `the field holds exactly the level's wave (${r.airplanes} airplanes on average, wave ${r.wave})`);
    if (check(r.done, `level 10 measured with its wave in the air (${r.frames} frames)`)) {
      console.log(
        `bench: level 10, ${r.airplanes.toFixed(1)} airplanes in the air, ${r.frames} frames: ` +
          `mean ${r.work.mean.toFixed(2)} ms, p50 ${r.work.p50.toFixed(2)} ms, p99 ${r.work.p99.toFixed(2)} ms, ` +
          `longest ${r.work.max.toFixed(2)} ms, ${r.replaced} replaced (of it the drawing: mean ${r.drawing.mean.toFixed(2)} ms, ` +
          `p50 ${r.drawing.p50.toFixed(2)} ms, p99 ${r.drawing.p99.toFixed(2)} ms; browser's frame interval: mean ` +
          `${r.interval.mean.toFixed(2)} ms, p50 ${r.interval.p50.toFixed(2)} ms, p99 ${r.interval.p99.toFixed(2)} ms)`,
      );
    }
    await writeFile(`${shots}/bench.json`, JSON.stringify(r, null, 2) + "\n");
    await benched.close();
  }
}
