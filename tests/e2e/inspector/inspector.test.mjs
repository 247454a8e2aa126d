// The inspector's page in headless chromium (the system's, through playwright-core; no browser is
// downloaded): the scene tree expands, the main panel's fields show, pause and step advance exactly one
// frame, the Lua console prints a result, and the page's screenshot is saved for the docs.
//   QV_INSPECTOR_URL=http://127.0.0.1:PORT/?token=... QV_CHROMIUM=/usr/bin/chromium [QV_SCREENSHOT=file] node inspector.test.mjs
import assert from "node:assert/strict";
import { chromium } from "playwright-core";

const url = process.env.QV_INSPECTOR_URL;
const executablePath = process.env.QV_CHROMIUM;
assert.ok(url && executablePath, "QV_INSPECTOR_URL and QV_CHROMIUM must be set");

// The machine's network is closed and the run is unattended: nothing in the background.
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-gpu"],
});
let failed = false;
try {
  // Playwright's waits evaluate script text, which the page's Content-Security-Policy forbids.
  const page = await browser.newPage({ viewport: { width: 1500, height: 1050 }, bypassCSP: true });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);

  const frame = async () => Number(await page.textContent("#frame"));
  await page.waitForFunction(() => /^\d+$/.test(document.getElementById("frame").textContent));

  // The scene tree: Canvas > UINormalRoot > MainPanel, each level shown only once its parent is expanded.
  const row = (name) => page.locator("#tree li", { has: page.locator(":scope > .row > .name", { hasText: new RegExp(`^${name}$`) }) }).first();
  for (const [parent, child] of [["Canvas", "UINormalRoot"], ["UINormalRoot", "MainPanel"]]) {
    assert.equal(await row(child).count(), 0, `${child} is hidden while ${parent} is collapsed`);
    await row(parent).locator(":scope > .row > .toggle").click();
    await row(child).waitFor();
  }
  await row("MainPanel").locator(":scope > .row").click();
  await page.waitForSelector("#detail .comp h3");
  const detail = await page.textContent("#detail");
  for (const text of ["MainPanel", "Canvas/UINormalRoot/MainPanel", "RectTransform", "sizeDelta", "Image", "LuaBehaviour"])
    assert.ok(detail.includes(text), `the selected object's panel shows ${text}: ${detail}`);
  assert.match(await page.textContent("#rect"), /w 390\.0 h 680\.0/);

  // Pause, then each step runs exactly one frame; no frame runs in between.
  await page.click("#pause");
  await page.waitForSelector("#pause.on");
  await page.waitForFunction(() => /^paused at frame \d+$/.test(document.getElementById("status").textContent));
  const paused = Number((await page.textContent("#status")).match(/\d+$/)[0]);
  await page.waitForFunction((f) => Number(document.getElementById("frame").textContent) === f, paused);
  for (let i = 1; i <= 2; ++i) {
    await page.click("#step");
    await page.waitForFunction((f) => document.getElementById("status").textContent === `stepped at frame ${f}`, paused + i);
    await page.waitForFunction((f) => Number(document.getElementById("frame").textContent) === f, paused + i);
  }
  await page.waitForTimeout(1500);  // two refreshes while paused
  assert.equal(await frame(), paused + 2, "a paused client runs no frame");

  // The Lua console runs in the game's state.
  await page.fill("#lua-input", "Time.frameCount + 40, 'ok'");
  await page.press("#lua-input", "Enter");
  const result = page.locator("#lua-output .lua-result").first();
  await result.waitFor();
  assert.equal(await result.textContent(), `${paused + 42}\tok`);
  await page.fill("#lua-input", "error('from the console')");
  await page.press("#lua-input", "Enter");
  await page.locator("#lua-output .lua-error").first().waitFor();
  assert.match(await page.locator("#lua-output .lua-error").first().textContent(), /from the console/);

  await page.click("#resume");
  await page.waitForFunction((f) => Number(document.getElementById("frame").textContent) > f, paused + 2);
  // The picture of the last drawn frame arrived.
  await page.waitForFunction(() => document.getElementById("frameimg").naturalWidth > 0);
  // It is the client's screen (--screen 540x960): the main panel's light face at the centre, the
  // cleared background black in the corner.
  const pixels = await page.evaluate(() => {
    const img = document.getElementById("frameimg");
    const c = document.createElement("canvas");
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data);
    return { w: c.width, h: c.height, centre: at(c.width / 2, c.height / 2), corner: at(2, c.height - 3) };
  });
  assert.deepEqual([pixels.w, pixels.h], [540, 960]);
  assert.ok(pixels.centre.slice(0, 3).reduce((a, b) => a + b) > 300, `the panel at the centre: ${pixels.centre}`);
  assert.deepEqual(pixels.corner, [0, 0, 0, 255], "the background in the corner");
  assert.deepEqual(errors, [], "no script errors on the page");

  if (process.env.QV_SCREENSHOT) {
    await page.waitForTimeout(2500);  // the charts hold a few seconds of history
    await page.screenshot({ path: process.env.QV_SCREENSHOT, fullPage: false });
  }
  console.log("inspector browser test: passed");
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
