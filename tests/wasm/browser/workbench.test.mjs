// The workbench in a real browser (Debian's chromium, headless, driven by
// puppeteer-core), used as an engineer uses it: a bundled measurement and
// target chosen with the file pickers, the three curves seen on the
// workbench's canvas, the error figures read from the page, a band dragged
// with the mouse and the figures changing, Fit pressed and its bands in the
// table with the words of the native library's peq_fit (native_fit) and its
// error figures, Ctrl+Z taking the whole fit back, a fit cancelled; the
// drag step's time with a measurement shown (16 bands at 96 kHz) and the
// fit's time in the page against native are printed, and the workbench's
// picture kept (docs/web.png).
//
//   node workbench.test.mjs <web directory of the wasm build> <native_fit>
//        <chromium> <directory with node_modules/puppeteer-core> <examples/measurements> <picture.png>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from './static_server.mjs';

const [webDir, nativeFit, chromium, driverDir, measurements, picturePath] = process.argv.slice(2);
const puppeteer = createRequire(resolve(driverDir, 'package.json'))('puppeteer-core');

const MEASUREMENT = 'akg-k701.csv';
const TARGET = 'target-over-ear.csv';

let server;
let browser;
let page;

before(async () => {
  server = await serve(webDir);
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport({ width: 1280, height: 1000 });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const idle = () => page.evaluate(() => window.peqPage.idle());
const shownError = () => page.$eval('#workbench-error', (e) => e.textContent);
const shownMessage = () => page.$eval('#workbench-message', (e) => (e.hidden ? '' : e.textContent));
const workbench = () => page.evaluate(() => window.peqPage.workbench());

async function shownWords() {
  const text = await page.$eval('#words', (e) => e.textContent);
  return text.split(/\s+/).filter(Boolean).map((h) => {
    const w = parseInt(h, 16);
    return w >= 0x8000 ? w - 0x10000 : w;
  });
}

async function choose(which, name) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(`#import-${which}`)]);
  await chooser.accept([join(measurements, name)]);
  await page.waitForFunction((w, n) => document.getElementById(`${w}-name`).textContent.startsWith(n), {}, which, name);
  await idle();
}

// The native library's fit of the bundled files at the page's options.
function native(rate, bands, kinds = 1) {
  return JSON.parse(execFileSync(nativeFit, [join(measurements, MEASUREMENT), join(measurements, TARGET),
    String(rate), String(bands), String(kinds)], { encoding: 'utf8' }));
}

// Pixels of the workbench's canvas near each curve's colour.
const curvePixels = () => page.$eval('#workbench-plot', (canvas) => {
  const colours = { measurement: [0x8a, 0x5a, 0x00], target: [0x2a, 0x8a, 0x3a], corrected: [0x1f, 0x5f, 0xbf] };
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const counts = Object.fromEntries(Object.keys(colours).map((k) => [k, 0]));
  for (let i = 0; i < data.length; i += 4) {
    for (const [name, [r, g, b]] of Object.entries(colours)) {
      if (data[i + 3] > 200 && Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) < 40) counts[name] += 1;
    }
  }
  return counts;
});

async function waitForFit() {
  await page.waitForFunction(() => !window.peqPage.workbench().running, { timeout: 60000 });
  await idle();
}

// A file dropped on a box of the workbench, as a file manager drops it.
async function dropOn(id, name, text) {
  await page.evaluate((boxId, fileName, content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], fileName, { type: 'text/plain' }));
    const box = document.getElementById(boxId);
    box.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    box.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, id, name, text);
  await page.waitForFunction(() => !document.getElementById('workbench-message').hidden);
  await idle();
}

test('a measurement dropped on its box is read by the library: a short one refused in its words, not taken for a design', async () => {
  assert.equal(await shownError(), 'No measurement.');
  const design = await shownWords();
  await dropOn('measurement-drop', 'short.txt', '100 1\n200 2\n');
  assert.equal(await shownMessage(), 'Measurement refused: short.txt: 2 points; a response needs at least 10');
  assert.equal(await page.$eval('#message', (e) => e.hidden), true, 'the page\'s own import did not see it');
  assert.deepEqual(await shownWords(), design);
  assert.equal(await page.$eval('#measurement-name', (e) => e.textContent), 'none');
  const rows = Array.from({ length: 12 }, (_, i) => `${100 * (i + 1)} ${i % 3}`).join('\n');
  await dropOn('measurement-drop', 'twelve.txt', rows);
  assert.equal(await shownMessage(), 'Read twelve.txt: 12 points.');
  assert.ok((await workbench()).error, 'the error of the design on screen against it');
});

test('a measurement and target chosen show three curves and the error, which a drag changes', async (t) => {
  await choose('measurement', MEASUREMENT);
  await choose('target', TARGET);
  const counts = await curvePixels();
  for (const [name, n] of Object.entries(counts)) assert.ok(n > 200, `the ${name} curve is drawn (${n} pixels)`);
  const first = await workbench();
  assert.equal(first.refusal, null);
  const e = first.error;
  // The figures shown are the library's, over the default range.
  assert.equal(await shownError(), `Error over ${+e.grid_min_hz.toPrecision(6)} .. ${+e.grid_max_hz.toPrecision(6)} Hz ` +
    `(${e.point_count} points): RMS ${e.rms_db.toFixed(3)} dB, largest ${e.max_db.toFixed(3)} dB; before the equaliser ` +
    `RMS ${e.before_rms_db.toFixed(3)} dB, largest ${e.before_max_db.toFixed(3)} dB; level aligned by ` +
    `${e.offset_db >= 0 ? '+' : ''}${e.offset_db.toFixed(2)} dB.`);
  // The corrected curve is the measurement plus the chain, aligned: on the
  // grid, target + error = measurement + chain - offset, and its RMS is the
  // figure (the error's mean is 0 by the alignment).
  const p = first.points;
  let sum = 0;
  for (let i = 0; i < p.freq_hz.length; ++i) {
    const corrected = p.measurement_db[i] + p.eq_db[i] - e.offset_db;
    assert.ok(Math.abs(p.target_db[i] + p.error_db[i] - corrected) < 1e-9);
    sum += p.error_db[i] * p.error_db[i];
  }
  assert.ok(Math.abs(Math.sqrt(sum / p.freq_hz.length) - e.rms_db) < 1e-12);

  // The 1 kHz peaking band dragged up: every step redesigns and the error follows.
  const before = await shownError();
  const start = await page.evaluate(() => window.peqPage.handlePosition(2));
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 30, start.y - 60, { steps: 6 });
  await idle();
  const during = await shownError();
  await page.mouse.move(start.x + 60, start.y - 100, { steps: 6 });
  await page.mouse.up();
  await idle();
  const after = await shownError();
  assert.notEqual(during, before);
  assert.notEqual(after, during);
  assert.notEqual((await workbench()).error.rms_db, e.rms_db);
  // The error's range set by the engineer: 100 .. 10000 Hz.
  await page.click('[data-option="min_hz"]', { clickCount: 3 });
  await page.keyboard.type('100');
  await page.keyboard.press('Tab');
  await page.click('[data-option="max_hz"]', { clickCount: 3 });
  await page.keyboard.type('10000');
  await page.keyboard.press('Tab');
  await idle();
  const ranged = (await workbench()).error;
  assert.equal(ranged.grid_min_hz, 100);
  assert.equal(ranged.grid_max_hz, 10000);
  t.diagnostic(`error ${e.rms_db.toFixed(3)} dB RMS, after the drag ${after}`);
  assert.deepEqual(page.errors, []);
});

test('Fit puts the native fit\'s bands in the table, one undo takes them back, and a fit can be cancelled', async (t) => {
  // Back to the default range; 10 peaking bands at 48 kHz (the page's rate).
  for (const [name, value] of [['min_hz', '20'], ['max_hz', '16000'], ['band_count', '10']]) {
    await page.click(`[data-option="${name}"]`, { clickCount: 3 });
    await page.keyboard.type(value);
    await page.keyboard.press('Tab');
  }
  await idle();
  const wordsBefore = await shownWords();
  const rowsBefore = await page.$$eval('#bands tr', (rows) => rows.length);
  const expected = native(48000, 10);
  await page.click('#fit');
  await page.waitForFunction(() => window.peqPage.workbench().running, { timeout: 5000 }).catch(() => {});
  await waitForFit();
  assert.match(await shownMessage(), /^Fit: 10 bands, error /);
  assert.deepEqual(await shownWords(), expected.words, 'the words are the native fit\'s');
  assert.equal(await page.$$eval('#bands tr', (rows) => rows.length), 10);
  const fitted = (await workbench()).error;
  assert.ok(Math.abs(fitted.rms_db - expected.rms_db) < 1e-9, `${fitted.rms_db} against ${expected.rms_db}`);
  assert.ok(Math.abs(fitted.max_db - expected.max_db) < 1e-9);

  // One Ctrl+Z (outside the inputs) takes the whole fit back.
  await page.click('h1');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await idle();
  assert.deepEqual(await shownWords(), wordsBefore);
  assert.equal(await page.$$eval('#bands tr', (rows) => rows.length), rowsBefore);

  // A fit cancelled while it runs leaves the table as it was.
  await page.click('#fit');
  await page.waitForFunction(() => window.peqPage.workbench().running);
  await page.click('#fit-cancel');
  await idle();
  assert.equal((await workbench()).running, false);
  assert.equal(await shownMessage(), 'Fit cancelled; the table is as it was.');
  assert.deepEqual(await shownWords(), wordsBefore);
  // ... and the next fit runs in a new worker, with the same words.
  await page.click('#fit');
  await waitForFit();
  assert.deepEqual(await shownWords(), expected.words);
  assert.deepEqual(page.errors, []);
  t.diagnostic(`fit of ${MEASUREMENT}, 10 bands at 48 kHz: ${await shownMessage()}`);
});

test('timings: the drag step with a measurement shown, the fit in the page against native; the picture', async (t) => {
  // The 16-band design at 96 kHz (as page.test.mjs types it), from its address.
  const bands = [[2, 20, 0, 28.28, 0.707], [0, 31.5, 4, 20, 0.707], [0, 63, -6, 30, 0.707], [0, 125, 3, 90, 0.707],
    [0, 250, -2.5, 125, 0.707], [0, 400, 6, 100, 0.707], [0, 630, -9, 420, 0.707], [0, 1000, 1.5, 1400, 0.707],
    [0, 1600, -4.5, 400, 0.707], [0, 2500, 9, 1250, 0.707], [0, 4000, -3, 6000, 0.707], [0, 6300, 2, 900, 0.707],
    [0, 8000, -7.5, 4000, 0.707], [0, 10000, 5, 2500, 0.707], [0, 12500, -1, 8000, 0.707], [1, 16000, 0, 22627, 0.707]];
  // A new document in the same tab (not a change of the hash alone).
  await page.goto('about:blank');
  await page.goto(`${server.url}#peq1/96000/1/0/${bands.map((b) => b.join(',')).join('/')}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  // The measurement and target come back from the tab's session storage.
  await page.waitForFunction(() => window.peqPage.workbench().error !== null);
  assert.match(await page.$eval('#measurement-name', (e) => e.textContent), /^akg-k701\.csv/);
  const step = await page.evaluate(() => window.peqPage.measureDrag(50));
  const plain = await page.evaluate(() => window.peqPage.measure(50));
  t.diagnostic(`16 bands at 96 kHz with a measurement shown: drag step ${step.stepMs.toFixed(2)} ms (of it the error ` +
    `${step.errorMs.toFixed(3)} ms); the page without the workbench's part: design ${plain.designMs.toFixed(2)} ms, curves ` +
    `${plain.curvesMs.toFixed(2)} ms, redraw ${plain.redrawMs.toFixed(2)} ms`);

  for (const [name, value] of [['band_count', '16']]) {
    await page.click(`[data-option="${name}"]`, { clickCount: 3 });
    await page.keyboard.type(value);
    await page.keyboard.press('Tab');
  }
  const expected = native(96000, 16);
  const start = Date.now();
  await page.click('#fit');
  await waitForFit();
  const pageMs = Date.now() - start;
  const fitMs = (await workbench()).timing.fitMs;
  t.diagnostic(`fit of ${MEASUREMENT}, 16 bands at 96 kHz: in the page's worker ${fitMs.toFixed(0)} ms (click to ` +
    `table ${pageMs} ms), native ${expected.ms.toFixed(0)} ms (${(fitMs / expected.ms).toFixed(2)}x)`);
  assert.match(await shownMessage(), /^Fit: 16 bands/);

  // The picture: the workbench with the fit and its message.
  if (picturePath) await page.screenshot({ path: picturePath, fullPage: true });
  assert.deepEqual(page.errors, []);
});
