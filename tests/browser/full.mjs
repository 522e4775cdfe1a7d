// The whole game played in the page by touch, from the splash to the window "NoMoreLevels" (play.mjs runs
// it with KESTREL_WEB_FULL=1, or alone with KESTREL_WEB_FULL=only).
//
// A new player answers the consent window and plays the ten levels. Every path is drawn with real touch
// events through the page's input: the test hook lends the simulator's planner (kestrelTest.plan()),
// which says which airplane needs a path most, where to press on it and the way to draw, clear of the
// obstacles and of the other airplanes; the finger presses there and then passes the corners of that way,
// one a frame (the airplane flies straight between drawn points), asking where the next corner is on
// the page meanwhile (the camera shakes on a crash), and is lifted over the landing zone. The game runs
// on meanwhile, as it does for a player.
//
// A lost level ("LooseLevel") is played again from its start window ("NoThanks"), up to kTries times.
// After every level won the page is reloaded once the profile is in IndexedDB: the returning player's
// app-open ad is closed by touch on its close button, and the saved profile (read back from its file)
// and the level-start window must show the level reached. After level 10 the complete window's "Next"
// leads to "NoMoreLevels" (an interstitial ad on the way is closed by touch), and after one more reload
// the game opens at "NoMoreLevels" again with the profile past level 10.
//
// Screenshots of each level's complete window and of "NoMoreLevels" go to SHOTS_DIR/full, with
// summary.json: the tries, paths and time of each level.
import { mkdir, writeFile } from "node:fs/promises";

// KESTREL_WEB_FULL_TRACE=1: a line for every path drawn (its steps and the time it took).
const trace = process.env.KESTREL_WEB_FULL_TRACE === "1";
// The page's device pixel ratio (the phone's size in CSS pixels stays 390x844). Chromium draws the canvas
// in software here, so at a ratio of 3 a frame of a busy level takes several times as long as at 1, and
// the finger (one step a frame) falls behind the airplanes of the last levels; KESTREL_WEB_FULL_DPR=3
// plays at the phone's ratio all the same.
const kPixelRatio = Number(process.env.KESTREL_WEB_FULL_DPR || 1);
const kLevels = 10;
const kTries = 5;
const kSecondsPerTry = 300;
const PLAY = 1;
const WIN = 2;
const LOOSE = 3;

// `t` holds play.mjs's helpers: browser, openPage, started, state, saved, savedOnceUp, waitFor, tapButton,
// check, sleep, nextFrame, levelOf, shots.
export async function playAllLevels(t) {
  const dir = `${t.shots}/full`;
  await mkdir(dir, { recursive: true });
  const shot = (page, name) => page.screenshot({ path: `${dir}/${name}.png` });
  const begun = Date.now();
  const summary = { pixelRatio: kPixelRatio, levels: [] };
  const context = await t.browser.createBrowserContext();
  let page = await t.openPage(context);
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: kPixelRatio, isMobile: true, hasTouch: true });
  await t.tapButton(page, "AdsRequest", "Ok");
  let s = await waitForWindow(t, page, ["StartLevel"], 60);
  let p = await t.saved(page);
  t.check(s.window === "StartLevel" && p.level === 1, `a new player starts at level 1 (${t.levelOf(p)})`);

  for (let level = 1; level <= kLevels; level++) {
    const started = Date.now();
    const record = { level, tries: 0, paths: 0, missedPresses: 0, landed: 0, lost: 0, seconds: 0 };
    summary.levels.push(record);
    let result = null;
    for (let attempt = 1; attempt <= kTries; attempt++) {
      record.tries = attempt;
      await t.tapButton(page, "StartLevel", "Play");
      s = await t.waitFor(page, s => s.status === PLAY, 60);
      if (!t.check(s.status === PLAY, `level ${level} is in play (try ${attempt})`)) break;
      const name = `level-${String(level).padStart(2, "0")}-try-${attempt}`;
      result = await playByPlan(t, page, kSecondsPerTry, async lost => {
        console.log(`note: level ${level} try ${attempt}: an airplane was lost (${lost}); airplanes: ${JSON.stringify((await t.state(page)).airplanes)}`);
        await shot(page, `${name}-lost-${lost}`);
      });
      record.paths += result.paths;
      record.missedPresses += result.missed;
      record.landed = result.landed;
      record.lost = result.lost;
      console.log(
        `full: level ${level} try ${attempt}: ${result.status === WIN ? "won" : result.status === LOOSE ? "lost" : "unfinished"}, ` +
          `${result.landed} landed, ${result.lost} lost, ${result.paths} paths drawn (${result.missed} presses missed)`,
      );
      if (result.status !== LOOSE) break;
      await waitForWindow(t, page, ["LooseLevel"], 30);
      await shot(page, `level-${String(level).padStart(2, "0")}-lost-${attempt}`);
      if (attempt < kTries) {
        await t.tapButton(page, "LooseLevel", "NoThanks");
        await waitForWindow(t, page, ["StartLevel"], 60);
      }
    }
    record.seconds = Math.round((Date.now() - started) / 1000);
    if (!t.check(result && result.status === WIN, `level ${level} won by touch in ${record.tries} tries (${JSON.stringify(record)})`))
      break;
    s = await waitForWindow(t, page, ["AreaComplete"], 30);
    await t.sleep(1000);
    await shot(page, `level-${String(level).padStart(2, "0")}-complete`);
    p = await t.saved(page);
    t.check(p.level === level + 1, `level ${level} won: the saved profile goes on to level ${level + 1} (${t.levelOf(p)})`);

    if (level === kLevels) {
      // Past the last level: "Next" leads to the window that says there are no more.
      await t.tapButton(page, "AreaComplete", "Next");
      s = await waitForWindow(t, page, ["NoMoreLevels"], 60);
      t.check(s.window === "NoMoreLevels", `after level ${level} the window "NoMoreLevels" shows (${s.window})`);
      await t.sleep(1000);
      await shot(page, "no-more-levels");
    }
    page = await reload(t, page);
    p = await t.savedOnceUp(page);
    t.check(p.level === level + 1, `after a reload the saved profile kept level ${level + 1} (${t.levelOf(p)})`);
    const expected = level === kLevels ? "NoMoreLevels" : "StartLevel";
    s = await waitForWindow(t, page, [expected], 60);
    t.check(s.window === expected, `after the reload the window "${expected}" shows (${s.window})`);
    if (level < kLevels)
      t.check((s.texts || []).some(x => new RegExp(`\\b${level + 1}\\b`).test(x)), `the level-start window shows level ${level + 1} (${JSON.stringify(s.texts)})`);
    else {
      await t.sleep(1000);
      await shot(page, "no-more-levels-after-reload");
    }
  }
  summary.seconds = Math.round((Date.now() - begun) / 1000);
  console.log(`full: ${summary.levels.map(l => `level ${l.level}: ${l.tries} tries, ${l.seconds} s`).join("; ")}; ${summary.seconds} s in all`);
  await writeFile(`${dir}/summary.json`, JSON.stringify(summary, null, 2) + "\n");
  await context.close();
}

// Waits for one of `names` to be the window the game waits at; a full-screen ad on the way is closed by
// a tap on its close button once it may be closed.
async function waitForWindow(t, page, names, seconds) {
  const end = Date.now() + seconds * 1000;
  let s = await t.state(page);
  while (!names.includes(s.window) && Date.now() < end) {
    if (s.ad && s.ad.canClose && s.ad.kind !== "rewarded") await page.touchscreen.tap(s.ad.close.x, s.ad.close.y);
    await t.sleep(250);
    s = await t.state(page);
  }
  return s;
}

// A reload once the profile the game saved is in IndexedDB (the page writes it back after the frame that
// changed it).
async function reload(t, page) {
  await t.nextFrame(page);
  await t.nextFrame(page);
  await page.waitForFunction(() => !Module.kestrel.saving, { timeout: 10000 });
  await page.reload({ waitUntil: "load" });
  await t.started(page);
  return page;
}

// Plays the level in play until it is won or lost (or `seconds` pass), drawing the planner's ways;
// `onLoss` is told of every airplane lost.
export async function playByPlan(t, page, seconds, onLoss) {
  const end = Date.now() + seconds * 1000;
  const plan = lastDrawn => page.evaluate(lastDrawn => window.kestrelTest.plan(lastDrawn), lastDrawn);
  let paths = 0;
  let missed = 0;
  let r = await plan(false);
  let lost = r.lost || 0;
  while (Date.now() < end && r.status !== WIN && r.status !== LOOSE) {
    let drawn = false;
    if (r.plan) {
      const begun = Date.now();
      const points = await drawPlan(page, r.plan);
      drawn = points !== null;
      if (drawn) paths++;
      else missed++;
      if (trace)
        console.log(
          `trace: airplane #${r.plan.airplane}: ${drawn ? `drawn, ${points} points` : "missed"} of ${r.plan.steps.length} steps in ${Date.now() - begun} ms`,
        );
    } else {
      await t.nextFrame(page);
    }
    r = await plan(drawn);
    if ((r.lost || 0) > lost && onLoss) await onLoss(r.lost);
    lost = r.lost || 0;
  }
  return { status: r.status, landed: r.landed, lost: r.lost, paths, missed };
}

// One way by touch: down on the airplane, then one point of the way a frame, up over the landing zone
// (or where the path was finished, when the finger reached the zone sooner). A touch event takes a
// couple of frames to reach the page here, so where the next point is on the page is asked while the
// finger moves to this one. Gives the number of points the path got, or null when the press did not
// take hold of the airplane.
async function drawPlan(page, plan) {
  const over = step => page.evaluate((x, z, height) => window.kestrelTest.over(x, z, height), step.x, step.z, plan.height);
  // The same after the next frame, the game's frame that saw the touch before.
  const overAfterFrame = step =>
    page.evaluate(
      (x, z, height) => new Promise(done => requestAnimationFrame(() => done(window.kestrelTest.over(x, z, height)))),
      step.x,
      step.z,
      plan.height,
    );
  const steps = plan.steps;
  await page.touchscreen.touchStart(plan.press.x, plan.press.y);
  // After a frame: the press has taken hold of the airplane (or not).
  let r = steps.length > 1 ? await overAfterFrame(steps[1]) : null;
  if (!r || r.status !== PLAY || !r.drawing || !r.at) {
    await page.touchscreen.touchEnd();
    return null;
  }
  let points = r.points;
  for (let i = 1; i < steps.length; i++) {
    const [, next] = await Promise.all([page.touchscreen.touchMove(r.at.x, r.at.y), i + 1 < steps.length ? over(steps[i + 1]) : null]);
    if (!next) break;
    points = next.points;
    // The path came to an end (the finger reached the landing zone) or the level did.
    if (next.status !== PLAY || !next.drawing || !next.at) break;
    r = next;
  }
  // Lifted after the frame that saw the finger's last move (with the points the path then has).
  points = (await overAfterFrame(steps[steps.length - 1])).points ?? points;
  await page.touchscreen.touchEnd();
  return points;
}
