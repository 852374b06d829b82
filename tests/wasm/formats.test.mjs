// The settings formats in the WebAssembly module against the native library,
// file by file, on the corpus of python/tests/test_format_library.py (the
// examples, the reading tests' strings, a seeded mutation of them) and each
// readable input again as UTF-16, Windows-1252 and with the UTF-8 mark,
// which format_corpus.py writes into the build tree beside the native
// library's outcome of each file. For every file, bit for bit and byte for
// byte: peq_read_settings's code and message (and the message cut into a
// short buffer), every field of the document, peq_document_notes,
// peq_document_settings at the document's own rate and at each of the four
// rates, peq_write_filter_list's size query and text; and the wrapper's
// readSettings (what the page's import calls) gives the same settings or the
// same refusal.
//
//   PEQ_WASM_FORMAT_MUTANTS  mutants of the corpus (default 3000)
//   PEQ_WASM_FORMAT_SEED     their seed (default 1017)
//
//   node formats.test.mjs <web directory of the wasm build> <corpus directory>
//        <python> <format_corpus.py>        (PEQ_LIBRARY: the native library)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { doubleOfHex, envNumber, hexOfDouble, loadFrom, ulpDistance } from './support.mjs';

const [webDir, corpusDir, python, corpusScript] = process.argv.slice(2);
const mutants = envNumber('PEQ_WASM_FORMAT_MUTANTS', 3000);
const seed = envNumber('PEQ_WASM_FORMAT_SEED', 1017);

// As format_corpus.py calls the native library.
const RATES = [44100, 48000, 88200, 96000];
const MESSAGE_BYTES = 4096;
const NOTES_BYTES = 8192;
const CUT_BYTES = 24;
const ZERO = hexOfDouble(0);

const hexOf = (bytes) => Buffer.from(bytes).toString('hex');
const textOfHex = (hex) => Buffer.from(hex, 'hex').toString('utf8');

// The items up to the last one that is not all zero, as the corpus script
// records them (what follows must be zero in both).
function used(items) {
  const zero = (item) => item === 0 ||
    (typeof item === 'object' && Object.values(item).every((v) => v === 0 || v === ZERO));
  let n = items.length;
  while (n && zero(items[n - 1])) --n;
  return items.slice(0, n);
}

// The module's format functions called as the corpus script calls the
// native ones, with the layouts of the wrapper's field table.
class ModuleFormats {
  constructor(peq) {
    this.peq = peq;
    const m = peq.module;
    this.m = m;
    this.documentAt = m._malloc(peq.documentSize);
    this.scratchAt = m._malloc(peq.documentSize);
    this.settingsAt = m._malloc(peq.settingsSize);
    this.messageAt = m._malloc(MESSAGE_BYTES);
    this.notesAt = m._malloc(NOTES_BYTES);
    this.lengthAt = m._malloc(4);
    this.docField = new Map(peq.documentMembers);
  }

  // The NUL-terminated bytes at `at` (at most `size`).
  cString(at, size) {
    const bytes = this.m.HEAPU8.subarray(at, at + size);
    const end = bytes.indexOf(0);
    return hexOf(bytes.subarray(0, end < 0 ? size : end));
  }

  document(at) {
    const d = this.peq.readStruct(at, this.peq.documentMembers, this.peq.docBandMembers);
    return {
      format: d.format, encoding: d.encoding, has_rate: d.has_rate, sample_rate: hexOfDouble(d.sample_rate),
      has_level_rule: d.has_level_rule, level_rule: d.level_rule, has_gain: d.has_gain,
      gain_db: hexOfDouble(d.gain_db), band_count: d.band_count,
      bands: used(d.bands.map((b) => ({ kind: b.kind, freq_hz: hexOfDouble(b.freq_hz),
        gain_db: hexOfDouble(b.gain_db), width_form: b.width_form, width: hexOfDouble(b.width), line: b.line }))),
      skipped_count: d.skipped_count, skipped_lines: used([...d.skipped_lines]),
    };
  }

  settings() {
    const s = this.peq.readStruct(this.settingsAt, this.peq.settingsMembers, this.peq.bandMembers);
    return {
      sample_rate: hexOfDouble(s.sample_rate), level_rule: s.level_rule, gain_db: hexOfDouble(s.gain_db),
      band_count: s.band_count,
      bands: used(s.bands.map((b) => ({ kind: b.kind, freq_hz: hexOfDouble(b.freq_hz),
        gain_db: hexOfDouble(b.gain_db), bw_hz: hexOfDouble(b.bw_hz), q: hexOfDouble(b.q) }))),
    };
  }

  formed(rate) {
    const { m } = this;
    m.HEAPU8.copyWithin(this.scratchAt, this.documentAt, this.documentAt + this.peq.documentSize);
    if (rate !== null) {
      m.HEAP32[(this.scratchAt + this.docField.get('has_rate').offset) >> 2] = 1;
      m.HEAPF64[(this.scratchAt + this.docField.get('sample_rate').offset) >> 3] = rate;
    }
    m.HEAPU8.fill(0, this.settingsAt, this.settingsAt + this.peq.settingsSize);
    const code = m._peq_document_settings(this.scratchAt, this.settingsAt, this.messageAt, MESSAGE_BYTES);
    return { code, message: this.cString(this.messageAt, MESSAGE_BYTES), settings: this.settings() };
  }

  written() {
    const { m } = this;
    const query = m._peq_write_filter_list(this.documentAt, 0, 0, 0, this.lengthAt, this.messageAt, MESSAGE_BYTES);
    const needed = m.HEAPU32[this.lengthAt >> 2];
    const outAt = m._malloc(needed + 1);
    try {
      const code = m._peq_write_filter_list(this.documentAt, 0, outAt, needed + 1, this.lengthAt, this.messageAt,
        MESSAGE_BYTES);
      const length = m.HEAPU32[this.lengthAt >> 2];
      return { query, needed, code, text: code === 0 ? hexOf(m.HEAPU8.subarray(outAt, outAt + length)) : '',
        message: this.cString(this.messageAt, MESSAGE_BYTES) };
    } finally {
      m._free(outAt);
    }
  }

  // Everything format_corpus.py records of one file, from the module.
  outcome(bytes, name) {
    const { m } = this;
    const nameBytes = new TextEncoder().encode(`${name}\0`);
    const bytesAt = m._malloc(Math.max(1, bytes.length));
    const nameAt = m._malloc(nameBytes.length);
    m.HEAPU8.set(bytes, bytesAt);
    m.HEAPU8.set(nameBytes, nameAt);
    let code;
    let cut;
    try {
      m.HEAPU8.fill(0xa5, this.documentAt, this.documentAt + this.peq.documentSize);
      code = m._peq_read_settings(bytesAt, bytes.length, nameAt, this.documentAt, this.messageAt, MESSAGE_BYTES);
      const message = this.cString(this.messageAt, MESSAGE_BYTES);
      m._peq_read_settings(bytesAt, bytes.length, nameAt, this.scratchAt, this.messageAt, CUT_BYTES);
      cut = { code, message, cut: this.cString(this.messageAt, CUT_BYTES) };
    } finally {
      m._free(bytesAt);
      m._free(nameAt);
    }
    const out = { read: cut };
    if (code !== 0) return out;
    out.document = this.document(this.documentAt);
    const notesCode = m._peq_document_notes(this.documentAt, this.notesAt, NOTES_BYTES, this.lengthAt);
    out.notes = { code: notesCode, length: m.HEAPU32[this.lengthAt >> 2],
      text: this.cString(this.notesAt, NOTES_BYTES) };
    out.settings = { own: this.formed(null) };
    for (const rate of RATES) out.settings[String(rate)] = this.formed(rate);
    out.list = this.written();
    return out;
  }
}

// Every place where `wasm` differs from `native`: { path, native, wasm }.
function differences(native, wasm, path = '') {
  if (native === wasm) return [];
  const bothObjects = native !== null && wasm !== null && typeof native === 'object' && typeof wasm === 'object';
  if (!bothObjects) return [{ path, native, wasm }];
  const keys = new Set([...Object.keys(native), ...Object.keys(wasm)]);
  return [...keys].flatMap((key) => differences(native[key], wasm[key], `${path}.${key}`));
}

const shown = ({ path, native, wasm }) => `${path}: native ${JSON.stringify(native)}, wasm ${JSON.stringify(wasm)}`;

// What the wrapper's readSettings(bytes, name, 48000) must give, from the
// native outcome: the refusal's text, or the settings the library forms at
// the document's rate (48000 Hz for a file that gives none).
function expectedRead(native) {
  if (native.read.code !== 0) return { message: textOfHex(native.read.message) };
  const formed = native.settings[native.document.has_rate ? 'own' : '48000'];
  if (formed.code !== 0) return { message: textOfHex(formed.message) };
  return { settings: { ...formed.settings, bands: formed.settings.bands.slice(0, formed.settings.band_count) } };
}

function shownRead(read) {
  if (read.message !== undefined) return { message: read.message };
  const s = read.settings;
  const band = (b) => ({ kind: b.kind, freq_hz: hexOfDouble(b.freq_hz), gain_db: hexOfDouble(b.gain_db),
    bw_hz: hexOfDouble(b.bw_hz), q: hexOfDouble(b.q) });
  // The wrapper gives no band_count: its bands are the formed ones.
  return { settings: { sample_rate: hexOfDouble(s.sample_rate), level_rule: s.level_rule,
    gain_db: hexOfDouble(s.gain_db), band_count: s.bands.length, bands: used(s.bands.map(band)) } };
}

// Doubles that the library computes with the C library's math functions,
// which are emscripten's (musl) in the module and glibc's natively, and may
// differ in their last bits: a peaking band's bandwidth from octaves (log,
// sin, sinh), a shelf's midpoint from its corner and its Q from a slope
// (pow). These may lie up to kUlps apart; every other double is compared
// bit for bit, and so are the codes, the messages and the text written
// (whose numbers then differ only if the document's did).
const kUlps = 8;
const SHELVES = new Set([3, 4, 10, 11]);
const BAND_DOUBLE = /^(?:\.settings\.\w+\.settings|\.document|readSettings\.settings)\.bands\.(\d+)\.(\w+)$/;
const OCTAVES = 3;

function mathDouble(path, native) {
  const match = BAND_DOUBLE.exec(path);
  const band = match && native.document?.bands[Number(match[1])];
  if (!band) return false;
  const [, , field] = match;
  if (field === 'bw_hz' && band.width_form === OCTAVES) return true;
  return SHELVES.has(band.kind) && ['freq_hz', 'width', 'q'].includes(field);
}

// Two texts that differ only in numbers within kUlps of each other.
function nearTexts(a, b) {
  const number = /(-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)/i;
  const x = textOfHex(a).split(number);
  const y = textOfHex(b).split(number);
  return x.length === y.length && x.every((part, i) => part === y[i] ||
    (i % 2 === 1 && ulpDistance(Number(part), Number(y[i])) <= kUlps));
}

// The differences of one file: the module's functions against the native
// outcome, and the wrapper's readSettings against what that outcome implies.
// { found: [lines], near: [ulps of each math-function double apart] }.
function compareFile(formats, bytes, name, native) {
  const wasm = formats.outcome(bytes, name);
  const read = shownRead(formats.peq.readSettings(bytes, name, 48000));
  const all = [...differences(native, wasm), ...differences(expectedRead(native), read, 'readSettings')];
  const near = [];
  const found = [];
  for (const d of all) {
    const ulps = typeof d.native === 'string' && typeof d.wasm === 'string' && d.native.length === 16 &&
      mathDouble(d.path, native) ? ulpDistance(doubleOfHex(d.native), doubleOfHex(d.wasm)) : Infinity;
    if (ulps <= kUlps) near.push(ulps);
    else found.push(d);
  }
  // A written list whose numbers came from such doubles.
  if (near.length) {
    const text = found.findIndex((d) => d.path === '.list.text' && nearTexts(d.native, d.wasm));
    if (text >= 0) found.splice(text, 1);
    const needed = found.findIndex((d) => d.path === '.list.needed' && text >= 0);
    if (needed >= 0) found.splice(needed, 1);
  }
  return { wasm, found: found.map(shown), near };
}

function corpus() {
  rmSync(corpusDir, { recursive: true, force: true });
  const made = execFileSync(python, [corpusScript, corpusDir, String(mutants), String(seed)], { encoding: 'utf8' });
  const records = readFileSync(join(corpusDir, 'native.jsonl'), 'utf8').trimEnd().split('\n').map((line) => JSON.parse(line));
  return { made: made.trim(), records };
}

test('the module reads, forms and writes every file of the format corpus as the native library does', async (t) => {
  const formats = new ModuleFormats(await loadFrom(webDir));
  const { made, records } = corpus();
  const count = { files: 0, accepted: 0, refused: 0, identical: 0, listed: 0, listRefused: 0, near: 0, nearUlps: 0 };
  const byEncoding = [0, 0, 0];
  const formed = Object.fromEntries(['own', ...RATES].map((rate) => [rate, 0]));
  const reported = [];
  for (const { file, name, native } of records) {
    const bytes = readFileSync(join(corpusDir, file));
    const { found, near } = compareFile(formats, bytes, name, native);
    ++count.files;
    for (const ulps of near) {
      ++count.near;
      count.nearUlps = Math.max(count.nearUlps, ulps);
    }
    if (native.read.code === 0) {
      ++count.accepted;
      ++byEncoding[native.document.encoding];
      for (const rate of Object.keys(formed)) if (native.settings[rate].code === 0) ++formed[rate];
      if (native.list.code === 0) ++count.listed;
      else ++count.listRefused;
    } else {
      ++count.refused;
    }
    if (found.length === 0) ++count.identical;
    else if (reported.length < 5) reported.push(`${file} (name "${name}"): ${found.slice(0, 6).join('; ')}`);
  }
  t.diagnostic(`corpus: ${made}`);
  t.diagnostic(`${count.files} files: ${count.accepted} read (${byEncoding[0]} UTF-8, ${byEncoding[1]} UTF-16, ` +
    `${byEncoding[2]} Windows-1252), ${count.refused} refused; settings formed at the document's rate in ` +
    `${formed.own}, at ${RATES.map((r) => `${r} Hz in ${formed[r]}`).join(', ')}; filter lists written ` +
    `${count.listed}, refused ${count.listRefused}; identical in ${count.identical}` +
    (count.near ? `, but for ${count.near} math-function doubles up to ${count.nearUlps} ulp apart` : ''));
  assert.ok(count.accepted > 100 && count.refused > 100 && byEncoding.every((n) => n > 10), JSON.stringify(count));
  assert.deepEqual(reported, [], `${count.files - count.identical} files differ`);
});

// The comparison must be able to fail: a difference planted in a copy of the
// native outcome is reported at its place, and a few ulps are let through
// only in a double that a math function computes.
test('the comparison reports planted differences', async () => {
  const formats = new ModuleFormats(await loadFrom(webDir));
  const text = 'Preamp: -2 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2\nnote\n' +
    'Filter 2: ON LSC 6 dB Fc 100 Hz Gain 4 dB\nFilter 3: ON PK Fc 3000 Hz Gain 2 dB BW Oct 1\n';
  const bytes = new TextEncoder().encode(text);
  const base = formats.outcome(bytes, '');
  assert.equal(base.read.code, 0);
  assert.equal(base.document.band_count, 3);
  assert.match(textOfHex(base.notes.text), /line 3/);
  const planted = (change) => {
    const copy = structuredClone(base);
    change(copy);
    const { found, near } = compareFile(formats, bytes, '', copy);
    return [found.map((line) => line.split(':')[0]), near];
  };
  const nudge = (hex, ulps) => (BigInt(`0x${hex}`) + BigInt(ulps)).toString(16).padStart(16, '0');
  const at = (rate) => (o) => o.settings[rate].settings.bands;
  assert.deepEqual(planted(() => {}), [[], []]);
  assert.deepEqual(planted((o) => { o.document.bands[0].freq_hz = nudge(o.document.bands[0].freq_hz, 1); }),
    [['.document.bands.0.freq_hz'], []]);
  assert.deepEqual(planted((o) => { o.document.bands[1].freq_hz = nudge(o.document.bands[1].freq_hz, -1); }),
    [[], [1]]);
  assert.deepEqual(planted((o) => { o.document.bands[1].freq_hz = nudge(o.document.bands[1].freq_hz, 100); }),
    [['.document.bands.1.freq_hz'], []]);
  assert.deepEqual(planted((o) => { at('96000')(o)[2].bw_hz = nudge(at('96000')(o)[2].bw_hz, 2); }), [[], [2]]);
  assert.deepEqual(planted((o) => { at('96000')(o)[0].bw_hz = nudge(at('96000')(o)[0].bw_hz, 1); }),
    [['.settings.96000.settings.bands.0.bw_hz'], []]);
  assert.deepEqual(planted((o) => { at('48000')(o)[2].gain_db = ZERO; }),
    [['.settings.48000.settings.bands.2.gain_db', 'readSettings.settings.bands.2.gain_db'], []]);
  assert.deepEqual(planted((o) => { o.document.skipped_lines = [4]; }), [['.document.skipped_lines.0'], []]);
  assert.deepEqual(planted((o) => { o.notes.text = o.notes.text.replace(/33/, '34'); }), [['.notes.text'], []]);
  assert.deepEqual(planted((o) => { at('own')(o).push(at('own')(o)[0]); }), [['.settings.own.settings.bands.3'], []]);
  assert.deepEqual(planted((o) => { o.list.text = `${o.list.text.slice(0, -2)}0d`; }), [['.list.text'], []]);
  assert.deepEqual(planted((o) => { o.list.needed += 1; }), [['.list.needed'], []]);

  const refused = new TextEncoder().encode('Filter 1: ON XX Fc 100 Hz\n');
  const no = formats.outcome(refused, '');
  assert.equal(no.read.code, -30);
  const message = textOfHex(no.read.message);
  assert.ok(message.startsWith('line 1: '), message);
  const changed = { ...no, read: { ...no.read, message: no.read.message.replace(/^6c/, '4c') } };
  assert.deepEqual(compareFile(formats, refused, '', changed).found.map((line) => line.split(':')[0]),
    ['.read.message', 'readSettings.message']);
});
