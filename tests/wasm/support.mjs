// What the wasm suite's node programs share: loading the module from a
// build directory, bit patterns of doubles, the fixture's FNV-1a digest, and
// the record of how far the module's doubles lie from the native ones.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// The wrapper and module as the page serves them from `dir` (the web
// directory of the wasm build).
export async function loadFrom(dir) {
  const { loadPeq } = await import(pathToFileURL(join(dir, 'peq.js')).href);
  return loadPeq({ wasmBinary: readFileSync(join(dir, 'peq_wasm.wasm')) });
}

// An unsigned number from the environment (decimal, or hex with 0x) as a
// BigInt, or the default; as the differential test reads PEQ_DIFF_*.
export function envNumber(name, fallback) {
  const text = process.env[name];
  if (text === undefined || text === '') return BigInt(fallback);
  try {
    return BigInt(text);
  } catch {
    throw new Error(`${name}=${text} is not a number`);
  }
}

const scratch = new DataView(new ArrayBuffer(8));

// The 16 hex digits of a double's IEEE bit pattern, and back.
export function hexOfDouble(value) {
  scratch.setFloat64(0, value);
  return scratch.getBigUint64(0).toString(16).padStart(16, '0');
}

export function doubleOfHex(hex) {
  scratch.setBigUint64(0, BigInt(`0x${hex}`));
  return scratch.getFloat64(0);
}

const bits = new Float64Array(2);
const halves = new Uint32Array(bits.buffer);

// Distance in units in the last place between two finite doubles of the
// same sign (the order of their bit patterns), else Infinity; exact below
// 2^53, which is all a report needs.
export function ulpDistance(a, b) {
  if (Object.is(a, b) || (Number.isNaN(a) && Number.isNaN(b))) return 0;
  if (!Number.isFinite(a) || !Number.isFinite(b) || Math.sign(a) !== Math.sign(b)) return Infinity;
  bits[0] = a;
  bits[1] = b;
  // Little-endian halves: [low a, high a, low b, high b].
  return Math.abs((halves[1] - halves[3]) * 4294967296 + (halves[0] - halves[2]));
}

// 64-bit FNV-1a over bytes, as tests/support/design_draw.cpp computes it,
// in two 32-bit halves: prime = 2^40 + 0x1b3.
export class Fnv1a64 {
  constructor() {
    this.hi = 0xcbf29ce4;
    this.lo = 0x84222325;
  }

  update(bytes) {
    let { hi, lo } = this;
    for (let i = 0; i < bytes.length; ++i) {
      lo = (lo ^ bytes[i]) >>> 0;
      const low = lo * 0x1b3;
      const carry = Math.floor(low / 4294967296);
      hi = (hi * 0x1b3 + carry + ((lo << 8) >>> 0)) % 4294967296;
      lo = low % 4294967296;
    }
    this.hi = hi;
    this.lo = lo;
    return this;
  }

  hex() {
    return this.hi.toString(16).padStart(8, '0') + this.lo.toString(16).padStart(8, '0');
  }
}

// The digest of doubles as their little-endian bit patterns.
export function digestOfDoubles(values) {
  const copy = Float64Array.from(values);
  return new Fnv1a64().update(new Uint8Array(copy.buffer)).hex();
}

// How far a double may lie from the native one. The module's cos, sin, pow,
// log10 and complex log are emscripten's, each within an ulp or so of
// glibc's but often not the same (about one unit-circle table entry in
// thirty differs). Most doubles then differ in their last bits only; but the
// response of a section whose poles sit a few hertz from 0 Hz is a small
// difference of terms near 1 close to its corner, and there a last-bit
// difference of z grows by up to eight orders of magnitude (a high-pass at
// 1.2 Hz, Q 2, at 88.2 kHz: its peak 8e-8 apart). The bounds lie ten times
// above the largest differences seen on 20000 seeded designs and on the golden fixture (2.5e-6 dB, 7.7e-8
// relative).
export const DB_TOLERANCE = 3e-5;
export const RELATIVE_TOLERANCE = 1e-6;

// Whether the module's double `wasm` is close enough to the native `native`;
// `isDb` when both are levels in dB.
export function withinTolerance(native, wasm, isDb) {
  if (Object.is(native, wasm) || (Number.isNaN(native) && Number.isNaN(wasm))) return true;
  const delta = Math.abs(native - wasm);
  return isDb ? delta <= DB_TOLERANCE : delta <= RELATIVE_TOLERANCE * Math.abs(native);
}

// The largest differences seen between the module's doubles and the native
// ones: in dB for levels in dB (the largest also among levels above
// -100 dB, where a curve is looked at), relative for other doubles, and in
// units in the last place for both.
export class Differences {
  constructor() {
    this.doublesCompared = 0;
    this.doublesDiffering = 0;
    this.largest = { db: [0, ''], dbAbove100: [0, ''], relative: [0, ''], ulp: [0, ''] };
  }

  keep(kind, value, shown) {
    if (value > this.largest[kind][0]) this.largest[kind] = [value, shown()];
  }

  // One double; `where` names it (a string, or a function that gives the
  // name, called only when the double is kept); `isDb` when it is a level
  // in dB.
  note(where, native, wasm, isDb) {
    ++this.doublesCompared;
    if (Object.is(native, wasm) || (Number.isNaN(native) && Number.isNaN(wasm))) return;
    ++this.doublesDiffering;
    const shown = () => `${typeof where === 'function' ? where() : where}: native ${native}, wasm ${wasm}`;
    this.keep('ulp', ulpDistance(native, wasm), shown);
    const delta = Math.abs(native - wasm);
    if (isDb) {
      this.keep('db', delta, shown);
      if (native > -100) this.keep('dbAbove100', delta, shown);
    } else {
      this.keep('relative', delta / Math.abs(native), shown);
    }
  }

  // A double found equal without note().
  noteEqual() {
    ++this.doublesCompared;
  }

  summary() {
    const line = (label, kind, format) => {
      const [value, where] = this.largest[kind];
      return `${label} ${format(value)}${where ? ` (${where})` : ''}`;
    };
    const e = (v) => v.toExponential(2);
    return [
      `${this.doublesDiffering} of ${this.doublesCompared} doubles differ`,
      line('largest difference in dB:', 'db', (v) => `${e(v)} dB`),
      line('largest difference in dB at levels above -100 dB:', 'dbAbove100', (v) => `${e(v)} dB`),
      line('largest relative difference of other doubles:', 'relative', e),
      line('largest distance:', 'ulp', (v) => `${v} ulp`),
    ];
  }
}
