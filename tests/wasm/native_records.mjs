// The records that native_results writes (see native_results.cpp): each a
// seed, the settings and the native library's whole result, read into
// objects shaped like those of the page's wrapper (web/peq.js).
import { spawn } from 'node:child_process';

import { hexOfDouble } from './support.mjs';

// The stream's record (native_results.cpp), as [name, type, count]; the
// machines the suite runs on are little-endian, like the stream.
const BAND = [['kind', 'i32'], ['freq_hz', 'f64'], ['gain_db', 'f64'], ['bw_hz', 'f64'], ['q', 'f64']];
export const BIQUAD = [['b0', 'f64'], ['b1', 'f64'], ['b2', 'f64'], ['a1', 'f64'], ['a2', 'f64']];
const SETTINGS = [['sample_rate', 'f64'], ['level_rule', 'i32'], ['gain_db', 'f64'], ['band_count', 'i32'],
  ['bands', BAND, 16]];
export const RESULT = [['code', 'i32'], ['failing_band', 'i32'], ['word_count', 'i32'], ['words', 'i16', 163],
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

const TYPED = { f64: Float64Array, i32: Int32Array, i16: Int16Array };

// Reads `layout` from `view` at `reader.at` into an object shaped like the
// wrapper's: arrays of numbers as typed arrays, arrays of structs as arrays.
function readLayout(view, reader, layout) {
  const out = {};
  for (const [name, type, count] of layout) {
    if (typeof type !== 'string') {
      out[name] = Array.from({ length: count }, () => readLayout(view, reader, type));
      continue;
    }
    const at = reader.at;
    reader.at += SIZE[type] * (count ?? 1);
    if (count !== undefined) {
      // A copy of the bytes, aligned for the typed array (the stream is packed).
      const start = view.byteOffset + at;
      out[name] = new TYPED[type](view.buffer.slice(start, start + SIZE[type] * count));
    } else if (type === 'f64') {
      out[name] = view.getFloat64(at, true);
    } else if (type === 'i32') {
      out[name] = view.getInt32(at, true);
    } else {
      out[name] = view.getInt16(at, true);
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

// The records of `program` (native_results) run with `args`, one at a time
// as it writes them; `input`, if given, is written to its standard input.
export async function* nativeRecords(program, args, input = null) {
  const child = spawn(program, args, { stdio: [input === null ? 'ignore' : 'pipe', 'pipe', 'inherit'] });
  if (input !== null) child.stdin.end(input);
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


// Settings as one line of native_results' input: rate, level rule, gain,
// band count, then kind, frequency, gain, bandwidth and Q of each band;
// doubles as the hex digits of their bits, so that nothing is rounded.
export function settingsLine(settings) {
  const bands = settings.bands ?? [];
  const count = settings.band_count ?? bands.length;
  const fields = [hexOfDouble(settings.sample_rate), settings.level_rule, hexOfDouble(settings.gain_db), count];
  for (const b of bands.slice(0, 16)) {
    fields.push(b.kind ?? 0, ...['freq_hz', 'gain_db', 'bw_hz', 'q'].map((name) => hexOfDouble(b[name] ?? 0)));
  }
  return fields.join(' ');
}
