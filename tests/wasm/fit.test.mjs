// The module's fit (web/peq_fit.js over peq_fit in the module) against the
// native library's (native_fit) on the bundled measurements: the same words,
// bit for bit, and the same settings; the module's measurement reader
// refuses what the native one refuses, in the same words; and
// peq_fit_design_error of the fitted design, designed again by the page's
// route (peq.designDocument), gives the fit's own figures.
//
//   node fit.test.mjs <web directory of the wasm build> <native_fit> <examples/measurements>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadFrom } from './support.mjs';

const [webDir, nativeFit, measurements] = process.argv.slice(2);
const { PeqFit } = await import(pathToFileURL(join(resolve(webDir), 'peq_fit.js')).href);

const PEAKING = 1;
const SHELVES = 1 | 2 | 4;
// Every bundled measurement with its target, at the four rates, with 10 and
// 16 peaking bands and with 10 and 16 bands that may be shelves. The fit's
// maths is its own (src/fit/fit_maths.cpp: IEEE basic operations alone), so
// the module's fit gives the native words on every case; the suite runs a
// rotation of 28 of the 112 (each measurement at each rate once, the band
// count and kinds turning), PEQ_WASM_FIT_ALL=1 all of them.
const MEASUREMENTS = [
  ['akg-k701.csv', 'target-over-ear.csv'],
  ['anker-soundcore-life-q30-anc-off.csv', 'target-over-ear.csv'],
  ['audeze-lcd-x.csv', 'target-over-ear.csv'],
  ['sennheiser-hd-800-s.csv', 'sennheiser-hd-800-s-target.csv'],
  ['shure-se215.csv', 'shure-se215-target.csv'],
  ['synthetic-known-eq.txt', 'flat'],
  ['synthetic-room-modes.txt', 'flat'],
];
const RATES = [44100, 48000, 88200, 96000];
const SHAPES = [[10, PEAKING], [16, PEAKING], [10, SHELVES], [16, SHELVES]];
const ALL = process.env.PEQ_WASM_FIT_ALL === '1';
const CASES = [];
MEASUREMENTS.forEach(([measurement, target], mi) => {
  RATES.forEach((rate, ri) => {
    SHAPES.forEach(([bands, kinds], si) => {
      if (ALL || si === (mi + ri) % SHAPES.length) CASES.push([measurement, target, rate, bands, kinds]);
    });
  });
});

const peq = await loadFrom(webDir);
const fitter = new PeqFit(peq);

function read(name) {
  const response = fitter.readMeasurement(readFileSync(join(measurements, name)), name);
  assert.ok(!response.message, response.message);
  return response;
}

test('the module fits the words the native library fits', () => {
  const times = [];
  const failures = [];
  for (const [measurement, target, rate, bands, kinds] of CASES) {
    try {
      const native = JSON.parse(execFileSync(nativeFit, [join(measurements, measurement),
        target === 'flat' ? 'flat' : join(measurements, target), String(rate), String(bands), String(kinds)], { encoding: 'utf8' }));
      assert.equal(native.code, 0, measurement);
      const m = read(measurement);
      const t = target === 'flat' ? null : read(target);
      const options = { ...fitter.optionsInit(), sample_rate: rate, band_count: bands, kinds };
      let calls = 0;
      const start = performance.now();
      const { fit, message } = fitter.fit(m, t, options, () => { calls += 1; return false; });
      const ms = performance.now() - start;
      assert.ok(fit, message);
      const label = `${measurement} at ${rate} Hz, ${bands} bands`;
      assert.deepEqual(fit.words, native.words, label);
      // The errors too are the fit's own maths: the same bits.
      assert.equal(fit.rms_db, native.rms_db, label);
      assert.equal(fit.max_db, native.max_db, label);
      assert.equal(fit.offset_db, native.offset_db, label);
      assert.equal(fit.settings.gain_db, native.gain_db, label);
      assert.deepEqual(fit.settings.bands, native.bands, label);
      assert.ok(calls > 0, 'the progress callback was called');
      times.push(`${label}: module ${ms.toFixed(0)} ms, native ${native.ms.toFixed(0)} ms`);

      // The page's route: the fitted settings designed as the table designs
      // them give the same words, and their error is the fit's.
      const designed = peq.designDocument(fit.settings);
      assert.ok(designed.result, designed.message);
      assert.deepEqual(Array.from(designed.result.words.subarray(0, designed.result.word_count)), native.words, label);
      assert.deepEqual(fitter.prepare(m, t, options), { ok: true });
      peq.designDocument(fit.settings);
      const error = fitter.designError(rate);
      assert.equal(error.rms_db, fit.rms_db, label);
      assert.equal(error.max_db, fit.max_db, label);
      assert.equal(error.offset_db, fit.offset_db, label);
      assert.equal(error.before_rms_db, fit.before_rms_db, label);
      assert.deepEqual(fitter.points().error_db, fit.points.error_db, label);
      assert.equal(fitter.designError(rate === 48000 ? 96000 : 48000), null, 'another rate');
    } catch (e) {
      failures.push(`${measurement} at ${rate} Hz, ${bands} bands, kinds ${kinds}: ${e.message.split('\n')[0]}`);
    }
  }
  console.log(times.join('\n'));
  console.log(`${CASES.length - failures.length} of ${CASES.length} cases gave the native words`);
  assert.deepEqual(failures, []);
});

test('a stopped fit, refused options and refused files say why in the library\'s words', () => {
  const m = read('akg-k701.csv');
  let calls = 0;
  const stopped = fitter.fit(m, null, fitter.optionsInit(), () => { calls += 1; return calls >= 2; });
  assert.deepEqual([stopped.code, stopped.message, calls], [-43, 'the fit was cancelled', 2]);
  const wide = fitter.fit(m, null, { max_hz: 30000 });
  assert.equal(wide.message, 'fit range 20 .. 30000 Hz reaches fs/2 (24000 Hz at 48000 Hz)');
  assert.equal(fitter.prepare(m, null, { band_count: 17 }).message, '17 bands: a fit uses 1 to 16 bands');
  const files = [
    ['short.txt', '100 1\n200 2\n', 'short.txt: 2 points; a response needs at least 10'],
    ['words.csv', '100,1\n200,x\n', null],
  ];
  for (const [name, text, expected] of files) {
    const read2 = fitter.readMeasurement(new TextEncoder().encode(text), name);
    assert.ok(read2.message, name);
    if (expected) assert.equal(read2.message, expected);
  }
  // peq_read_measurement's own size limit, as `peq fit /dev/zero` meets it.
  const big = fitter.readMeasurement(new Uint8Array(4 * 1024 * 1024 + 1), 'zero');
  assert.ok(big.message && /MiB|large|bytes/.test(big.message), big.message);
});
