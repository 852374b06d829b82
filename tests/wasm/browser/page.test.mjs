// The page in a real browser (Debian's chromium, headless, driven by
// puppeteer-core), used as a person uses it: designs typed into the band
// table, a handle dragged with the mouse, the words read from the page's
// word block and compared with the native library's for the same settings;
// the ideal and band curves the plot draws against an evaluation written here.
//
//   node page.test.mjs <web directory of the wasm build> <native_results>
//        <chromium> <directory with node_modules/puppeteer-core> <screenshot.png>
//        <native_design_texts>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { nativeRecords, settingsLine } from '../native_records.mjs';
import { Differences, loadFrom, withinTolerance } from '../support.mjs';
import { serve } from './static_server.mjs';

const [webDir, nativeResults, chromium, driverDir, screenshotPath, designTextsProgram] = process.argv.slice(2);
const puppeteer = createRequire(resolve(driverDir, 'package.json'))('puppeteer-core');

const PEAKING = 0;
const LOWPASS = 1;
const HIGHPASS = 2;
const LOW_SHELF = 3;
const HIGH_SHELF = 4;
const NOTCH = 5;
const BANDPASS = 6;
const ALLPASS = 7;
const LOWPASS1 = 8;
const HIGHPASS1 = 9;
const LOW_SHELF1 = 10;
const HIGH_SHELF1 = 11;
const peak = (freq_hz, gain_db, bw_hz) => ({ kind: PEAKING, freq_hz, gain_db, bw_hz });
const pass = (kind, freq_hz, q) => ({ kind, freq_hz, q });
const shelf = (kind, freq_hz, gain_db, q) => ({ kind, freq_hz, gain_db, q });
const first = (kind, freq_hz, gain_db = 0) => ({ kind, freq_hz, gain_db });

// The fields that each kind reads (include/peq/peq.h, PEQ_KIND_*): the ones
// typed in, and the only ones the table lets a user edit.
const READS = {
  [PEAKING]: ['gain_db', 'bw_hz'], [LOWPASS]: ['q'], [HIGHPASS]: ['q'], [LOW_SHELF]: ['gain_db', 'q'],
  [HIGH_SHELF]: ['gain_db', 'q'], [NOTCH]: ['q'], [BANDPASS]: ['q'], [ALLPASS]: ['q'], [LOWPASS1]: [],
  [HIGHPASS1]: [], [LOW_SHELF1]: ['gain_db'], [HIGH_SHELF1]: ['gain_db'],
};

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

// Designs with every kind the peq_ interface adds: shelves of both orders,
// a notch, a band-pass, an all-pass and first-order passes beside today's.
const KIND_DESIGNS = [
  { sample_rate: 48000, level_rule: 0, gain_db: 0, bands: [
    shelf(LOW_SHELF, 90, 6, 0.7071), peak(1000, -3, 500), shelf(HIGH_SHELF, 7000, -4.5, 0.9),
    pass(NOTCH, 60, 8), pass(ALLPASS, 800, 0.7), pass(HIGHPASS, 25, 0.707)] },
  { sample_rate: 96000, level_rule: 1, gain_db: 2, bands: [
    first(HIGHPASS1, 30), first(LOW_SHELF1, 200, 8), first(HIGH_SHELF1, 5000, -3), pass(BANDPASS, 2000, 0.4),
    first(LOWPASS1, 18000)] },
];

const PICTURE_DESIGN = { sample_rate: 48000, level_rule: 1, gain_db: 0, bands: [
  pass(HIGHPASS, 28, 0.707), shelf(LOW_SHELF, 110, 5, 0.7071), peak(240, -4, 110), peak(1800, 2.5, 1000),
  peak(3400, -3.5, 1400), shelf(HIGH_SHELF, 9000, -3, 0.8), pass(NOTCH, 14500, 6), first(LOWPASS1, 19000)] };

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
async function shownWords(on = page) {
  const text = await on.$eval('#words', (e) => e.textContent);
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

// The settings as the table shows them: the bands that are on, or with
// `all` every band with its on/off.
async function tableSettings(on = page, { all = false } = {}) {
  return on.evaluate((keepAll) => {
    const value = (id) => document.getElementById(id).value;
    const bands = [...document.querySelectorAll('#bands tr')].map((row) => {
      const field = (name) => row.querySelector(`[data-field="${name}"]`);
      return { on: field('on').checked, kind: Number(field('kind').value), freq_hz: Number(field('freq_hz').value),
        gain_db: Number(field('gain_db').value), bw_hz: Number(field('bw_hz').value), q: Number(field('q').value) };
    });
    return { sample_rate: Number(value('rate')), level_rule: Number(value('level-rule')),
      gain_db: Number(value('gain')), bands: keepAll ? bands : bands.filter((b) => b.on) };
  }, all);
}

const idle = () => page.evaluate(() => window.peqPage.idle());

// ---- what a user does: clicks, selects and types ----
async function typeInto(selector, value, on = page) {
  await on.click(selector, { clickCount: 3 });
  if (String(value) === '') await on.keyboard.press('Backspace');
  else await on.keyboard.type(String(value));
  await on.keyboard.press('Tab');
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
    for (const field of READS[band.kind]) await typeInto(`${row} [data-field="${field}"]`, band[field]);
  }
  await idle();
}

// Which of a row's fields the table lets a user edit.
async function editableFields(k) {
  return page.$$eval(`#bands tr:nth-child(${k + 1}) input[data-field]:not([type="checkbox"])`,
    (inputs) => inputs.filter((i) => !i.disabled).map((i) => i.dataset.field));
}

// 20 log10 |H(e^jw)| of one biquad at freq_hz, written here from the
// transfer function (not from the page or the library): H = N(z^-1) / D(z^-1).
function biquadDb(c, freq_hz, rate) {
  const w = (2 * Math.PI * freq_hz) / rate;
  const [re1, im1] = [Math.cos(w), -Math.sin(w)];
  const [re2, im2] = [Math.cos(2 * w), -Math.sin(2 * w)];
  const nr = c.b0 + c.b1 * re1 + c.b2 * re2;
  const ni = c.b1 * im1 + c.b2 * im2;
  const dr = 1 + c.a1 * re1 + c.a2 * re2;
  const di = c.a1 * im1 + c.a2 * im2;
  return 10 * Math.log10((nr * nr + ni * ni) / (dr * dr + di * di));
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
  t.diagnostic(`16 bands at 96 kHz in chromium: design ${timing.designMs.toFixed(3)} ms, ideal and band curves ` +
    `${timing.curvesMs.toFixed(3)} ms, notes ${timing.notesMs.toFixed(3)} ms, redraw ${timing.redrawMs.toFixed(3)} ms`);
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
  // Q 0: the low-pass in row 1 has no finite coefficients, and the
  // document's checks refuse it as they refuse it in a file.
  await typeInto('#bands tr:nth-child(1) [data-field="q"]', 0);
  await idle();
  const refused = await tableSettings();
  const native = await nativeResult(refused);
  assert.notEqual(native.code, 0, 'the library refuses the design');
  assert.equal(native.failing_band, 0);
  const message = await page.$eval('#message', (e) => (e.hidden ? null : e.textContent));
  assert.ok(message && message.startsWith('Design refused (row 1 of the table): ' +
    'bands[0] (low-pass 8000 Hz): Q 0 must be above 0.'), message);
  assert.equal(await page.$eval('#bands tr:nth-child(1)', (e) => e.classList.contains('refused')), true);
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

test('the wheel over a handle narrows its band, a double-click adds a band, Delete removes it, a Shift-drag sharpens', async () => {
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

  // Shift-drag: up sharpens the low-pass (its Q rises), nothing else moves.
  const corner = await page.evaluate(() => window.peqPage.handlePosition(0));
  await page.keyboard.down('Shift');
  await page.mouse.move(corner.x, corner.y);
  await page.mouse.down();
  await page.mouse.move(corner.x + 15, corner.y - 36, { steps: 6 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  await idle();
  const narrower = await tableSettings();
  assert.ok(narrower.bands[0].q > sharper.bands[0].q * 1.2, `Q ${sharper.bands[0].q} to ${narrower.bands[0].q}`);
  assert.deepEqual({ ...narrower.bands[0], q: 0 }, { ...sharper.bands[0], q: 0 }, 'only the Q changed');
  assert.deepEqual(narrower.bands.slice(1), sharper.bands.slice(1));
  assert.deepEqual(await shownWords(), nativeWords(await nativeResult(narrower)));
});

test('designs with every new kind typed into the table give the native words; the table edits only the fields a kind reads', async (t) => {
  for (const design of KIND_DESIGNS) {
    await setDesignThroughTable(design);
    const native = await nativeResult(design);
    assert.equal(native.code, 0, 'the library accepts the design');
    assert.deepEqual(await shownWords(), nativeWords(native));
    assert.equal(await shownFigure('Designed peak'), `${native.freq_resp_max_db.toFixed(2)} dB`);
    assert.equal(await page.$eval('#message', (e) => e.hidden), true);
    for (const [k, band] of design.bands.entries()) {
      assert.deepEqual((await editableFields(k)).sort(), ['freq_hz', ...READS[band.kind]].sort(), `band ${k + 1}`);
    }
    t.diagnostic(`${design.bands.map((b) => b.kind).join(',')} at ${design.sample_rate} Hz: ${native.word_count} words as native`);
  }
  // The picture of the page (docs/web.png): a loudspeaker's correction with
  // shelves, the low shelf selected and the pointer at 60 Hz.
  await setDesignThroughTable(PICTURE_DESIGN);
  const native = await nativeResult(PICTURE_DESIGN);
  assert.deepEqual(await shownWords(), nativeWords(native));
  const handle = await page.evaluate(() => window.peqPage.handlePosition(1));
  await page.mouse.click(handle.x, handle.y);
  const at = await page.evaluate(() => window.peqPage.pointAt(60));
  await page.mouse.move(at.x, at.y);
  await idle();
  if (screenshotPath) await page.screenshot({ path: screenshotPath, fullPage: true });
  assert.deepEqual(page.errors, []);
});

// Tolerance of the curves against the evaluation above: both are double
// evaluations of the same biquads with other operand orders and cos/sin,
// far apart only where terms cancel (near poles next to z = 1, a few
// 1e-9 dB for these designs); 1e-6 dB is far below any wrong coefficient,
// band or level. Below -100 dB (the notch's zero) the relative error grows
// without bound and nothing is compared.
const CURVE_DB = 1e-6;
const FLOOR_DB = -100;

test('the ideal response and each band alone are drawn from the designed biquads, and the readout shows their levels', async () => {
  const design = KIND_DESIGNS[0];
  await setDesignThroughTable(design);
  const native = await nativeResult(design);
  const shown = await page.evaluate(() => window.peqPage.shownCurve());
  assert.equal(shown.stale, false);
  assert.deepEqual(shown.bandOf, design.bands.map((_, k) => k));
  assert.equal(shown.band_db.length, design.bands.length, 'one faint curve per band');
  const rate = design.sample_rate;
  let nearChain = 0;
  for (const [i, f] of shown.freq_hz.entries()) {
    let ideal = native.rescaling_db;
    let compared = true;
    for (let k = 0; k < design.bands.length; ++k) {
      const ref = biquadDb(native.bands_designed[k], f, rate);
      ideal += ref;
      if (ref > FLOOR_DB) assert.ok(Math.abs(shown.band_db[k][i] - ref) <= CURVE_DB, `band ${k + 1} at ${f} Hz`);
      else compared = false;
    }
    if (compared) assert.ok(Math.abs(shown.ideal_db[i] - ideal) <= CURVE_DB * design.bands.length, `ideal at ${f} Hz`);
    // The ideal is at the level of the chain: apart only by the rounding.
    if (f >= 20 && f <= 20000 && ideal > -60 && Math.abs(shown.db[i] - ideal) < 0.1) nearChain += 1;
  }
  assert.ok(nearChain > 3000, `the ideal lies on the chain's level (${nearChain} points within 0.1 dB)`);

  // The readout under the pointer: select the high shelf (band 3) by its
  // handle, then point at 10 kHz on the plot.
  const handle = await page.evaluate(() => window.peqPage.handlePosition(2));
  await page.mouse.click(handle.x, handle.y);
  const at = await page.evaluate(() => window.peqPage.pointAt(10000));
  await page.mouse.move(at.x, at.y);
  await idle();
  const text = await page.$eval('#readout', (e) => e.textContent);
  const match = /^(\d+) Hz · DSP chain (-?[\d.]+) dB · ideal (-?[\d.]+) dB · band 3 alone (-?[\d.]+) dB$/.exec(text);
  assert.ok(match, text);
  const f = Number(match[1]);
  const i = shown.freq_hz.indexOf(f);
  assert.ok(i >= 0 && Math.abs(f - 10000) < 30, `a curve frequency near 10 kHz: ${f}`);
  const ideal = native.rescaling_db + design.bands.reduce((sum, _, k) => sum + biquadDb(native.bands_designed[k], f, rate), 0);
  assert.equal(match[2], native.curve_db[i].toFixed(2));
  assert.ok(Math.abs(Number(match[3]) - ideal) <= 0.005 + 1e-9, `ideal ${match[3]} against ${ideal}`);
  assert.ok(Math.abs(Number(match[4]) - biquadDb(native.bands_designed[2], f, rate)) <= 0.005 + 1e-9, text);
  assert.deepEqual(page.errors, []);
});

test('a shelf\'s handle follows the pointer in frequency and gain; a notch\'s moves in frequency only', async () => {
  const design = KIND_DESIGNS[0];
  await setDesignThroughTable(design);
  const before = await tableSettings();
  const drag = async (band, dx, dy) => {
    const start = await page.evaluate((k) => window.peqPage.handlePosition(k), band);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + dx, start.y + dy, { steps: 8 });
    await page.mouse.up();
    await idle();
    return { x: start.x + dx, y: start.y + dy };
  };
  // The low shelf (band 1), up and to the right.
  const shelfEnd = await drag(0, 60, -30);
  const moved = await tableSettings();
  assert.ok(moved.bands[0].freq_hz > before.bands[0].freq_hz * 1.2, 'the shelf\'s frequency rose');
  assert.ok(moved.bands[0].gain_db > before.bands[0].gain_db + 2, 'the shelf\'s gain rose');
  assert.equal(moved.bands[0].q, before.bands[0].q);
  const shelfNow = await page.evaluate(() => window.peqPage.handlePosition(0));
  assert.ok(Math.hypot(shelfNow.x - shelfEnd.x, shelfNow.y - shelfEnd.y) < 2, 'the handle stayed under the pointer');
  const movedNative = await nativeResult(moved);
  assert.deepEqual(await shownWords(), nativeWords(movedNative));
  // ... on the shelf's own curve: at its midpoint, half its gain.
  const ownDb = biquadDb(movedNative.bands_designed[0], moved.bands[0].freq_hz, design.sample_rate);
  assert.ok(Math.abs(ownDb - moved.bands[0].gain_db / 2) < 1e-6, `the midpoint's level ${ownDb}`);
  const onCurve = await page.evaluate((f, db) => window.peqPage.pointAt(f, db), moved.bands[0].freq_hz, ownDb);
  assert.ok(Math.hypot(shelfNow.x - onCurve.x, shelfNow.y - onCurve.y) < 1, 'the handle is on the shelf\'s own curve');

  // The notch (band 4), diagonally: only its frequency changes.
  await drag(3, 50, -60);
  const notched = await tableSettings();
  assert.ok(notched.bands[3].freq_hz > moved.bands[3].freq_hz * 1.2, 'the notch\'s frequency rose');
  assert.deepEqual({ ...notched.bands[3], freq_hz: 0 }, { ...moved.bands[3], freq_hz: 0 }, 'nothing else of the notch changed');
  assert.deepEqual(notched.bands.filter((_, k) => k !== 3), moved.bands.filter((_, k) => k !== 3));
  const notchedNative = await nativeResult(notched);
  assert.deepEqual(await shownWords(), nativeWords(notchedNative));
  // A kind without gain sits on its own curve too: the all-pass (band 5) at 0 dB.
  const allpass = await page.evaluate(() => window.peqPage.handlePosition(4));
  const allpassDb = biquadDb(notchedNative.bands_designed[4], notched.bands[4].freq_hz, design.sample_rate);
  assert.ok(Math.abs(allpassDb) < 1e-9);
  const allpassOnCurve = await page.evaluate((f) => window.peqPage.pointAt(f, 0), notched.bands[4].freq_hz);
  assert.ok(Math.hypot(allpass.x - allpassOnCurve.x, allpass.y - allpassOnCurve.y) < 1, 'the all-pass handle is at 0 dB');
  assert.deepEqual(page.errors, []);
});

test('a band setting out of range names the band, its kind and the library\'s reason', async () => {
  await setDesignThroughTable(KIND_DESIGNS[0]);
  const wordsBefore = await shownWords();
  // The high shelf's Q left empty (peq_design alone would refuse it with -9).
  await typeInto('#bands tr:nth-child(3) [data-field="q"]', '');
  await idle();
  const native = await nativeResult(await tableSettings());
  assert.equal(native.code, -9);
  assert.equal(native.failing_band, 2);
  const message = await page.$eval('#message', (e) => (e.hidden ? null : e.textContent));
  assert.ok(message && message.startsWith('Design refused (row 3 of the table): ' +
    'bands[2] (high shelf 7000 Hz): Q is nan: it must be a finite number.'), message);
  assert.deepEqual(await shownWords(), wordsBefore);
  assert.equal(await page.$eval('#bands tr:nth-child(3)', (e) => e.classList.contains('refused')), true);
  assert.equal((await page.evaluate(() => window.peqPage.shownCurve())).stale, true);
});

// ---- the page refuses what the command line refuses, and takes the
// library's defaults ----

// The library's text for a peaking band of 0 Hz bandwidth, the first band
// of a design (peq_document_settings' "bands[k] (<kind> <freq> Hz): ...").
const ZERO_BANDWIDTH = 'bands[0] (peaking 1000 Hz): bandwidth (Hz) 0 must be above 0';

test('a peaking band of 0 Hz bandwidth, typed into the table or given in the address, is refused with the command line\'s reason', async () => {
  // The command line refuses the band in a file with that text.
  const file = join(files, 'zero_bandwidth.json');
  writeFileSync(file, JSON.stringify({ rate: 48000, bands: [{ type: 'peaking', freq_hz: 1000, gain_db: -3, bw_hz: 0 }] }));
  assert.ok(commandLineRefusal(file).includes(ZERO_BANDWIDTH), commandLineRefusal(file));

  // Typed into the table: the last good words stay, the row is marked, and
  // no notes of the refused design appear.
  await setDesignThroughTable({ sample_rate: 48000, level_rule: 1, gain_db: 0, bands: [peak(1000, -3, 500)] });
  const wordsBefore = await shownWords();
  const notesBefore = await shownNotes(page);
  await typeInto('#bands tr:nth-child(1) [data-field="bw_hz"]', 0);
  await idle();
  assert.equal(await shownMessage(page), `Design refused (row 1 of the table): ${ZERO_BANDWIDTH}. ` +
    'The plot and the words show the last design that worked.');
  assert.deepEqual(await shownWords(), wordsBefore);
  assert.equal((await page.evaluate(() => window.peqPage.shownCurve())).stale, true);
  assert.deepEqual(await shownNotes(page), notesBefore);
  assert.equal(await page.$eval('#bands tr:nth-child(1)', (e) => e.classList.contains('refused')), true);

  // In the address: the table holds the band, the page refuses it and
  // shows the design it opened with.
  const other = await openPage(`${server.url}#peq1/48000/1/0/0,1000,-3,0,0.7071`);
  assert.equal(await shownMessage(other), `Design refused (row 1 of the table): ${ZERO_BANDWIDTH}. ` +
    'The plot and the words show the last design that worked.');
  const notes = await shownNotes(other);
  assert.ok(!notes.lines.some((line) => line.includes('code')), notes.lines.join('\n'));
  assert.equal((await tableSettings(other)).bands[0].bw_hz, 0);
  assert.deepEqual(other.errors, []);
  await other.close();
});

// The library's default Q, 0.7071 (peq.h: PEQ_CONSTANT_DEFAULT_Q), and a
// peaking band's default bandwidth, freq_hz / 0.7071.
const DEFAULT_Q = 0.7071;

test('a new band has the library\'s default Q and bandwidth, and as a high-pass designs the library\'s default high-pass', async () => {
  await setDesignThroughTable({ sample_rate: 48000, level_rule: 1, gain_db: 0, bands: [peak(1000, -3, 500)] });
  await page.click('#add-band');
  await idle();
  const row = '#bands tr:nth-child(2)';
  const added = (await tableSettings()).bands[1];
  assert.equal(added.kind, PEAKING);
  assert.equal(added.q, DEFAULT_Q);
  assert.equal(added.bw_hz, added.freq_hz / DEFAULT_Q);
  assert.equal(await page.$eval(`${row} [data-field="q"]`, (e) => e.value), '0.7071');

  // Its kind changed to high-pass, its Q stays the default one: the words
  // are those of the native library's high-pass of Q 0.7071 there.
  await page.select(`${row} [data-field="kind"]`, String(HIGHPASS));
  await idle();
  const design = await tableSettings();
  assert.equal(design.bands[1].q, DEFAULT_Q);
  const native = await nativeResult({ ...design, bands: [peak(1000, -3, 500), pass(HIGHPASS, added.freq_hz, DEFAULT_Q)] });
  assert.equal(native.code, 0);
  assert.deepEqual(await shownWords(), nativeWords(native));

  // A band added by a double-click in an empty place has the same defaults.
  const empty = await page.evaluate(() => window.peqPage.pointAt(5000, 12));
  await page.mouse.click(empty.x, empty.y, { clickCount: 2 });
  await idle();
  const third = (await tableSettings()).bands[2];
  assert.equal(third.kind, PEAKING);
  assert.equal(third.q, DEFAULT_Q);
  assert.equal(third.bw_hz, third.freq_hz / DEFAULT_Q);
});

// ---- the design in the page's address ----

// A page of its own on `address` (a whole URL), ready to read.
async function openPage(address) {
  const other = await browser.newPage();
  other.errors = [];
  other.on('pageerror', (error) => other.errors.push(error.message));
  await other.setViewport({ width: 1280, height: 900 });
  await other.goto(address);
  await other.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return other;
}

const shownMessage = (on) => on.$eval('#message', (e) => (e.hidden ? null : e.textContent));

test('a design typed into the table is kept in the address: opened in a new page, it gives the same table and words', async () => {
  // Doubles whose shortest decimal is long, a band switched off with a
  // click, and every field of a band kept whether its kind reads it or not.
  const design = { sample_rate: 44100, level_rule: 1, gain_db: 0.30000000000000004, bands: [
    pass(HIGHPASS, 20.000000000000004, 0.7071067811865476), peak(1234.5678901234567, -3.3333333333333335, 333.3),
    shelf(HIGH_SHELF, 9000.1, 1e-7, 0.9), peak(2000, 6, 400)] };
  await setDesignThroughTable(design);
  await page.click('#bands tr:nth-child(4) [data-field="on"]');
  await page.waitForFunction(() => window.peqPage.addressWritten());
  const typed = await tableSettings(page, { all: true });
  assert.deepEqual(typed.bands.map((b) => b.on), [true, true, true, false]);
  for (const [k, band] of design.bands.slice(0, 3).entries()) {
    for (const field of ['freq_hz', ...READS[band.kind]]) assert.equal(typed.bands[k][field], band[field], `band ${k + 1} ${field}`);
  }
  const native = await nativeResult({ ...design, bands: design.bands.slice(0, 3) });
  assert.equal(native.code, 0);
  assert.deepEqual(await shownWords(), nativeWords(native));

  const url = page.url();
  assert.match(new URL(url).hash, /^#peq1\/44100\/1\/0\.30000000000000004\//);
  const other = await openPage(url);
  assert.deepEqual(await tableSettings(other, { all: true }), typed);
  assert.deepEqual(await shownWords(other), nativeWords(native));
  assert.equal(await shownMessage(other), null);
  assert.equal(other.url(), url, 'opening the address leaves it as it was');
  // Changes made there rewrite the address in place (replaceState): no
  // history entry per change for Back to walk through.
  const entries = await other.evaluate(() => history.length);
  for (const gain of [1, 2]) {
    await typeInto('#gain', gain, other);
    await other.waitForFunction(() => window.peqPage.addressWritten());
  }
  assert.match(new URL(other.url()).hash, /^#peq1\/44100\/1\/2\//);
  assert.equal(await other.evaluate(() => history.length), entries);
  assert.deepEqual(other.errors, []);
  await other.close();
});

test('a malformed address is refused with its reason and the default design stays; a good one typed later loads, and undo takes it back', async () => {
  const plain = await openPage(server.url);
  const defaults = await tableSettings(plain, { all: true });
  const defaultWords = await shownWords(plain);
  assert.equal(await shownMessage(plain), null);
  await plain.close();

  // Hand-edited: the second band's frequency written "1k".
  const other = await openPage(`${server.url}#peq1/48000/0/0/2,30,0,21.28,0.707/0,1k,-3,700,0.707`);
  const message = await shownMessage(other);
  assert.ok(message && message.includes('band 2: the frequency "1k" is not a number') &&
    message.includes('keeps the design it had'), message);
  assert.deepEqual(await tableSettings(other, { all: true }), defaults);
  assert.deepEqual(await shownWords(other), defaultWords);

  // Edited again in the same page (a hash change): a kind the library does
  // not design, then a good design, which loads; Ctrl+Z goes back.
  await other.goto(`${server.url}#peq1/48000/0/0/99,1000,0,700,0.707`);
  await other.evaluate(() => window.peqPage.idle());
  assert.ok((await shownMessage(other))?.includes('band 1: kind 99 is not one the library designs'));
  assert.deepEqual(await tableSettings(other, { all: true }), defaults);
  const good = { sample_rate: 96000, level_rule: 0, gain_db: -2, bands: [peak(500, 4, 250)] };
  await other.goto(`${server.url}#peq1/96000/0/-2/0,500,4,250,0.707`);
  await other.evaluate(() => window.peqPage.idle());
  assert.equal(await shownMessage(other), null);
  assert.deepEqual(await shownWords(other), nativeWords(await nativeResult(good)));
  await other.click('h1');
  await other.keyboard.down('Control');
  await other.keyboard.press('z');
  await other.keyboard.up('Control');
  await other.evaluate(() => window.peqPage.idle());
  assert.deepEqual(await tableSettings(other, { all: true }), defaults);
  assert.deepEqual(await shownWords(other), defaultWords);
  assert.deepEqual(other.errors, []);
  await other.close();
});

test('an address written by hand with every kind gives those bands in the table and the native words', async () => {
  // kind, frequency, gain, bandwidth, Q, as the grammar in docs/web.md
  // orders them; the all-pass is off (~).
  const bands = [
    [PEAKING, 1000, -3, 500, 0.707], [LOWPASS, 16000, 0, 11000, 0.707], [HIGHPASS, 25, 0, 17, 0.707],
    [LOW_SHELF, 90, 6, 60, 0.7071], [HIGH_SHELF, 7000, -4.5, 5000, 0.9], [NOTCH, 60, 0, 40, 8],
    [BANDPASS, 2000, 0, 1400, 0.4], [ALLPASS, 800, 0, 560, 0.7], [LOWPASS1, 18000, 0, 12000, 0.707],
    [HIGHPASS1, 30, 0, 21, 0.707], [LOW_SHELF1, 200, 8, 140, 0.707], [HIGH_SHELF1, 5000, -3, 3500, 0.707],
  ].map(([kind, freq_hz, gain_db, bw_hz, q]) => ({ on: kind !== ALLPASS, kind, freq_hz, gain_db, bw_hz, q }));
  const text = bands.map((b) => `${b.on ? '' : '~'}${[b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q].join(',')}`).join('/');
  const other = await openPage(`${server.url}#peq1/48000/1/1.5/${text}`);
  assert.equal(await shownMessage(other), null);
  const design = { sample_rate: 48000, level_rule: 1, gain_db: 1.5, bands };
  assert.deepEqual(await tableSettings(other, { all: true }), design);
  const native = await nativeResult({ ...design, bands: bands.filter((b) => b.on) });
  assert.equal(native.code, 0);
  assert.deepEqual(await shownWords(other), nativeWords(native));
  assert.deepEqual(other.errors, []);
  await other.close();
});

test('the address gives back every double bit for bit, and names what is wrong in a malformed one', async () => {
  const { decodeAddress, encodeAddress } = await import(pathToFileURL(join(webDir, 'address.js')).href);
  const peq = await loadFrom(webDir);
  const context = { kinds: new Map(peq.kinds.map((info) => [info.kind, info])), rates: peq.rates, bandsMax: peq.bandsMax };
  // Doubles a decimal writer gets wrong: -0, the smallest subnormal, the
  // largest double, sums and quotients with 17 digits, neighbours of 1.
  const doubles = [-0, 5e-324, 1.7976931348623157e308, 0.1 + 0.2, 1 / 3, -2 / 3, 1 + 2 ** -52, 1 - 2 ** -53,
    123456789.12345679, 1e21, 1e-7, NaN, Infinity, -Infinity];
  const settings = { sample_rate: 88200, level_rule: 0, gain_db: -0, bands: doubles.map((value, k) => ({
    kind: k % 12, freq_hz: value, gain_db: doubles[(k + 1) % doubles.length], bw_hz: doubles[(k + 2) % doubles.length],
    q: doubles[(k + 3) % doubles.length], on: k % 3 !== 0 })).slice(0, 16) };
  const read = decodeAddress(`#${encodeAddress(settings)}`, context);
  assert.equal(read.error, undefined);
  // deepStrictEqual compares numbers with Object.is: -0 is not 0, NaN is NaN.
  assert.deepEqual(read.settings, settings);
  // Percent-escaped by a mail program, the same design.
  assert.deepEqual(decodeAddress(`#${encodeURIComponent(encodeAddress(settings))}`, context).settings, settings);

  const band = '0,1000,-3,700,0.707';
  const MALFORMED = [
    ['', 'does not begin with peq1/'],
    ['peq2/48000/0/0', 'version peq2, and this page reads peq1'],
    ['peq1/48000/0', 'ends before the sample rate'],
    ['peq1/47000/0/0', 'the sample rate 47000 is not one of 44100, 48000, 88200, 96000 Hz'],
    ['peq1/48000/2/0', 'the level rule 2 is not one of 0, 1'],
    ['peq1/48000/0.5/0', 'the level rule "0.5" is not a whole number'],
    ['peq1/48000/0/0x10', 'the requested gain "0x10" is not a number'],
    [`peq1/48000/0/0/${band}/0,,-3,700,0.707`, 'band 2: the frequency "" is not a number'],
    [`peq1/48000/0/0/0,1000,-3,700`, 'band 1 has 4 fields, not 5'],
    [`peq1/48000/0/0/12,1000,-3,700,0.7`, 'band 1: kind 12 is not one the library designs'],
    [`peq1/48000/0/0/${Array(17).fill(band).join('/')}`, 'it has 17 bands, at most 16'],
    ['peq1/48000/0/%E0%A4%A', 'a % that is not followed by two hex digits'],
  ];
  for (const [address, reason] of MALFORMED) {
    const result = decodeAddress(`#${address}`, context);
    assert.equal(result.settings, undefined, address);
    assert.ok(result.error.includes(reason), `${address}: ${result.error}`);
  }
});

// ---- files: import and download through the library's reader and writer ----

// A filter list with a skipped line, a band that is off and Q widths that
// give whole bandwidths (1000 / 2, 3000 / 4), so that the design it stands
// for is written here by hand.
const FILTER_LIST = `Preamp: -1.5 dB
Filter 1: ON HPQ Fc 30 Hz Q 0.707
Filter 2: ON PK Fc 1000 Hz Gain -3 dB Q 2
Filter 3: ON PK Fc 3000 Hz Gain 4.5 dB Q 4
Filter 4: OFF PK Fc 5000 Hz Gain 2 dB Q 1
Filter 5: ON LPQ Fc 16000 Hz Q 0.9
not a filter line
`;
// At the page's rate, with the command line's level rule for a file that
// gives none (keep).
const FILTER_LIST_DESIGN = { sample_rate: 44100, level_rule: 1, gain_db: -1.5, bands: [
  pass(HIGHPASS, 30, 0.707), peak(1000, -3, 500), peak(3000, 4.5, 750), pass(LOWPASS, 16000, 0.9)] };
// A filter list the reader refuses at its third line.
const MALFORMED_LIST = 'Preamp: -2 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2\nFilter 2: ON XX Fc 100 Hz\n';

const files = mkdtempSync(join(tmpdir(), 'peq_page_files_'));
after(() => rmSync(files, { recursive: true, force: true }));

// The command line's own refusal of a file (peq design, exit status 2),
// without its "peq: <file>: " lead.
function commandLineRefusal(path) {
  try {
    execFileSync(process.env.PEQ_PYTHON || '/usr/bin/python3', ['-m', 'peq', 'design', path],
      { cwd: process.env.PEQ_PYTHON_DIR, stdio: ['ignore', 'ignore', 'pipe'], encoding: 'utf8' });
  } catch (error) {
    assert.equal(error.status, 2, error.stderr);
    const lead = `peq: ${path}: `;
    assert.ok(error.stderr.startsWith(lead), error.stderr);
    return error.stderr.slice(lead.length).trimEnd();
  }
  assert.fail(`peq design accepted ${path}`);
}

// Waits for the page's message to show something else than `before` (an
// import reads its file asynchronously).
async function messageChanged(before) {
  await page.waitForFunction((prev) => {
    const e = document.getElementById('message');
    return !e.hidden && e.textContent !== prev;
  }, {}, before);
  await idle();
}

async function importByPicker(path) {
  const before = await shownMessage(page);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import')]);
  await chooser.accept([path]);
  await messageChanged(before);
}

// A file dropped on the page, as a file manager drops it: a drop event
// whose DataTransfer holds the file.
async function importByDrop(name, text) {
  const before = await shownMessage(page);
  await page.evaluate((fileName, content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], fileName, { type: 'text/plain' }));
    const target = document.getElementById('plot');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, text);
  await messageChanged(before);
}

test('a filter list imported gives the native words; a malformed one shows the command line\'s refusal and keeps the design; the download reads back to the same words', async () => {
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  await page.select('#rate', '44100');
  await idle();
  const good = join(files, 'room.txt');
  writeFileSync(good, FILTER_LIST);
  await importByPicker(good);
  const native = await nativeResult(FILTER_LIST_DESIGN);
  assert.equal(native.code, 0);
  assert.deepEqual(await shownWords(), nativeWords(native));
  const imported = await tableSettings();
  assert.deepEqual(imported.bands.map(({ kind, freq_hz }) => [kind, freq_hz]),
    FILTER_LIST_DESIGN.bands.map(({ kind, freq_hz }) => [kind, freq_hz]));
  assert.equal(imported.level_rule, 1);
  const notes = await shownMessage(page);
  assert.ok(notes.startsWith('Imported room.txt') && notes.includes('skipped') && notes.includes('7'), notes);

  // Refused, dropped on the page: the command line's words, naming line 3;
  // the imported design stays.
  const bad = join(files, 'bad.txt');
  writeFileSync(bad, MALFORMED_LIST);
  const refusal = commandLineRefusal(bad);
  assert.ok(refusal.startsWith('line 3: '), refusal);
  await importByDrop('bad.txt', MALFORMED_LIST);
  const message = await shownMessage(page);
  assert.ok(message.includes(`bad.txt: ${refusal}`), `${message}\n${refusal}`);
  assert.deepEqual(await shownWords(), nativeWords(native));
  assert.deepEqual(await tableSettings(), imported);

  // One undo step takes the import back.
  await page.click('#undo');
  await idle();
  assert.notDeepEqual(await shownWords(), nativeWords(native));

  // The download, read back through the picker: the same design and words.
  await importByPicker(good);
  const downloads = join(files, 'downloads');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#download-filter-list');
  let written = [];
  for (let i = 0; i < 100 && written.length === 0; ++i) {
    await new Promise((done) => setTimeout(done, 50));
    try { written = readdirSync(downloads).filter((name) => !name.endsWith('.crdownload')); } catch { /* not yet */ }
  }
  assert.deepEqual(written, ['peq_filter_list.txt']);
  const text = readFileSync(join(downloads, written[0]), 'utf8');
  assert.match(text, /^Preamp: -1\.5 dB$/m);
  await importByPicker(join(downloads, written[0]));
  assert.deepEqual(await shownWords(), nativeWords(native));
  assert.deepEqual(await tableSettings(), imported);

  // A kind the format has no code for: the writer's refusal, no file.
  await importByDrop('shelf.json', JSON.stringify({ rate: 48000, bands: [{ type: 'lowshelf1', freq_hz: 200, gain_db: 3 }] }));
  await page.click('#download-filter-list');
  await idle();
  const noList = await shownMessage(page);
  assert.ok(noList.includes('no code for a first-order low shelf'), noList);
  assert.deepEqual(page.errors, []);
});

// ---- the design's downloads: the library's JSON, C header, biquads and CSV ----

// The native library's texts for `settings` (native_design_texts): for each
// output, { code, bytes } (the text, or the refusal).
function nativeDesignTexts(settings) {
  const out = execFileSync(designTextsProgram, { input: `${settingsLine(settings)}\n` });
  const texts = [];
  let at = 0;
  while (at < out.length) {
    const end = out.indexOf(0x0a, at);
    const [output, code, length] = out.subarray(at, end).toString().split(' ').map(Number);
    texts[output] = { code, bytes: out.subarray(end + 1, end + 1 + length) };
    at = end + 1 + length;
  }
  return texts;
}

// A design text of the module against the native one: the same bytes but
// for numbers that come from the C libraries' math functions (the JSON's and
// the CSV's levels, designed coefficients and figures), which may differ as
// wasm_native allows, in dB for a level (a JSON key or a CSV column ending
// in "db", not compared where both lie below FLOOR_DB), relative otherwise. Every other byte, and every number that is a
// word, a quantised coefficient or a setting, must agree: those differ by far
// more than the tolerance when they differ at all. Returns the reasons they
// differ (none when they agree); the doubles seen go into `diff`.
const NUMBER = /(-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/;
function textDifferences(native, wasm, csv, diff) {
  const a = native.toString().split(NUMBER);
  const b = wasm.toString().split(NUMBER);
  if (a.length !== b.length) return [`${a.length >> 1} numbers natively, ${b.length >> 1} in the module`];
  const columns = csv ? a[0].split('\n')[0].split(',') : [];
  let key = '';
  let column = 0;
  const found = [];
  for (let i = 0; i < a.length; ++i) {
    if (i % 2 === 0) {
      if (a[i] !== b[i]) found.push(`text ${JSON.stringify(a[i])} natively, ${JSON.stringify(b[i])} in the module`);
      if (csv) {
        const line = a[i].lastIndexOf('\n');
        column = line >= 0 ? a[i].slice(line).split(',').length - 1 : column + a[i].split(',').length - 1;
        key = columns[column] ?? '';
      } else {
        const keys = [...a[i].matchAll(/"(\w+)"\s*:/g)];
        if (keys.length) key = keys[keys.length - 1][1];
      }
    } else if (a[i] !== b[i]) {
      const [x, y] = [Number(a[i]), Number(b[i])];
      const isDb = /db$/i.test(key);
      // Below the floor (a notch's zero) a level is rounding noise.
      const floor = isDb && x < FLOOR_DB && y < FLOOR_DB;
      if (!floor) diff.note(key, x, y, isDb);
      if (!floor && !withinTolerance(x, y, isDb)) found.push(`${key}: native ${a[i]}, module ${b[i]}`);
    } else {
      diff.noteEqual();
    }
    if (found.length >= 5) break;
  }
  return found;
}

// The one file a click on `selector` saves into `directory`.
async function downloadOf(on, selector, directory) {
  rmSync(directory, { recursive: true, force: true });
  const cdp = await on.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: directory });
  await on.click(selector);
  let written = [];
  for (let i = 0; i < 100 && written.length === 0; ++i) {
    await new Promise((done) => setTimeout(done, 50));
    try { written = readdirSync(directory).filter((name) => !name.endsWith('.crdownload')); } catch { /* not yet */ }
  }
  await cdp.detach();
  assert.equal(written.length, 1, `${selector}: ${written.join(', ')}`);
  return { name: written[0], bytes: readFileSync(join(directory, written[0])) };
}

test('each design download equals the native library\'s text for the design on screen, byte for byte', async (t) => {
  // Several kinds, first-order shelves too (which a filter list cannot
  // hold), a band switched off and a cut that the level rule keeps.
  const bands = [
    [HIGHPASS, 28, 0, 20, 0.707], [LOW_SHELF, 110, 5, 80, 0.7071], [PEAKING, 240, -4, 110, 0.9],
    [NOTCH, 50, 0, 30, 8], [PEAKING, 1800, 2.5, 1000, 0.707], [HIGH_SHELF1, 6000, -3, 3000, 0.707],
    [LOW_SHELF1, 300, 1.5, 100, 0.707], [ALLPASS, 900, 0, 600, 0.6], [LOWPASS1, 19000, 0, 10000, 0.707],
  ].map(([kind, freq_hz, gain_db, bw_hz, q]) => ({ on: kind !== ALLPASS, kind, freq_hz, gain_db, bw_hz, q }));
  const text = bands.map((b) => `${b.on ? '' : '~'}${[b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q].join(',')}`).join('/');
  const other = await openPage(`${server.url}#peq1/96000/1/-1.5/${text}`);
  const design = { sample_rate: 96000, level_rule: 1, gain_db: -1.5, bands: bands.filter((b) => b.on) };
  const native = nativeDesignTexts(design);
  assert.deepEqual(await shownWords(other), nativeWords(await nativeResult(design)));
  const downloads = join(files, 'design_downloads');
  const FILES = [['#download-json', 'peq_design.json'], ['#download-c-header', 'peq_coef.h'],
    ['#download-biquads', 'peq_biquads.txt'], ['#download-csv', 'peq_curve.csv']];
  for (const [output, [button, name]] of FILES.entries()) {
    assert.equal(native[output].code, 0, native[output].bytes.toString());
    const file = await downloadOf(other, button, downloads);
    assert.equal(file.name, name);
    if (file.bytes.equals(native[output].bytes)) {
      t.diagnostic(`${name}: ${file.bytes.length} bytes, identical to the native library's`);
      continue;
    }
    // Only the texts that hold doubles of the math functions may differ.
    assert.ok(output === 0 || output === 3, `${name} differs from the native library's`);
    const diff = new Differences();
    assert.deepEqual(textDifferences(native[output].bytes, file.bytes, output === 3, diff), [], name);
    t.diagnostic(`${name}: ${file.bytes.length} bytes (native ${native[output].bytes.length}), the same but for ` +
      `${diff.doublesDiffering} of ${diff.doublesCompared} numbers within the module's tolerance; ` +
      `${diff.summary().slice(1, 4).join('; ')}`);
  }
  // What the files hold: the C header's array is the word block on screen.
  const header = native[1].bytes.toString();
  const array = header.slice(header.indexOf('= {') + 3, header.indexOf('};')).replace(/\/\*.*?\*\//g, '');
  assert.deepEqual(array.split(',').map(Number), await shownWords(other));

  // A refused edit keeps the last good design on screen, and the downloads
  // are still of it.
  await typeInto('#bands tr:nth-child(1) [data-field="q"]', 0, other);
  await other.evaluate(() => window.peqPage.idle());
  assert.match(await shownMessage(other) ?? '', /^Design refused \(row 1 of the table\): bands\[0\] \(high-pass 28 Hz\): Q 0 must be above 0\./);
  const kept = await downloadOf(other, '#download-biquads', downloads);
  assert.ok(kept.bytes.equals(native[2].bytes));
  assert.deepEqual(other.errors, []);
  await other.close();
});

// The comparison of a download with the native text can fail: differences
// planted in a copy of the native JSON and CSV are reported, a level a few
// 1e-9 dB off is not.
test('the design texts\' comparison reports planted differences', () => {
  const settings = { sample_rate: 48000, level_rule: 0, gain_db: 0, bands: [peak(1000, 3, 500), pass(HIGHPASS, 40, 0.7)] };
  const [json, , , csv] = nativeDesignTexts(settings).map(({ bytes }) => bytes.toString());
  // The digit after `before` (a regular expression's source) changed.
  const planted = (text, before, isCsv = false) => {
    const at = new RegExp(`(${before})(\\d)`);
    assert.ok(at.test(text), before);
    const changed = text.replace(at, (_, lead, digit) => `${lead}${(Number(digit) + 1) % 10}`);
    return textDifferences(text, changed, isCsv, new Differences()).length;
  };
  assert.equal(planted(json, '"words": \\[\\s*'), 1);
  assert.equal(planted(json, '"level_db": \\[[^,]*,[^,]*,\\s*-?\\d+\\.\\d{6}'), 0);
  assert.equal(planted(json, '"level_db": \\[[^,]*,[^,]*,\\s*-?\\d+\\.'), 1);
  assert.equal(planted(json, '"b1": -?\\d\\.\\d{4}'), 1);
  assert.equal(planted(json, '"rescale_mode": '), 1);
  assert.equal(planted(csv, '\\n1000\\.0,-?\\d+\\.\\d{6}', true), 0);
  assert.equal(planted(csv, '\\n1000\\.0,-?\\d+\\.', true), 1);
  assert.equal(planted(csv, '\\n100', true), 1);
  assert.equal(textDifferences(json, json.replace('"normalise"', '"keep"'), false, new Differences()).length, 1);
});

// No design the page shows is one peq_write_design refuses (it refuses what
// peq_design refuses, and the page writes only its last good design); its
// refusal reaches the page's message as the filter list's does. Here the
// wrapper gives the library's refusal itself for an output that is none and
// for settings the library refuses.
test('the wrapper gives peq_write_design\'s refusal as the message', async () => {
  const peq = await loadFrom(webDir);
  const design = { sample_rate: 48000, level_rule: 0, gain_db: 0, bands: [peak(1000, 3, 500)] };
  assert.ok(peq.writeDesign(0, design).text.startsWith('{'));
  assert.match(peq.writeDesign(7, design).message, /output/i);
  const refused = peq.writeDesign(1, { ...design, bands: [peak(30000, 3, 500)] });
  assert.ok(refused.message && !refused.text, JSON.stringify(refused));
  assert.equal(nativeDesignTexts({ ...design, bands: [peak(30000, 3, 500)] })[1].bytes.toString(), refused.message);
});

// ---- the design's notes under the figures ----

// The native library's notes on `settings` (peq_design_notes through
// native_design_texts), one line each.
function nativeNotes(settings) {
  const { code, bytes } = nativeDesignTexts(settings)[4];
  assert.equal(code, 0);
  return bytes.length ? bytes.toString().split('\n') : [];
}

const shownNotes = (on) => on.evaluate(() => window.peqPage.shownNotes());

// A requested gain above the ceiling, a narrow notch at 40 Hz and a 5 Hz
// high-pass, whose quantised chain parts from the ideal below 55 Hz; and a
// design the library has nothing to say about.
const NOTED = { sample_rate: 48000, level_rule: 1, gain_db: 24, bands: [
  { kind: PEAKING, freq_hz: 12000, gain_db: 9, bw_hz: 3000, q: 0.707 }, { kind: NOTCH, freq_hz: 40, gain_db: 0, bw_hz: 20, q: 8 },
  { kind: HIGHPASS, freq_hz: 5, gain_db: 0, bw_hz: 3, q: 0.707 }] };
const QUIET = { sample_rate: 48000, level_rule: 0, gain_db: 0, bands: [
  { kind: PEAKING, freq_hz: 1000, gain_db: 3, bw_hz: 500, q: 0.707 }, { kind: LOWPASS, freq_hz: 12000, gain_db: 0, bw_hz: 500, q: 0.707 }] };
const addressOf = ({ sample_rate, level_rule, gain_db, bands }) =>
  `#peq1/${sample_rate}/${level_rule}/${gain_db}/${bands.map((b) => [b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q].join(',')).join('/')}`;

test('the notes under the figures are the native library\'s lines; a drag updates them at its end, a refused edit keeps them', async () => {
  const noted = nativeNotes(NOTED);
  assert.equal(noted.length, 3, 'the design has a chain peak, a quantisation and a gain note');
  assert.match(noted[0], /^chain peak \+18\.06\d\d dB is above 0 dB/);
  // The notch, its b0 and b2 on the top step, departs where the chain does.
  assert.match(noted[1], /^quantisation: .*; there stage 1, bands\[1\] \(notch 40 Hz\), departs most/);
  assert.match(noted[2], /^requested gain \+24\.0000 dB is above the ceiling/);
  const other = await openPage(`${server.url}${addressOf(NOTED)}`);
  assert.deepEqual(await shownNotes(other), { lines: noted, hidden: false, pending: false });

  // While the notch's handle is dragged, the notes of the design before the
  // drag stay, marked; at its end they are the library's for the new design.
  const start = await other.evaluate(() => window.peqPage.handlePosition(1));
  await other.mouse.move(start.x, start.y);
  await other.mouse.down();
  await other.mouse.move(start.x + 60, start.y, { steps: 6 });
  await other.evaluate(() => window.peqPage.idle());
  const during = await tableSettings(other);
  assert.ok(during.bands[1].freq_hz > 45, 'the notch moved up');
  assert.deepEqual(await shownNotes(other), { lines: noted, hidden: false, pending: true });
  await other.mouse.up();
  await other.evaluate(() => window.peqPage.idle());
  const moved = nativeNotes(await tableSettings(other));
  assert.notDeepEqual(moved, noted, 'the quantisation note follows the notch');
  assert.deepEqual(await shownNotes(other), { lines: moved, hidden: false, pending: false });

  // A refused edit (the high-pass's Q 0) keeps the last good design's notes.
  await typeInto('#bands tr:nth-child(3) [data-field="q"]', 0, other);
  await other.evaluate(() => window.peqPage.idle());
  assert.match(await shownMessage(other) ?? '', /^Design refused \(row 3 of the table\): bands\[2\] \(high-pass 5 Hz\): Q 0/);
  assert.deepEqual(await shownNotes(other), { lines: moved, hidden: false, pending: false });
  assert.deepEqual(other.errors, []);
  await other.close();

  assert.deepEqual(nativeNotes(QUIET), []);
  const quiet = await openPage(`${server.url}${addressOf(QUIET)}`);
  assert.deepEqual(await shownNotes(quiet), { lines: [], hidden: true, pending: false });
  await quiet.close();
});

// The wrapper's notes take the module's result when it is of the same
// settings, and design them otherwise; a refused design gives its code.
test('the wrapper gives peq_design_notes\' lines without designing again the settings just designed', async () => {
  const peq = await loadFrom(webDir);
  // The wrapper's one way to peq_design (the module's own export cannot be
  // wrapped: the module sets its exports again as it runs).
  const designOf = peq.designFormed.bind(peq);
  let designs = 0;
  peq.designFormed = () => { designs += 1; designOf(); };
  const [noted, quiet] = [NOTED, QUIET].map((settings) => nativeNotes(settings));
  // As the page designs.
  assert.ok(peq.designDocument(NOTED).result);
  assert.deepEqual(peq.designNotes(structuredClone(NOTED)), { notes: noted });
  assert.equal(designs, 1, 'the result in the module was of these settings');
  assert.deepEqual(peq.designNotes(QUIET), { notes: quiet });
  assert.deepEqual(peq.designNotes(NOTED), { notes: noted });
  assert.equal(designs, 3, 'other settings are designed first');
  // Settings the document's checks refuse: their message.
  const refused = peq.designNotes({ ...QUIET, bands: [{ kind: PEAKING, freq_hz: 30000, gain_db: 3, bw_hz: 500 }] });
  assert.deepEqual(refused, { message: 'bands[0] (peaking 30000 Hz): frequency 30000 Hz is at or above fs/2 ' +
    '(24000 Hz at 48000 Hz)' });
});

// The wrapper's figures are the library's (peq_design_figures), those the
// JSON download holds; a refused design gives the writers' reason.
test('the wrapper gives peq_design_figures as an object', async () => {
  const peq = await loadFrom(webDir);
  const { figures } = peq.designFigures(NOTED);
  const json = JSON.parse(peq.writeDesign(0, NOTED).text);
  assert.equal(figures.stage_count, 3);
  assert.equal(figures.stages.length, 3);
  assert.deepEqual(figures.stages.map((st) => st.peak_db), json.stages.map((st) => st.peak_after_db));
  assert.deepEqual(figures.stages.map((st) => st.headroom_db), json.stages.map((st) => st.headroom_db));
  assert.equal(figures.chain_peak_db, json.chain_peak_db);
  assert.equal(figures.intended_level_db, json.intended_level_db);
  // b0 and b2 (mask 1 | 4) of the notch on the top step, as the JSON lists them.
  assert.equal(figures.stages[1].at_limit, 5);
  assert.deepEqual(json.stages[1].at_limit, ['b0', 'b2']);
  assert.equal(figures.deviation_stage, 1);
  const above = { ...QUIET, bands: [{ kind: PEAKING, freq_hz: 30000, gain_db: 3, bw_hz: 500 }] };
  const refused = peq.designFigures(above);
  assert.equal(refused.figures, undefined);
  assert.match(refused.message, /at or above fs\/2/);
  assert.equal(refused.message, peq.writeDesign(0, above).message);
});

// ---- the rounding switch ----

async function nativeFaithfulResult(settings) {
  const results = [];
  for await (const { result } of nativeRecords(nativeResults, ['--faithful', '-'], `${settingsLine(settings)}\n`)) results.push(result);
  assert.equal(results.length, 1);
  return results[0];
}

test('the rounding switch gives the native library\'s faithful words and notes, and the address keeps it', async () => {
  // A 30 Hz cut at 96 kHz, 3 dB off with every coefficient rounded alone.
  const design = { sample_rate: 96000, level_rule: 0, gain_db: 0,
    bands: [{ ...peak(30, -10, 3), q: 0.7071 }, { ...peak(1000, 3, 500), q: 0.7071 }] };
  const other = await openPage(`${server.url}${addressOf(design)}`);
  const nearest = await nativeResult(design);
  const faithful = await nativeFaithfulResult(design);
  assert.deepEqual(await shownWords(other), nativeWords(nearest));
  assert.notDeepEqual(nativeWords(faithful), nativeWords(nearest));
  assert.match((await shownNotes(other)).lines[0], /^quantisation: /);

  await other.select('#rounding', 'faithful');
  await other.evaluate(() => window.peqPage.idle());
  assert.deepEqual(await shownWords(other), nativeWords(faithful));
  assert.match((await shownNotes(other)).lines[0] ?? '', /^quantisation \(faithful rounding\): /);
  await other.waitForFunction(() => window.peqPage.addressWritten());
  const url = other.url();
  assert.match(new URL(url).hash, /^#peq1\/96000\/0\/0\/faithful\/0,30,/);

  const again = await openPage(url);
  assert.equal(await again.$eval('#rounding', (e) => e.value), 'faithful');
  assert.deepEqual(await shownWords(again), nativeWords(faithful));
  await again.select('#rounding', 'nearest');
  await again.evaluate(() => window.peqPage.idle());
  assert.deepEqual(await shownWords(again), nativeWords(nearest));
  await again.waitForFunction(() => window.peqPage.addressWritten());
  assert.match(new URL(again.url()).hash, /^#peq1\/96000\/0\/0\/0,30,/);
  assert.deepEqual(other.errors, []);
  assert.deepEqual(again.errors, []);
  await other.close();
  await again.close();
});

test('in the faithful rounding a drag shows the nearest rounding\'s words, and the faithful ones when it ends', async () => {
  const design = { sample_rate: 96000, level_rule: 0, gain_db: 0,
    bands: [{ ...peak(30, -10, 3), q: 0.7071 }, { ...peak(1000, 3, 500), q: 0.7071 }] };
  const on = await openPage(`${server.url}${addressOf(design).replace(/^#peq1\/96000\/0\/0\//, '#peq1/96000/0/0/faithful/')}`);
  assert.equal(await on.$eval('#rounding', (e) => e.value), 'faithful');
  const start = await on.evaluate(() => window.peqPage.handlePosition(0));
  await on.mouse.move(start.x, start.y);
  await on.mouse.down();
  await on.mouse.move(start.x + 20, start.y - 10, { steps: 4 });
  await on.evaluate(() => window.peqPage.idle());
  const dragged = await tableSettings(on);
  assert.notEqual(dragged.bands[0].freq_hz, 30, 'the handle moved');
  const nearest = await nativeResult(dragged);
  const faithful = await nativeFaithfulResult(dragged);
  assert.notDeepEqual(nativeWords(faithful), nativeWords(nearest));
  assert.deepEqual(await shownWords(on), nativeWords(nearest), 'the nearest rounding while dragging');
  await on.mouse.up();
  await on.evaluate(() => window.peqPage.idle());
  assert.deepEqual(await shownWords(on), nativeWords(faithful), 'the faithful rounding once the drag ends');
  // The notes are the faithful design's: none of the nearest rounding's
  // quantisation line.
  const notes = await shownNotes(on);
  assert.equal(notes.pending, false);
  assert.ok(!notes.lines.some((line) => line.startsWith('quantisation: ')), notes.lines.join('\n'));
  await on.waitForFunction(() => window.peqPage.addressWritten());
  assert.match(new URL(on.url()).hash, /^#peq1\/96000\/0\/0\/faithful\//);
  assert.deepEqual(on.errors, []);
  await on.close();
});
