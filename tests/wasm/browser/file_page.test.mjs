// The page opened from file:// in a real browser (Debian's chromium,
// headless): the build's file/ folder copied to a directory of its own (as a
// user unpacks a zip) and its index.html opened by its file: URL, no server.
// The page must start, show the native library's words for its design, and
// design again when a band's gain is typed into the table, with no request
// other than for the folder's own files and no page error. The same folder
// served by a static server works as well.
//
// A fit from file:// runs in a worker too (one made from the bundled
// script: no worker loads by path there) and gives the native fit's words.
//
//   node file_page.test.mjs <file directory of the wasm build> <native_results>
//        <chromium> <directory with node_modules/puppeteer-core> <native_fit> <examples/measurements>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { nativeRecords, settingsLine } from '../native_records.mjs';
import { serve } from './static_server.mjs';

const [fileDir, nativeResults, chromium, driverDir, nativeFit, measurements] = process.argv.slice(2);
const puppeteer = createRequire(resolve(driverDir, 'package.json'))('puppeteer-core');

let folder;
let browser;
let page;
const requests = [];

async function nativeWords(settings) {
  const words = [];
  for await (const { result } of nativeRecords(nativeResults, ['-'], `${settingsLine(settings)}\n`)) {
    assert.equal(result.code, 0);
    words.push(Array.from(result.words.subarray(0, result.word_count)));
  }
  assert.equal(words.length, 1);
  return words[0];
}

async function shownWords() {
  const text = await page.$eval('#words', (e) => e.textContent);
  return text.split(/\s+/).filter(Boolean).map((h) => {
    assert.match(h, /^[0-9A-F]{4}$/);
    const w = parseInt(h, 16);
    return w >= 0x8000 ? w - 0x10000 : w;
  });
}

// The design the table shows (its bands that are on).
const tableSettings = () => page.evaluate(() => {
  const value = (id) => document.getElementById(id).value;
  const bands = [...document.querySelectorAll('#bands tr')].map((row) => {
    const field = (name) => row.querySelector(`[data-field="${name}"]`);
    return { on: field('on').checked, kind: Number(field('kind').value), freq_hz: Number(field('freq_hz').value),
      gain_db: Number(field('gain_db').value), bw_hz: Number(field('bw_hz').value), q: Number(field('q').value) };
  });
  return { sample_rate: Number(value('rate')), level_rule: Number(value('level-rule')),
    gain_db: Number(value('gain')), bands: bands.filter((b) => b.on) };
});

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'peq-file-page-'));
  cpSync(fileDir, folder, { recursive: true });
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('request', (request) => requests.push(request.url()));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(pathToFileURL(join(folder, 'index.html')).href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
});

after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('the page from file:// designs, and designs again after an edit, with the native words', async () => {
  const first = await tableSettings();
  assert.ok(first.bands.length > 0, 'the page starts with a design');
  assert.deepEqual(await shownWords(), await nativeWords(first));

  // The first band that has a gain: a new gain typed in and Tab.
  const k = first.bands.findIndex((b) => b.kind === 0);
  assert.ok(k >= 0, 'the starting design has a peaking band');
  const field = `#bands tr:nth-child(${k + 1}) [data-field="gain_db"]`;
  await page.click(field, { clickCount: 3 });
  await page.keyboard.type('-7.25');
  await page.keyboard.press('Tab');
  await page.evaluate(() => window.peqPage.idle());
  const edited = await tableSettings();
  assert.equal(edited.bands[k].gain_db, -7.25);
  const words = await shownWords();
  assert.notDeepEqual(words, await nativeWords(first));
  assert.deepEqual(words, await nativeWords(edited));

  const base = pathToFileURL(folder).href;
  assert.deepEqual(requests.filter((url) => !url.startsWith(base) && !url.startsWith('data:')), []);
  assert.deepEqual(page.errors, []);
});

test('a fit from file:// runs in a worker and gives the native fit\'s words', async () => {
  const pick = async (which, name) => {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(`#import-${which}`)]);
    await chooser.accept([join(measurements, name)]);
    await page.waitForFunction((w, n) => document.getElementById(`${w}-name`).textContent.startsWith(n), {}, which, name);
  };
  // A case whose fit the module ends as the native library does (fit.test.mjs).
  await pick('measurement', 'akg-k701.csv');
  await pick('target', 'target-over-ear.csv');
  await page.select('#rate', '48000');
  await page.click('[data-option="band_count"]', { clickCount: 3 });
  await page.keyboard.type('10');
  await page.keyboard.press('Tab');
  const native = JSON.parse(execFileSync(nativeFit, [join(measurements, 'akg-k701.csv'),
    join(measurements, 'target-over-ear.csv'), '48000', '10', '1'], { encoding: 'utf8' }));
  await page.click('#fit');
  // Progress from the worker while it runs (the page's own thread is free
  // to draw it), then the fitted bands.
  await page.waitForFunction(() => /^fitting, \d+ %$/.test(document.getElementById('fit-status').textContent));
  await page.waitForFunction(() => !window.peqPage.workbench().running, { timeout: 60000 });
  assert.match(await page.$eval('#workbench-message', (e) => e.textContent), /^Fit: 10 bands/);
  assert.deepEqual(await shownWords(), native.words);
  const base = pathToFileURL(folder).href;
  assert.deepEqual(requests.filter((url) => !url.startsWith(base) && !url.startsWith('data:') && !url.startsWith('blob:')), []);
  assert.deepEqual(page.errors, []);
});

test('the same folder served by a static server designs with the native words', async () => {
  const server = await serve(folder);
  try {
    const served = await browser.newPage();
    const errors = [];
    served.on('pageerror', (error) => errors.push(error.message));
    await served.goto(server.url);
    await served.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
    const text = await served.$eval('#words', (e) => e.textContent);
    const onFile = await page.$eval('#words', (e) => e.textContent);
    assert.ok(text.trim().length > 0);
    // The file: page holds the edited design: compare with a fresh one.
    const fresh = await browser.newPage();
    await fresh.goto(pathToFileURL(join(folder, 'index.html')).href);
    await fresh.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
    assert.equal(text, await fresh.$eval('#words', (e) => e.textContent));
    assert.notEqual(text, onFile);
    assert.deepEqual(errors, []);
  } finally {
    await server.close();
  }
});
