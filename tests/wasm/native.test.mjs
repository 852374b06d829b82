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
import { spawn } from 'node:child_process';
import { test } from 'node:test';

import {
  DB_TOLERANCE, Differences, RELATIVE_TOLERANCE, envNumber, hexOfDouble, loadFrom, withinTolerance,
} from './support.mjs';

const [webDir, nativeResults] = process.argv.slice(2);
const designs = envNumber('PEQ_WASM_DESIGNS', 3000);
const firstSeed = envNumber('PEQ_WASM_SEED', 0x3a5d000000000000n);

// The stream's record (native_results.cpp), as [name, type, count].
const BAND = [['kind', 'i32'], ['freq_hz', 'f64'], ['gain_db', 'f64'], ['bw_hz', 'f64'], ['q', 'f64']];
const BIQUAD = [['b0', 'f64'], ['b1', 'f64'], ['b2', 'f64'], ['a1', 'f64'], ['a2', 'f64']];
const SETTINGS = [['sample_rate', 'f64'], ['level_rule', 'i32'], ['gain_db', 'f64'], ['band_count', 'i32'],
  ['bands', BAND, 16]];
const RESULT = [['code', 'i32'], ['failing_band', 'i32'], ['word_count', 'i32'], ['words', 'i16', 163],
  ['output_gain', 'f64'], ['magnitude_gain', 'f64'], ['resp_max', 'f64'], ['freq_resp_max_db', 'f64'],
  ['gain_ceiling_db', 'f64'], ['rescaling_db', 'f64'], ['limited_gain_db', 'f64'], ['output_saturated', 'i32'],
  ['headroom', 'f64'], ['stage_gain_product', 'f64'], ['first_divisor', 'f64'], ['band_order', 'i32', 16],
  ['stages', BIQUAD, 16], ['bands_designed', BIQUAD, 16], ['curve_freq_hz', 'f64', 4096],
  ['curve_db', 'f64', 4096]];
const RECORD_END = 0x5045510a;

const SIZE = { i16: 2, i32: 4, f64: 8 };
const sizeOf = (layout) => layout.reduce((sum, [, type, count = 1]) =>
  sum + count * (typeof type === 'string' ? SIZE[type] : sizeOf(type)), 0);
const RECORD_SIZE = 8 + sizeOf(SETTINGS) + sizeOf(RESULT) + 4;

// Reads `layout` from `view` at `reader.at` into an object shaped like the
// wrapper's: arrays of numbers as typed arrays, arrays of structs as arrays.
function readLayout(view, reader, layout) {
  const out = {};
  const one = (type) => {
    const at = reader.at;
    reader.at += SIZE[type];
    if (type === 'f64') return view.getFloat64(at, true);
    if (type === 'i32') return view.getInt32(at, true);
    return view.getInt16(at, true);
  };
  for (const [name, type, count] of layout) {
    if (typeof type !== 'string') {
      out[name] = Array.from({ length: count }, () => readLayout(view, reader, type));
    } else if (count === undefined) {
      out[name] = one(type);
    } else {
      const Typed = { f64: Float64Array, i32: Int32Array, i16: Int16Array }[type];
      out[name] = Typed.from({ length: count }, () => one(type));
    }
  }
  return out;
}

function readRecord(buffer) {
  const view = new DataView(buffer.buffer, buffer.byteOffset, RECORD_SIZE);
  const reader = { at: 8 };
  const seed = view.getBigUint64(0, true);
  const settings = readLayout(view, reader, SETTINGS);
  const result = readLayout(view, reader, RESULT);
  if (view.getUint32(reader.at, true) !== RECORD_END) throw new Error('native_results: record out of step');
  return { seed, settings, result };
}

// The native records one at a time, as native_results writes them.
async function* nativeRecords(count, seed) {
  const child = spawn(nativeResults, [String(count), `0x${seed.toString(16)}`], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('close', resolve));
  let pending = Buffer.alloc(0);
  for await (const chunk of child.stdout) {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    while (pending.length >= RECORD_SIZE) {
      yield readRecord(pending.subarray(0, RECORD_SIZE));
      pending = pending.subarray(RECORD_SIZE);
    }
  }
  const status = await exited;
  if (status !== 0 || pending.length !== 0) throw new Error(`native_results ended with ${status}, ${pending.length} bytes left`);
}

// Fields that are fixed-point values or copied from settings: bit for bit.
const EXACT = new Set(['code', 'failing_band', 'word_count', 'words', 'output_saturated', 'band_order',
  'stages', 'output_gain', 'curve_freq_hz']);
// Levels in dB, whose difference is reported in dB.
const IN_DB = new Set(['freq_resp_max_db', 'gain_ceiling_db', 'rescaling_db', 'limited_gain_db', 'curve_db']);

const sameBits = (a, b) => Object.is(a, b) || (Number.isNaN(a) && Number.isNaN(b));
const show = (v) => `${v} (${hexOfDouble(v)})`;

// The differences of one design, { exact: [...], beyond: [...] } with one
// line each; every double is noted in `diff`.
function compareResults(native, wasm, diff) {
  const exact = [];
  const beyond = [];
  const values = (name, a, b, path) => {
    if (EXACT.has(name)) {
      if (!sameBits(a, b)) exact.push(`${path}: native ${show(a)}, wasm ${show(b)}`);
      return;
    }
    diff.note(path, a, b, IN_DB.has(name));
    if (!withinTolerance(a, b, IN_DB.has(name))) beyond.push(`${path}: native ${show(a)}, wasm ${show(b)}`);
  };
  for (const [name] of RESULT) {
    const a = native[name];
    const b = wasm[name];
    if (typeof a === 'number') {
      values(name, a, b, name);
    } else if (Array.isArray(a)) {
      a.forEach((q, i) => BIQUAD.forEach(([c]) => values(name, q[c], b[i][c], `${name}[${i}].${c}`)));
    } else {
      if (a.length !== b.length) exact.push(`${name}: ${a.length} vs ${b.length} elements`);
      for (let i = 0; i < a.length; ++i) values(name, a[i], b[i], `${name}[${i}]`);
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
  for await (const { seed, settings, result: native } of nativeRecords(designs, firstSeed)) {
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
