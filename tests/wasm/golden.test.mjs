// The golden fixture's designs through the module's fifteen host exports, in
// the host's order, as tests/golden runs them natively:
//   result codes, every word, the curve's frequencies and which diagnostic
//   files are written: bit for bit;
//   the size of each diagnostic file (its numbers' digits follow the doubles);
//   the three dB figures and the curve's sampled points: identical, or apart
//   by no more than the C libraries' math functions explain (the tolerance of
//   support.mjs); the largest difference is printed.
//
//   node golden.test.mjs <web directory of the wasm build> <golden.txt>
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { Differences, Fnv1a64, digestOfDoubles, doubleOfHex, loadFrom, withinTolerance } from './support.mjs';

const [webDir, fixturePath] = process.argv.slice(2);
const CURVE_POINTS = 4096;
const WORDS = 163;

// The fixture's records (format: the header of golden.txt).
function readFixture(text) {
  const records = [];
  let current = null;
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [tag, ...rest] = line.split(' ');
    if (tag === 'design') {
      const kv = Object.fromEntries(rest.slice(2).map((t) => t.split('=')));
      current = {
        index: Number(rest[0]), category: rest[1], seed: kv.seed, slot: Number(kv.slot),
        rate: doubleOfHex(kv.rate), bandCount: Number(kv.bands), mode: Number(kv.mode),
        file: Number(kv.file), calcZ: Number(kv.calc_z), gain: doubleOfHex(kv.gain),
        bands: [], curves: {}, files: [],
      };
    } else if (tag === 'band') {
      const [, kind, freq, gain, bw, q] = rest;
      current.bands.push({ kind: Number(kind), freq: doubleOfHex(freq), gain: doubleOfHex(gain),
        bw: doubleOfHex(bw), q: doubleOfHex(q) });
    } else if (tag === 'codes') {
      current.codes = rest.map(Number);
    } else if (tag === 'scalars') {
      current.scalars = rest.map(doubleOfHex);
    } else if (tag === 'words') {
      current.words = rest[0];
    } else if (tag === 'curve') {
      const [name, digest, ...samples] = rest;
      current.curves[name] = { digest, samples: samples.map((s) => s.split(':')).map(([i, h]) => [Number(i), doubleOfHex(h)]) };
    } else if (tag === 'file') {
      current.files.push(rest[1] === 'absent' ? { name: rest[0], written: false }
        : { name: rest[0], written: true, size: Number(rest[1]), digest: rest[2] });
    } else if (tag === 'boundary') {
      // A design on a threshold of the design and gain rules (or next to it).
      current.boundary = rest.join(' ');
    } else if (tag === 'figures') {
      // peq_design's staging figures, which the native golden test checks.
      current.figures = rest;
    } else if (tag === 'end') {
      records.push(current);
      current = null;
    } else {
      throw new Error(`golden.txt: unknown line ${line.slice(0, 40)}`);
    }
  }
  return records;
}

function fileNames(slot) {
  return ['coef.txt', 'setting.txt', `coef_for_DSP_${slot}.txt`, 'resp.txt'];
}

function removeFiles(FS, names) {
  for (const name of names) {
    try { FS.unlink(name); } catch { /* not there */ }
  }
}

// One design through the exports, as peq_draw::run_design does it.
function runDesign(m, d) {
  const names = fileNames(d.slot);
  removeFiles(m.FS, names);
  if (d.calcZ === 1) m._calc_z(d.rate);
  m._setParam(d.slot, d.rate, d.bandCount, d.mode, d.file);
  d.bands.forEach((b, k) => {
    if (b.kind === 0) m._set_peq_point(d.slot, k, b.freq, b.gain, b.bw);
    else m._set_xpf_point(d.slot, k, b.freq, b.q, b.kind);
  });
  const out = {};
  out.codes = [m._generate_cofe(d.slot), m._change_rescale_cofe(d.slot, d.gain), m._get_cofe_count(d.slot)];
  const wordsAt = m._get_cofe_param(d.slot) >> 1;
  out.words = Array.from(m.HEAPU16.subarray(wordsAt, wordsAt + WORDS), (w) => w.toString(16).padStart(4, '0')).join('');
  out.codes.push(m._generate_freq_resp(d.slot));
  const freqAt = m._get_resp_freq(d.slot) >> 3;
  out.respFreq = m.HEAPF64.slice(freqAt, freqAt + CURVE_POINTS);
  const yAt = m._get_resp_y(d.slot) >> 3;
  out.respY = m.HEAPF64.slice(yAt, yAt + CURVE_POINTS);
  out.scalars = [m._get_freq_resp_max(d.slot), m._get_M_Gain_dB_max(d.slot), m._get_Rescaling_dB(d.slot)];
  m._destroy(d.slot);
  out.files = names.map((name) => {
    let bytes = null;
    try { bytes = m.FS.readFile(name); } catch { /* not written */ }
    return bytes ? { name, written: true, size: bytes.length, digest: new Fnv1a64().update(bytes).hex() }
      : { name, written: false };
  });
  removeFiles(m.FS, names);
  return out;
}

test('golden fixture through the WebAssembly module', async (t) => {
  const records = readFixture(readFileSync(fixturePath, 'utf8'));
  assert.ok(records.length > 0, 'golden.txt holds no design');
  const peq = await loadFrom(webDir);
  const m = peq.module;
  const diff = new Differences();
  const mismatches = [];
  let curvesIdentical = 0;
  let filesCompared = 0;
  let filesIdentical = 0;
  // Every double compared here is a level in dB.
  let noted = diff;
  const check = (where, native, wasm) => {
    noted.note(where, native, wasm, true);
    if (!withinTolerance(native, wasm, true)) mismatches.push(`${where}: native ${native}, wasm ${wasm}, beyond tolerance`);
  };
  // A boundary design sits exactly on a threshold of the design and gain
  // rules, or one double beside it, as the native maths library computes
  // it; where emscripten's maths functions differ in the last bit the
  // design can fall on the threshold's other side (as on the 32-bit DLL).
  // Those designs are reported apart; every other design must match.
  const boundaryMismatches = [];
  for (const d of records) {
    const mismatchesBefore = mismatches.length;
    // The figures of a design that crossed its threshold are not a rounding
    // difference: they are left out of the differences reported.
    noted = d.boundary ? new Differences() : diff;
    const got = runDesign(m, d);
    const where = `design ${d.index} (${d.category}, seed ${d.seed})`;
    if (got.codes.join(' ') !== d.codes.join(' ')) mismatches.push(`${where}: codes ${got.codes} instead of ${d.codes}`);
    if (got.words !== d.words) mismatches.push(`${where}: words ${got.words} instead of ${d.words}`);
    if (digestOfDoubles(got.respFreq) !== d.curves.get_resp_freq.digest) mismatches.push(`${where}: get_resp_freq differs`);
    ['get_freq_resp_max', 'get_M_Gain_dB_max', 'get_Rescaling_dB'].forEach((name, i) => {
      check(`${where} ${name}`, d.scalars[i], got.scalars[i]);
    });
    const y = d.curves.get_resp_y;
    if (digestOfDoubles(got.respY) === y.digest) {
      ++curvesIdentical;
      noted.doublesCompared += CURVE_POINTS;
    } else {
      // Only the sampled points are recorded: their differences stand for the curve's.
      for (const [i, native] of y.samples) check(`${where} get_resp_y[${i}]`, native, got.respY[i]);
    }
    d.files.forEach((f, i) => {
      const g = got.files[i];
      if (g.written !== f.written) {
        mismatches.push(`${where}: ${f.name} ${g.written ? 'written' : 'not written'}`);
      } else if (f.written) {
        ++filesCompared;
        if (g.size === f.size && g.digest === f.digest) ++filesIdentical;
        if (g.size !== f.size) mismatches.push(`${where}: ${f.name} has ${g.size} bytes instead of ${f.size}`);
      }
    });
    if (d.boundary && mismatches.length > mismatchesBefore) {
      boundaryMismatches.push(`${where} ${d.boundary}`);
      mismatches.length = mismatchesBefore;
    }
  }
  const boundaryCount = records.filter((d) => d.boundary).length;
  t.diagnostic(`boundary designs on the other side of their threshold here: ${boundaryMismatches.length} of ${boundaryCount}`);
  for (const line of boundaryMismatches) t.diagnostic(`  ${line}`);
  assert.ok(boundaryCount === 0 || boundaryMismatches.length < boundaryCount,
    'every boundary design differs: the fixture is not read right');
  t.diagnostic(`${records.length - boundaryCount} designs off the thresholds: codes and words identical in ${records.length - boundaryCount - new Set(mismatches.map((s) => s.split(':')[0])).size}`);
  t.diagnostic(`curves get_resp_y identical in ${curvesIdentical} of ${records.length}`);
  t.diagnostic(`diagnostic files identical: ${filesIdentical} of ${filesCompared}`);
  for (const line of diff.summary()) t.diagnostic(line);
  assert.deepEqual(mismatches.slice(0, 10), [], `${mismatches.length} mismatches`);
});
