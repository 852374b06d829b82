// The page's rough edges, each driven in a real browser (Debian's chromium,
// headless, puppeteer-core) with real mouse, wheel and keyboard events and
// read as a user reads the page: a field being typed in when an import or
// undo replaces the design, the wheel over the plot, a peaking band's width
// as Q or octaves, the message line, keyboard moves and undo, the word
// block's stage labels and headroom, the plot's axes and zoom, and the mark
// on words the module cannot vouch for.
//
//   node faults.test.mjs <web directory of the wasm build> <native_results>
//        <chromium> <directory with node_modules/puppeteer-core> <unused>
//        <native_design_texts>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';

import { nativeRecords, settingsLine } from '../native_records.mjs';
import { serve } from './static_server.mjs';

const [webDir, nativeResults, chromium, driverDir, , designTextsProgram] = process.argv.slice(2);
const puppeteer = createRequire(resolve(driverDir, 'package.json'))('puppeteer-core');

const PEAKING = 0;
const NOTCH = 5;

let server;
let browser;
let files;

before(async () => {
  server = await serve(webDir);
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  files = mkdtempSync(join(tmpdir(), 'peq-faults-'));
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (files) rmSync(files, { recursive: true, force: true });
});

// A fresh page (the default design, or the design of `hash`), one at a
// time so that its animation frames run.
async function openPage({ hash = '', width = 1280, height = 900 } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport({ width, height });
  await page.goto(`${server.url}${hash}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}

const idle = (page) => page.evaluate(() => window.peqPage.idle());

async function nativeResult(settings) {
  const results = [];
  for await (const { result } of nativeRecords(nativeResults, ['-'], `${settingsLine(settings)}\n`)) results.push(result);
  assert.equal(results.length, 1);
  return results[0];
}

const nativeWords = (result) => Array.from(result.words.subarray(0, result.word_count));

async function shownWords(page) {
  const text = await page.$eval('#words', (e) => e.textContent);
  return text.split(/\s+/).filter(Boolean).map((h) => {
    const w = parseInt(h, 16);
    return w >= 0x8000 ? w - 0x10000 : w;
  });
}

// Each row's fields as the table shows them: { text, derived } by field.
async function tableRows(page) {
  return page.$$eval('#bands tr', (rows) => rows.map((row) => Object.fromEntries(
    [...row.querySelectorAll('[data-field]')].map((e) => [e.dataset.field,
      e.type === 'checkbox' ? e.checked : { text: e.value, derived: e.classList.contains('derived') }]))));
}

// The settings the table shows (the bands that are on), as numbers.
async function tableSettings(page) {
  const rows = await tableRows(page);
  const value = (id) => page.$eval(`#${id}`, (e) => Number(e.value));
  return { sample_rate: await value('rate'), level_rule: await value('level-rule'), gain_db: await value('gain'),
    bands: rows.filter((r) => r.on).map((r) => ({ kind: Number(r.kind.text), freq_hz: Number(r.freq_hz.text),
      gain_db: Number(r.gain_db.text), bw_hz: Number(r.bw_hz.text), q: Number(r.q.text) })) };
}

const shownMessage = (page) => page.$eval('#message', (e) => (e.hidden ? null
  : { text: e.textContent, error: e.classList.contains('error'), info: e.classList.contains('info') }));

// A file dropped on the page, as a file manager drops it; focus stays
// where it was.
async function drop(page, name, text) {
  await page.evaluate((fileName, content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], fileName, { type: 'text/plain' }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, text);
  await page.waitForFunction((wanted) => document.getElementById('message').textContent.includes(wanted), {}, name);
  await idle(page);
}

// The file a download button saves: { name, text }.
async function download(page, button) {
  const folder = mkdtempSync(join(files, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click(button);
  for (let i = 0; i < 200; ++i) {
    const done = readdirSync(folder).filter((name) => !name.endsWith('.crdownload'));
    if (done.length === 1) return { name: done[0], text: readFileSync(join(folder, done[0]), 'utf8') };
    await new Promise((wait) => setTimeout(wait, 50));
  }
  throw new Error(`no download from ${button}`);
}

const handle = (page, index) => page.evaluate((k) => window.peqPage.handlePosition(k), index);

test('an import or undo replaces the text of the field being typed in, and nothing writes it into another band', async () => {
  const page = await openPage();
  // 18000 typed into the first band's frequency, no Enter, the field keeps
  // the focus; then a filter list with a 50 Hz notch first is dropped.
  await page.click('#bands tr:nth-child(1) [data-field="freq_hz"]', { clickCount: 3 });
  await page.keyboard.type('18000');
  await drop(page, 'notch.txt', 'Filter 1: ON NO Fc 50 Hz Q 8\nFilter 2: ON PK Fc 1000 Hz Gain -3 dB Q 2\n');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'freq_hz', 'the field keeps the focus');
  let rows = await tableRows(page);
  assert.equal(rows[0].freq_hz.text, '50', 'the focused field shows the imported frequency');
  // Leaving the field (a click elsewhere) writes nothing.
  await page.click('h1');
  await idle(page);
  rows = await tableRows(page);
  assert.deepEqual(rows.map((r) => [Number(r.kind.text), r.freq_hz.text]), [[NOTCH, '50'], [PEAKING, '1000']]);
  const imported = await tableSettings(page);
  assert.deepEqual(await shownWords(page), nativeWords(await nativeResult(imported)));
  assert.ok((await shownMessage(page)).text.startsWith('Imported notch.txt'));

  // Undo the same way: typed text in a field, Ctrl+Z outside the fields
  // (the Undo button) puts back the design before the import.
  await page.click('#bands tr:nth-child(2) [data-field="gain_db"]', { clickCount: 3 });
  await page.keyboard.type('9');
  await page.evaluate(() => document.getElementById('undo').click());
  await idle(page);
  rows = await tableRows(page);
  assert.equal(rows.length, 5, 'the default design is back');
  assert.equal(rows[1].gain_db.text, '4', 'the focused field shows the low shelf\'s gain, not the typed 9');
  await page.click('h1');
  await idle(page);
  assert.equal((await tableRows(page))[1].gain_db.text, '4');

  // A list with fewer bands than the focused row's index: no error, and the
  // import's message stays.
  await page.click('#bands tr:nth-child(5) [data-field="freq_hz"]', { clickCount: 3 });
  await page.keyboard.type('12345');
  await drop(page, 'one.txt', 'Filter 1: ON PK Fc 500 Hz Gain 2 dB Q 1\n');
  await page.click('h1');
  await idle(page);
  assert.equal((await tableRows(page)).length, 1);
  assert.ok((await shownMessage(page)).text.startsWith('Imported one.txt'), 'the message stays');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the wheel changes a width only over a handle or with Alt; elsewhere it scrolls the page', async () => {
  const page = await openPage({ width: 800, height: 1000 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), 'the page is taller than the window');
  // Over the peaking band's handle: it is selected and its bandwidth
  // narrows; the page stays.
  const peak = await handle(page, 2);
  await page.mouse.move(peak.x, peak.y);
  await page.mouse.wheel({ deltaY: -100 });
  await idle(page);
  const narrower = await tableSettings(page);
  assert.equal(narrower.bands[2].bw_hz, Math.round((700 / 1.1) * 100) / 100);
  assert.equal(await page.evaluate(() => scrollY), 0);

  // Half way between the third and fourth handles, near the top of the
  // plot, with the band still selected: the page scrolls, no band changes.
  const [a, b] = [await handle(page, 2), await handle(page, 3)];
  const top = await page.$eval('#plot', (e) => e.getBoundingClientRect().top);
  const empty = { x: (a.x + b.x) / 2, y: top + 30 };
  await page.mouse.move(empty.x, empty.y);
  await page.mouse.wheel({ deltaY: 200 });
  await page.waitForFunction(() => scrollY > 0, { timeout: 3000 });
  await idle(page);
  assert.deepEqual(await tableSettings(page), narrower, 'no band changed');

  // Alt+wheel away from the handles: the selected band's width.
  await page.evaluate(() => scrollTo(0, 0));
  await idle(page);
  await page.mouse.move(empty.x, empty.y);
  await page.keyboard.down('Alt');
  await page.mouse.wheel({ deltaY: 100 });
  await page.keyboard.up('Alt');
  await idle(page);
  assert.equal((await tableSettings(page)).bands[2].bw_hz, Math.round(narrower.bands[2].bw_hz * 1.1 * 100) / 100);
  assert.equal(await page.evaluate(() => scrollY), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A filter list with peaking widths as Q and in octaves.
const WIDTH_LIST = `Preamp: -1 dB
Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2.5
Filter 2: ON PK Fc 3000 Hz Gain 2 dB BW Oct 0.667
Filter 3: ON PK Fc 200 Hz Gain 1 dB Q 1
`;

test('a peaking band keeps its width as Q or octaves: shown so, kept by a drag, written back so', async () => {
  const page = await openPage();
  await drop(page, 'widths.txt', WIDTH_LIST);
  let rows = await tableRows(page);
  assert.deepEqual(rows[0].q, { text: '2.5', derived: false });
  assert.deepEqual(rows[0].bw_hz, { text: '400', derived: true }, 'its bandwidth: 1000 Hz / 2.5');
  assert.deepEqual(rows[1].bw_oct, { text: '0.667', derived: false });
  assert.equal(rows[1].q.derived, true);
  // Q of 0.667 octaves at 3000 Hz and 48 kHz by the bilinear relation,
  // 1/Q = 2 sinh(ln 2 / 2 * N * w0 / sin w0), evaluated here.
  const w0 = (2 * Math.PI * 3000) / 48000;
  const q = 1 / (2 * Math.sinh((Math.LN2 / 2) * 0.667 * (w0 / Math.sin(w0))));
  assert.ok(Math.abs(Number(rows[1].q.text) - q) < 1e-5 * q, `${rows[1].q.text} against ${q}`);

  // A drag of the first band moves its frequency; its Q stays 2.5.
  const start = await handle(page, 0);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 40, start.y - 20, { steps: 4 });
  await page.mouse.up();
  await idle(page);
  rows = await tableRows(page);
  assert.notEqual(rows[0].freq_hz.text, '1000');
  assert.deepEqual(rows[0].q, { text: '2.5', derived: false });

  // Octaves typed into the third band: it is kept in octaves from then on.
  await page.click('#bands tr:nth-child(3) [data-field="bw_oct"]', { clickCount: 3 });
  await page.keyboard.type('0.5');
  await page.keyboard.press('Tab');
  await idle(page);
  rows = await tableRows(page);
  assert.deepEqual(rows[2].bw_oct, { text: '0.5', derived: false });
  assert.equal(rows[2].q.derived, true);

  const list = await download(page, '#download-filter-list');
  assert.match(list.text, /^Filter 1: ON PK Fc \S+ Hz Gain \S+ dB Q 2\.5$/m);
  assert.match(list.text, /^Filter 2: ON PK Fc 3000 Hz Gain 2 dB BW Oct 0\.667$/m);
  assert.match(list.text, /^Filter 3: ON PK Fc 200 Hz Gain 1 dB BW Oct 0\.5$/m);
  const json = JSON.parse((await download(page, '#download-json')).text);
  const widths = json.settings.bands.map((band) => [band.q, band.bw_oct, band.bw_hz]);
  assert.deepEqual(widths, [[2.5, undefined, undefined], [undefined, 0.667, undefined], [undefined, 0.5, undefined]]);

  // The address keeps the forms: a new page from it shows them.
  await page.waitForFunction(() => window.peqPage.addressWritten());
  const other = await openPage({ hash: new URL(page.url()).hash });
  assert.deepEqual((await tableRows(other)).map((r) => [r.bw_hz.derived, r.bw_oct.derived, r.q.derived]),
    [[true, true, false], [true, false, true], [true, false, true]]);
  assert.deepEqual(await shownWords(other), await shownWords(page));
  assert.deepEqual([...page.errors, ...other.errors], []);
  await other.close();
  await page.close();
});

test('the table reads numbers as the filter list does and gives the library\'s refusals', async () => {
  const page = await openPage();
  const typeInto = async (selector, text) => {
    await page.click(selector, { clickCount: 3 });
    await page.keyboard.type(text);
    await page.keyboard.press('Tab');
    await idle(page);
  };
  const row = '#bands tr:nth-child(3)';
  await typeInto(`${row} [data-field="freq_hz"]`, '1,2k');
  await typeInto(`${row} [data-field="gain_db"]`, '-4,5 dB');
  let band = (await tableSettings(page)).bands[2];
  assert.deepEqual([band.freq_hz, band.gain_db], [1200, -4.5]);
  assert.equal(await shownMessage(page), null);
  assert.deepEqual(await shownWords(page), nativeWords(await nativeResult(await tableSettings(page))));
  // Not a number: the library's reason, and the band as it was.
  await typeInto(`${row} [data-field="freq_hz"]`, '12 volts');
  let message = await shownMessage(page);
  assert.equal(message.text, 'Not a number (row 3, frequency): unit \'volts\' is not one this field takes (Hz, kHz or k). ' +
    'The design stays as it was.');
  assert.ok(message.error);
  band = (await tableSettings(page)).bands[2];
  assert.equal(band.freq_hz, 1200);
  // A frequency at fs/2: the library's words for it, as the command line's.
  await typeInto(`${row} [data-field="freq_hz"]`, '24k');
  message = await shownMessage(page);
  assert.ok(message.text.includes('at or above fs/2 (24000 Hz at 48000 Hz)') && message.error, message.text);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('messages replace each other and show what they are: news plain, refusals red', async () => {
  const page = await openPage();
  await drop(page, 'good.txt', 'Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2\n');
  let message = await shownMessage(page);
  assert.deepEqual([message.info, message.error], [true, false], message.text);
  await drop(page, 'bad.txt', 'Filter 1: ON XX Fc 100 Hz\n');
  message = await shownMessage(page);
  assert.deepEqual([message.info, message.error], [false, true]);
  assert.ok(message.text.startsWith('Import refused: bad.txt') && !message.text.includes('good.txt'), message.text);
  // An address the page cannot read replaces the import's refusal.
  await page.evaluate(() => { location.hash = 'peq1/1'; });
  await page.waitForFunction(() => document.getElementById('message').textContent.includes('address'));
  message = await shownMessage(page);
  assert.ok(!message.text.includes('bad.txt') && message.error, message.text);
  // The next change clears it.
  await page.click('#add-band');
  await idle(page);
  assert.equal(await shownMessage(page), null);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the arrow keys move the selected handle, Alt+arrows its width; the Undo button names the change and Ctrl+Z takes it back', async () => {
  const page = await openPage();
  const before = await tableSettings(page);
  const peak = await handle(page, 2);
  await page.mouse.click(peak.x, peak.y);
  await idle(page);
  assert.deepEqual(await tableSettings(page), before, 'a click selects, it moves nothing');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.down('Alt');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.up('Alt');
  await idle(page);
  const moved = await tableSettings(page);
  // 1000 Hz up 1/24 octave is 1029.30 Hz; -3 dB up 0.5 dB; the bandwidth
  // follows the frequency at Q 1000 / 700 (720.51 Hz), then narrows 10 %.
  assert.equal(moved.bands[2].freq_hz, 1029.3);
  assert.equal(moved.bands[2].gain_db, -2.5);
  assert.equal(moved.bands[2].bw_hz, Math.round((Math.round((1029.3 * 0.7) * 100) / 100 / 1.1) * 100) / 100);
  assert.deepEqual(moved.bands.filter((_, k) => k !== 2), before.bands.filter((_, k) => k !== 2));
  assert.deepEqual(await shownWords(page), nativeWords(await nativeResult(moved)));
  assert.equal(await page.$eval('#undo', (e) => e.textContent), 'Undo move of band 3');
  assert.match(await page.$eval('.plot-area .hint', (e) => e.textContent), /inside a field Ctrl\+Z is the field's own text undo/);
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await idle(page);
  assert.deepEqual(await tableSettings(page), before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The native library's design texts (native_design_texts: one header line
// "<output> <code> <length>" and the text per output); output 0 is the JSON.
function nativeJson(settings) {
  const out = execFileSync(designTextsProgram, { input: `${settingsLine(settings)}\n` });
  const end = out.indexOf(0x0a);
  const [, code, length] = out.subarray(0, end).toString().split(' ').map(Number);
  assert.equal(code, 0);
  return JSON.parse(out.subarray(end + 1, end + 1 + length).toString());
}

test('each word line is labelled by its stage and band, with the stage\'s headroom, in cascade order', async () => {
  const page = await openPage();
  const settings = await tableSettings(page);
  const json = nativeJson(settings);
  const labels = (await page.$eval('#word-labels', (e) => e.textContent)).split('\n');
  assert.equal(labels.length, json.stages.length + 2);
  assert.equal(labels[0], 'stage count');
  assert.equal(labels.at(-1), 'output gain');
  json.stages.forEach((stage, s) => {
    const band = settings.bands[stage.band];
    assert.match(labels[s + 1], new RegExp(`^stage ${s + 1}: band ${stage.band + 1} \\(\\S+(?: \\S+)* ${band.freq_hz} Hz\\), ` +
      `headroom ${stage.headroom_db.toFixed(2).replace('.', '\\.')} dB$`), labels[s + 1]);
  });
  assert.notDeepEqual(json.stages.map((s) => s.band), json.stages.map((_, s) => s), 'the cascade order is not the table\'s');
  await page.close();
});

test('the plot runs from 10 Hz with its axes\' units, and its dB range zooms', async () => {
  const page = await openPage();
  let axes = await page.evaluate(() => window.peqPage.axes());
  assert.equal(axes.lowHz, 10);
  assert.deepEqual(axes.titles, { x: 'frequency (Hz)', y: 'level (dB)' });
  assert.equal(axes.topDb - axes.bottomDb, 48);
  const at = await page.evaluate(() => window.peqPage.pointAt(10));
  const left = await page.$eval('#plot', (e) => e.getBoundingClientRect().left);
  assert.ok(at.x - left < 60, 'the left edge of the plot is 10 Hz');
  const peakBefore = await handle(page, 2);
  await page.select('#db-range', '12');
  await idle(page);
  axes = await page.evaluate(() => window.peqPage.axes());
  assert.equal(axes.topDb - axes.bottomDb, 12);
  const peakAfter = await handle(page, 2);
  const zero = await page.evaluate(() => window.peqPage.pointAt(1000, 0));
  assert.ok(Math.abs(peakAfter.y - zero.y) > 3 * Math.abs(peakBefore.y - zero.y) * 0.9,
    'the -3 dB handle sits four times as far below 0 dB');
  await page.close();
});

// A seeded design whose words the module cannot vouch for (one of those
// tests/wasm/certainty.test.mjs holds moved by a last bit).
const UNCERTAIN_SEED = '0x1000000000001815';

test('words the module cannot vouch for are marked, with the copy button and the downloads; others are not', async () => {
  const page = await openPage();
  assert.equal(await page.$eval('#words-doubt', (e) => e.hidden), true);
  assert.equal(await page.$eval('#words', (e) => e.classList.contains('doubt')), false);
  let settings;
  for await (const record of nativeRecords(nativeResults, ['1', UNCERTAIN_SEED])) settings = record.settings;
  const bands = settings.bands.slice(0, settings.band_count ?? settings.bands.length)
    .map((b) => [b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q].join(',')).join('/');
  const other = await openPage({ hash: `#peq1/${settings.sample_rate}/${settings.level_rule}/${settings.gain_db}/${bands}` });
  assert.equal(await other.$eval('#words-doubt', (e) => e.hidden), false);
  assert.match(await other.$eval('#words-doubt', (e) => e.textContent), /may differ from the native library's/);
  for (const id of ['words', 'copy', 'download-filter-list', 'download-json', 'download-c-header']) {
    assert.equal(await other.$eval(`#${id}`, (e) => e.classList.contains('doubt')), true, id);
  }
  assert.ok((await other.$eval('#words', (e) => e.textContent)).length > 0, 'the words stay');
  assert.deepEqual([...page.errors, ...other.errors], []);
  await other.close();
  await page.close();
});

// A filter list with OFF filters: two that read (a peaking band in
// octaves, a low-pass with its Q), one whose fields do not (PK without
// Gain).
const OFF_LIST = `Preamp: -2 dB
Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2.5
Filter 2: OFF PK Fc 50 Hz Gain 3 dB BW Oct 0.667
Filter 3: ON HP Fc 25 Hz
Filter 4: OFF PK Fc 60 Hz Q 1
Filter 5: OFF LPQ Fc 16000 Hz Q 0.9
`;

// The file picker's import of a file holding `text`.
async function pick(page, name, text) {
  const path = join(mkdtempSync(join(files, 'pick-')), name);
  writeFileSync(path, text);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import')]);
  await chooser.accept([path]);
  await page.waitForFunction((wanted) => document.getElementById('message').textContent.includes(wanted), {}, name);
  await idle(page);
}

test('OFF filters arrive as bands switched off, are designed when switched on, and are written back OFF', async () => {
  const page = await openPage();
  await pick(page, 'off.txt', OFF_LIST);
  let rows = await tableRows(page);
  assert.deepEqual(rows.map((r) => [r.on, Number(r.kind.text), r.freq_hz.text]),
    [[true, PEAKING, '1000'], [false, PEAKING, '50'], [true, 2, '25'], [false, 1, '16000']]);
  assert.deepEqual(rows[1].bw_oct, { text: '0.667', derived: false });
  assert.equal(rows[1].gain_db.text, '3');
  assert.deepEqual(rows[3].q, { text: '0.9', derived: false });
  const message = await shownMessage(page);
  assert.equal(message.info, true);
  assert.match(message.text, /OFF filters imported as bands switched off \(lines 3, 6\)/);
  assert.ok(message.text.includes("not imported as a band: line 5: PK filter without Gain: 'Filter 4: OFF PK Fc 60 Hz Q 1'"),
    message.text);
  // Designed: the two bands that are on, as the native library designs them.
  assert.deepEqual(await shownWords(page), nativeWords(await nativeResult(await tableSettings(page))));

  // Switched on by its box: the design is that of the same list with the
  // filter ON, read by the file reader on another page.
  await page.click('#bands tr:nth-child(2) [data-field="on"]');
  await idle(page);
  const other = await openPage();
  await pick(other, 'on.txt', OFF_LIST.replace('Filter 2: OFF', 'Filter 2: ON'));
  assert.equal((await tableRows(other)).filter((r) => r.on).length, 3);
  assert.deepEqual(await shownWords(page), await shownWords(other));
  await other.close();

  // Off again, then downloaded: the bands that are off are OFF filters with
  // the fields the file gave, and the list reads back to the same table.
  await page.click('#bands tr:nth-child(2) [data-field="on"]');
  await idle(page);
  const list = await download(page, '#download-filter-list');
  const filters = list.text.split('\n').filter((line) => line.startsWith('Filter') || line.startsWith('Preamp'));
  assert.deepEqual(filters, ['Preamp: -2 dB', 'Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2.5',
    'Filter 2: OFF PK Fc 50 Hz Gain 3 dB BW Oct 0.667', 'Filter 3: ON HP Fc 25 Hz', 'Filter 4: OFF LP Fc 16000 Hz Q 0.9']);
  const back = await openPage();
  await drop(back, 'back.txt', list.text);
  assert.deepEqual(await tableRows(back), await tableRows(page));
  assert.deepEqual(page.errors, []);
  assert.deepEqual(back.errors, []);
  await back.close();
  await page.close();
});
