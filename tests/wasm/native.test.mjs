// Seeded random designs through peq_design in the WebAssembly module (by its
// wrapper, web/peq.js, as the page calls it) and in the native library
// (native_results, which streams each design's settings and result):
//   result code, failing band, every word, the cascade order, the quantised
//   stages, the output gain and the curve's frequencies: bit for bit;
//   the other doubles: identical, or apart by no more than the C libraries'
//   math functions explain (see kTolerance); the largest difference is printed.
//
//   PEQ_WASM_DESIGNS  number of designs (default 3000)
//   PEQ_WASM_SEED     seed of design 0; design i is drawn from seed + i
//                     (default 0x3A5D000000000000, apart from the golden and
//                     differential seeds)
//
//   node native.test.mjs <web directory of the wasm build> <native_results>
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { BIQUAD, RESULT, nativeRecords } from './native_records.mjs';
import {
  DB_TOLERANCE, Differences, RELATIVE_TOLERANCE, envNumber, hexOfDouble, loadFrom, withinTolerance,
} from './support.mjs';

const [webDir, nativeResults] = process.argv.slice(2);
const designs = envNumber('PEQ_WASM_DESIGNS', 3000);
const firstSeed = envNumber('PEQ_WASM_SEED', 0x3a5d000000000000n);

// Fields that are fixed-point values or copied from settings: bit for bit.
const EXACT = new Set(['code', 'failing_band', 'word_count', 'words', 'output_saturated', 'band_order',
  'stages', 'output_gain', 'curve_freq_hz']);
// Levels in dB, whose difference is reported in dB.
const IN_DB = new Set(['freq_resp_max_db', 'gain_ceiling_db', 'rescaling_db', 'limited_gain_db', 'curve_db']);

const sameBits = (a, b) => Object.is(a, b) || (Number.isNaN(a) && Number.isNaN(b));
const show = (v) => `${v} (${hexOfDouble(v)})`;

// The differences of one design, { exact: [...], beyond: [...] } with one
// line each; every double is noted in `diff`. `where(i, c)` names an element
// only when it is shown.
function compareResults(native, wasm, diff) {
  const exact = [];
  const beyond = [];
  const values = (name, a, b, where) => {
    if (EXACT.has(name)) {
      if (!sameBits(a, b)) exact.push(`${where()}: native ${show(a)}, wasm ${show(b)}`);
      return;
    }
    const isDb = IN_DB.has(name);
    diff.note(where, a, b, isDb);
    if (!withinTolerance(a, b, isDb)) beyond.push(`${where()}: native ${show(a)}, wasm ${show(b)}`);
  };
  for (const [name] of RESULT) {
    const a = native[name];
    const b = wasm[name];
    if (typeof a === 'number') {
      values(name, a, b, () => name);
    } else if (Array.isArray(a)) {
      a.forEach((q, i) => BIQUAD.forEach(([c]) => values(name, q[c], b[i][c], () => `${name}[${i}].${c}`)));
    } else if (a.length !== b.length) {
      exact.push(`${name}: ${a.length} vs ${b.length} elements`);
    } else {
      const counted = !EXACT.has(name);
      for (let i = 0; i < a.length; ++i) {
        if (!Object.is(a[i], b[i])) values(name, a[i], b[i], () => `${name}[${i}]`);
        else if (counted) diff.noteEqual();
      }
    }
  }
  return { exact, beyond };
}

const describe = (settings) => JSON.stringify({ ...settings, bands: settings.bands.slice(0, Math.max(0, Math.min(16, settings.band_count))) },
  (k, v) => (typeof v === 'number' && !Number.isFinite(v) ? String(v) : v));

test('WebAssembly module against the native library on seeded designs', async (t) => {
  const peq = await loadFrom(webDir);
  const diff = new Differences();
  const count = { run: 0, refused: 0, exact: 0, beyond: 0, identical: 0 };
  const reported = [];
  for await (const { seed, settings, result: native } of nativeRecords(nativeResults, [String(designs), `0x${firstSeed.toString(16)}`])) {
    const wasm = peq.design(settings);
    ++count.run;
    if (native.code !== 0) ++count.refused;
    const before = diff.doublesDiffering;
    const { exact, beyond } = compareResults(native, wasm, diff);
    if (diff.doublesDiffering === before && exact.length === 0) ++count.identical;
    if (exact.length) ++count.exact;
    if (beyond.length) ++count.beyond;
    if ((exact.length || beyond.length) && reported.length < 3) {
      reported.push(`design seed 0x${seed.toString(16)}: ${[...exact, ...beyond].slice(0, 6).join('; ')}` +
        `\n  settings: ${describe(settings)}`);
    }
  }
  t.diagnostic(`${count.run} designs from seed 0x${firstSeed.toString(16)} (${count.refused} refused): ` +
    `codes, words and fixed-point values identical in ${count.run - count.exact}, ` +
    `every double too in ${count.identical}, doubles beyond tolerance in ${count.beyond}`);
  for (const line of diff.summary()) t.diagnostic(line);
  assert.equal(count.run, Number(designs), 'native_results gave too few designs');
  assert.deepEqual(reported, [], `${count.exact} designs differ in codes or words, ${count.beyond} beyond tolerance`);
});

// The faithful rounding decides on the unit-circle tables and IEEE
// arithmetic alone, so a build with the same doubles chooses the same words.
// The module's doubles are not all the native ones (its runtime's pow and
// exp differ in their last bits: resp_max by up to 4e-9 above), and where a
// choice lies that close (a peak of a partial cascade against the nearest
// rounding's, two stages' departures) it may fall the other way: at most
// one design in a hundred may differ, each shown (a fifth of the seeded
// designs, every field compared as above).
test('WebAssembly module against the native library in the faithful rounding', async (t) => {
  const peq = await loadFrom(webDir);
  const diff = new Differences();
  const count = { run: 0, exact: 0, beyond: 0 };
  const reported = [];
  const faithfulDesigns = Math.max(1, Math.floor(Number(designs) / 5));
  for await (const { seed, settings, result: native } of nativeRecords(nativeResults,
    ['--faithful', String(faithfulDesigns), `0x${firstSeed.toString(16)}`])) {
    const wasm = peq.design({ ...settings, rounding: 'faithful' });
    ++count.run;
    const { exact, beyond } = compareResults(native, wasm, diff);
    if (exact.length) ++count.exact;
    if (beyond.length) ++count.beyond;
    if ((exact.length || beyond.length) && reported.length < 3) {
      reported.push(`design seed 0x${seed.toString(16)}: ${[...exact, ...beyond].slice(0, 6).join('; ')}`);
    }
  }
  t.diagnostic(`${count.run} faithful designs: codes and words identical in ${count.run - count.exact}`);
  for (const line of reported) t.diagnostic(line);
  assert.equal(count.run, faithfulDesigns, 'native_results gave too few designs');
  assert.equal(count.beyond, 0, 'doubles beyond tolerance');
  assert.ok(count.exact <= count.run / 100, `${count.exact} designs differ in words: ${reported.join('\n')}`);
});

// The comparison must be able to fail: faults planted in a copy of a
// module's result are reported, each in its class.
test('the comparison reports planted differences', async () => {
  const peq = await loadFrom(webDir);
  const settings = { sample_rate: 48000, level_rule: 0, gain_db: 0,
    bands: [{ kind: 0, freq_hz: 1000, gain_db: 6, bw_hz: 500 }, { kind: 2, freq_hz: 40, q: 0.7 }] };
  const base = peq.design(settings);
  assert.equal(base.code, 0);
  const planted = (change) => {
    const copy = structuredClone(base);
    change(copy);
    const { exact, beyond } = compareResults(base, copy, new Differences());
    return [exact.length, beyond.length];
  };
  assert.deepEqual(planted(() => {}), [0, 0]);
  assert.deepEqual(planted((r) => { r.words[7] ^= 0x100; }), [1, 0]);
  assert.deepEqual(planted((r) => { r.band_order[0] = 1; }), [1, 0]);
  assert.deepEqual(planted((r) => { r.stages[1].a2 = -r.stages[1].a2; }), [1, 0]);
  assert.deepEqual(planted((r) => { r.curve_db[4095] += 10 * DB_TOLERANCE; }), [0, 1]);
  assert.deepEqual(planted((r) => { r.curve_db[20] += DB_TOLERANCE / 2; }), [0, 0]);
  assert.deepEqual(planted((r) => { r.resp_max *= 1 + 10 * RELATIVE_TOLERANCE; }), [0, 1]);
  assert.deepEqual(planted((r) => { r.bands_designed[0].b1 = NaN; }), [0, 1]);
});
