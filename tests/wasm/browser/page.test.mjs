// The page in a real browser (Debian's chromium, headless, driven by
// puppeteer-core), used as a person uses it: designs typed into the band
// table, a handle dragged with the mouse, the words read from the page's
// word block and compared with the native library's for the same settings.
//
//   node page.test.mjs <web directory of the wasm build> <native_results>
//        <chromium> <directory with node_modules/puppeteer-core> <screenshot.png>
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { after, before, test } from 'node:test';

import { nativeRecords, settingsLine } from '../native_records.mjs';
import { serve } from './static_server.mjs';

const [webDir, nativeResults, chromium, driverDir, screenshotPath] = process.argv.slice(2);
const puppeteer = createRequire(resolve(driverDir, 'package.json'))('puppeteer-core');

const PEAKING = 0;
const LOWPASS = 1;
const HIGHPASS = 2;
const peak = (freq_hz, gain_db, bw_hz) => ({ kind: PEAKING, freq_hz, gain_db, bw_hz });
const pass = (kind, freq_hz, q) => ({ kind, freq_hz, q });

// The designs typed into the page: the benchmark's dense 16-band design at
// 96 kHz, a small one at 44.1 kHz with both pass kinds and a cut, and one
// boosted band whose requested gain the level rule limits.
const DESIGNS = [
  { sample_rate: 96000, level_rule: 1, gain_db: 0, bands: [
    pass(HIGHPASS, 20, 0.707), peak(31.5, 4, 20), peak(63, -6, 30), peak(125, 3, 90), peak(250, -2.5, 125),
    peak(400, 6, 100), peak(630, -9, 420), peak(1000, 1.5, 1400), peak(1600, -4.5, 400), peak(2500, 9, 1250),
    peak(4000, -3, 6000), peak(6300, 2, 900), peak(8000, -7.5, 4000), peak(10000, 5, 2500),
    peak(12500, -1, 8000), pass(LOWPASS, 16000, 0.707)] },
  { sample_rate: 44100, level_rule: 0, gain_db: -3.5, bands: [
    pass(LOWPASS, 8000, 1.2), peak(440, -6, 50), pass(HIGHPASS, 60, 0.5)] },
  { sample_rate: 88200, level_rule: 1, gain_db: 24, bands: [peak(12000, 9, 3000)] },
];

async function nativeResult(settings) {
  const results = [];
  for await (const { result } of nativeRecords(nativeResults, ['-'], `${settingsLine(settings)}\n`)) results.push(result);
  assert.equal(results.length, 1);
  return results[0];
}

const nativeWords = (result) => Array.from(result.words.subarray(0, result.word_count));

let server;
let browser;
let page;

before(async () => {
  server = await serve(webDir);
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    // The suite runs as root, where chromium's sandbox cannot start.
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// ---- what a user reads ----
async function shownWords() {
  const text = await page.$eval('#words', (e) => e.textContent);
  return text.split(/\s+/).filter(Boolean).map((h) => {
    assert.match(h, /^[0-9A-F]{4}$/);
    const w = parseInt(h, 16);
    return w >= 0x8000 ? w - 0x10000 : w;
  });
}

async function shownFigure(name) {
  return page.$$eval('#figures dt', (dts, wanted) => {
    const dt = dts.find((d) => d.textContent === wanted);
    return dt ? dt.nextElementSibling.textContent : null;
  }, name);
}

async function tableSettings() {
  return page.evaluate(() => {
    const value = (id) => document.getElementById(id).value;
    const bands = [...document.querySelectorAll('#bands tr')].map((row) => {
      const field = (name) => row.querySelector(`[data-field="${name}"]`);
      return { on: field('on').checked, kind: Number(field('kind').value), freq_hz: Number(field('freq_hz').value),
        gain_db: Number(field('gain_db').value), bw_hz: Number(field('bw_hz').value), q: Number(field('q').value) };
    });
    return { sample_rate: Number(value('rate')), level_rule: Number(value('level-rule')),
      gain_db: Number(value('gain')), bands: bands.filter((b) => b.on) };
  });
}

const idle = () => page.evaluate(() => window.peqPage.idle());

// ---- what a user does: clicks, selects and types ----
async function typeInto(selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.type(String(value));
  await page.keyboard.press('Tab');
}

async function setDesignThroughTable(design) {
  await page.select('#rate', String(design.sample_rate));
  await page.select('#level-rule', String(design.level_rule));
  await typeInto('#gain', design.gain_db);
  while (await page.$('#bands tr')) {
    await page.click('#bands tr:last-child button[data-action="remove"]');
    await idle();
  }
  for (const [k, band] of design.bands.entries()) {
    await page.click('#add-band');
    await idle();
    const row = `#bands tr:nth-child(${k + 1})`;
    await page.select(`${row} [data-field="kind"]`, String(band.kind));
    await idle();
    await typeInto(`${row} [data-field="freq_hz"]`, band.freq_hz);
    if (band.kind === PEAKING) {
      await typeInto(`${row} [data-field="gain_db"]`, band.gain_db);
      await typeInto(`${row} [data-field="bw_hz"]`, band.bw_hz);
    } else {
      await typeInto(`${row} [data-field="q"]`, band.q);
    }
  }
  await idle();
}

test('the words shown equal the native library\'s for designs typed into the band table', async (t) => {
  for (const design of DESIGNS) {
    await setDesignThroughTable(design);
    const typed = await tableSettings();
    const native = await nativeResult(design);
    assert.equal(native.code, 0, 'the table holds designs the library accepts');
    // The table holds exactly the design (numbers shown as they are).
    assert.deepEqual(typed.bands.map(({ kind, freq_hz }) => [kind, freq_hz]), design.bands.map(({ kind, freq_hz }) => [kind, freq_hz]));
    assert.deepEqual(await shownWords(), nativeWords(native));
    assert.equal(await shownFigure('Designed peak'), `${native.freq_resp_max_db.toFixed(2)} dB`);
    assert.equal(await shownFigure('Gain ceiling'), `${native.gain_ceiling_db.toFixed(2)} dB`);
    assert.equal(await page.$eval('#message', (e) => e.hidden), true);
    t.diagnostic(`${design.bands.length} bands at ${design.sample_rate} Hz: ${native.word_count} words as native`);
  }
  // The 16-band design at 96 kHz once more for the timing and the picture.
  await setDesignThroughTable(DESIGNS[0]);
  const timing = await page.evaluate(() => window.peqPage.measure(50));
  t.diagnostic(`16 bands at 96 kHz in chromium: design ${timing.designMs.toFixed(3)} ms, redraw ${timing.redrawMs.toFixed(3)} ms`);
  if (screenshotPath) await page.screenshot({ path: screenshotPath, fullPage: true });
  assert.deepEqual(page.errors, []);
});

test('dragging a handle with the mouse changes that band\'s frequency and gain and the words; Ctrl+Z takes it back', async () => {
  await setDesignThroughTable(DESIGNS[1]);
  const band = 1; // the 440 Hz cut
  const before = await tableSettings();
  const wordsBefore = await shownWords();
  const start = await page.evaluate((k) => window.peqPage.handlePosition(k), band);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 90, start.y - 40, { steps: 12 });
  await page.mouse.up();
  await idle();
  const moved = await tableSettings();
  assert.ok(moved.bands[band].freq_hz > before.bands[band].freq_hz * 1.2, 'the frequency rose');
  assert.ok(moved.bands[band].gain_db > before.bands[band].gain_db + 2, 'the gain rose');
  assert.deepEqual(moved.bands.filter((_, k) => k !== band), before.bands.filter((_, k) => k !== band),
    'the other bands stayed');
  const words = await shownWords();
  assert.notDeepEqual(words, wordsBefore);
  // The page's words are the library's for the design as the table now shows it.
  const native = await nativeResult(moved);
  assert.equal(native.code, 0);
  assert.deepEqual(words, nativeWords(native));
  // One undo takes back the whole drag.
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await idle();
  assert.deepEqual(await tableSettings(), before);
  assert.deepEqual(await shownWords(), wordsBefore);
});

test('a refused design names its band and keeps the last good curve and words', async () => {
  await setDesignThroughTable(DESIGNS[1]);
  const wordsBefore = await shownWords();
  const curveBefore = await page.evaluate(() => window.peqPage.shownCurve());
  assert.equal(curveBefore.stale, false);
  // Q 0: the low-pass in row 1 has no finite coefficients.
  await typeInto('#bands tr:nth-child(1) [data-field="q"]', 0);
  await idle();
  const refused = await tableSettings();
  const native = await nativeResult(refused);
  assert.notEqual(native.code, 0, 'the library refuses the design');
  assert.equal(native.failing_band, 0);
  const message = await page.$eval('#message', (e) => (e.hidden ? null : e.textContent));
  assert.ok(message && message.includes('band 1') && message.includes(`code ${native.code}`), message);
  assert.deepEqual(await shownWords(), wordsBefore);
  const curve = await page.evaluate(() => window.peqPage.shownCurve());
  assert.equal(curve.stale, true);
  assert.deepEqual(curve.db, curveBefore.db);
  // Back to a usable Q: the message goes, the design is current again.
  await typeInto('#bands tr:nth-child(1) [data-field="q"]', 1.2);
  await idle();
  assert.equal(await page.$eval('#message', (e) => e.hidden), true);
  assert.deepEqual(await shownWords(), wordsBefore);
  assert.equal((await page.evaluate(() => window.peqPage.shownCurve())).stale, false);
});

test('the copy button puts the word block on the clipboard', async () => {
  await browser.defaultBrowserContext().overridePermissions(new URL(server.url).origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await setDesignThroughTable(DESIGNS[2]);
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('copy').textContent === 'Copied');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const native = await nativeResult(DESIGNS[2]);
  const words = copied.split(/\s+/).filter(Boolean).map((h) => parseInt(h, 16) << 16 >> 16);
  assert.deepEqual(words, nativeWords(native));
  assert.equal(copied, `${await page.$eval('#words', (e) => e.textContent)}\n`);
});

test('the wheel over a handle narrows its band, a double-click adds a band, Delete removes it', async () => {
  await setDesignThroughTable(DESIGNS[1]);
  const before = await tableSettings();
  const handle = await page.evaluate(() => window.peqPage.handlePosition(1));
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.wheel({ deltaY: -100 });
  await idle();
  const sharper = await tableSettings();
  assert.ok(sharper.bands[1].bw_hz < before.bands[1].bw_hz, 'the bandwidth shrank');
  assert.equal(sharper.bands[1].freq_hz, before.bands[1].freq_hz);
  assert.deepEqual(await shownWords(), nativeWords(await nativeResult(sharper)));

  // An empty place of the plot: half way between two handles, high up.
  const low = await page.evaluate(() => window.peqPage.handlePosition(2));
  const box = await page.$eval('#plot', (e) => { const r = e.getBoundingClientRect(); return { top: r.top }; });
  await page.mouse.click((low.x + handle.x) / 2, box.top + 40, { clickCount: 2 });
  await idle();
  const added = await tableSettings();
  assert.equal(added.bands.length, 4);
  assert.equal(added.bands[3].kind, PEAKING);
  assert.ok(added.bands[3].gain_db > 6, 'the new band boosts, as high as it was placed');
  assert.deepEqual(await shownWords(), nativeWords(await nativeResult(added)));

  await page.keyboard.press('Delete');
  await idle();
  assert.deepEqual(await tableSettings(), sharper);
});
