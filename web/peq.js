// The library's WebAssembly module behind plain objects: settings go in as
// an object shaped like peq_settings, the result comes out as an object
// shaped like peq_result (the same field names as include/peq/peq.h), and
// nothing outside this file knows where a field lives in the module's memory.
//
//   import { loadPeq, KIND } from './peq.js';
//   const peq = await loadPeq();            // in node: loadPeq({ wasmBinary })
//   const r = peq.design({ sample_rate: 48000, level_rule: 0, gain_db: 0,
//                          bands: [{ kind: KIND.PEAKING, freq_hz: 1000, gain_db: 6, bw_hz: 500 }] });
//   r.code, r.words.subarray(0, r.word_count), r.curve_db, ...
//   const c = peq.bandCurves(48000, 1);     // that design unquantised: c.ideal_db, c.band_db[k]
import createPeqModule from './peq_wasm.js';

// Band kinds and level rules, as peq.h numbers them; the kinds are checked
// against the module's own table when it loads (see Peq.kinds).
export const KIND = Object.freeze({
  PEAKING: 0, LOWPASS: 1, HIGHPASS: 2, LOW_SHELF: 3, HIGH_SHELF: 4, NOTCH: 5, BANDPASS: 6, ALLPASS: 7,
  LOWPASS1: 8, HIGHPASS1: 9, LOW_SHELF1: 10, HIGH_SHELF1: 11,
});
export const LEVEL = Object.freeze({ NORMALISE: 0, KEEP_PEAK: 1 });
export const OK = 0;
export const BANDS_MAX = 16;

// Element types of the module's field table (web/peq_wasm_fields.c).
const I16 = 1;
const I32 = 2;
const F64 = 3;
const STRUCT = 4;

// The module's field table: name -> { offset, type, count, stride }; a
// struct's own name maps to its size in `offset`.
function readFields(module) {
  const countAt = module._malloc(4);
  const table = module._peq_wasm_fields(countAt);
  const count = module.HEAP32[countAt >> 2];
  module._free(countAt);
  const fields = new Map();
  for (let i = 0; i < count; ++i) {
    const at = (table >> 2) + i * 5;
    const [name, offset, type, n, stride] = module.HEAP32.slice(at, at + 5);
    fields.set(module.UTF8ToString(name), { offset, type, count: n, stride });
  }
  return fields;
}

// The module's kind table (web/peq_wasm_kinds.cpp): the kinds peq_design
// accepts and the fields each reads, from the library's own tests.
function readKinds(module) {
  const countAt = module._malloc(4);
  const table = module._peq_wasm_kinds(countAt);
  const count = module.HEAP32[countAt >> 2];
  module._free(countAt);
  const kinds = [];
  for (let i = 0; i < count; ++i) {
    const at = (table >> 2) + i * 5;
    const [name, kind, hasGain, hasQ, hasBw] = module.HEAP32.slice(at, at + 5);
    kinds.push(Object.freeze({ name: module.UTF8ToString(name), kind, gain_db: hasGain === 1, q: hasQ === 1,
      bw_hz: hasBw === 1 }));
  }
  return kinds;
}

// The fields of one struct, "result.words" -> ["words", {...}], in table order.
function membersOf(fields, struct) {
  const prefix = `${struct}.`;
  return [...fields].filter(([name]) => name.startsWith(prefix))
    .map(([name, field]) => [name.slice(prefix.length), field]);
}

export class Peq {
  constructor(module) {
    this.module = module;
    const fields = readFields(module);
    this.bandMembers = membersOf(fields, 'band');
    this.biquadMembers = membersOf(fields, 'biquad');
    this.settingsMembers = membersOf(fields, 'settings');
    this.resultMembers = membersOf(fields, 'result');
    this.settingsSize = fields.get('settings').offset;
    this.resultSize = fields.get('result').offset;
    this.idealAt = fields.get('curves.ideal_db').offset;
    this.curveLength = fields.get('curves.ideal_db').count;
    this.bandRowsAt = fields.get('curves.band_db').offset;
    this.settingsAt = module._malloc(this.settingsSize);
    this.resultAt = module._malloc(this.resultSize);
    this.curvesAt = module._malloc(fields.get('curves').offset);
    this.workspace = module._peq_workspace_create();
    if (!this.settingsAt || !this.resultAt || !this.curvesAt || !this.workspace) {
      throw new Error('the module has too little memory for a workspace');
    }
    // Each kind the library designs, { name, kind, gain_db, q, bw_hz }: the
    // last three say which of those fields it reads.
    this.kinds = readKinds(module);
    for (const { name, kind } of this.kinds) {
      if (KIND[name] !== kind) throw new Error(`peq.js numbers kind ${name} ${KIND[name]}, the module ${kind}`);
    }
    if (this.kinds.length !== Object.keys(KIND).length) throw new Error('peq.js and the module differ in kinds');
  }

  // Designs `settings` ({ sample_rate, level_rule, gain_db, bands: [...],
  // band_count (optional, else bands.length) }; a band's missing fields are
  // 0) and returns the whole result. Refusals come back as result codes,
  // never as exceptions.
  design(settings) {
    this.writeSettings(settings);
    this.module._peq_design(this.workspace, this.settingsAt, this.resultAt);
    return this.readStruct(this.resultAt, this.resultMembers);
  }

  // peq_band_curves on the result of the latest design() call, designed at
  // sampleRate with bandCount bands: { code, ideal_db (the designed bands'
  // cascade at the level of the DSP chain), band_db: [each band alone] },
  // Float64Arrays on the curve's frequencies; the arrays only when code is 0.
  bandCurves(sampleRate, bandCount) {
    const m = this.module;
    const code = m._peq_band_curves(this.workspace, sampleRate, this.resultAt, this.curvesAt);
    if (code !== OK) return { code };
    const n = this.curveLength;
    const ideal = (this.curvesAt + this.idealAt) >> 3;
    const rows = (this.curvesAt + this.bandRowsAt) >> 3;
    return {
      code,
      ideal_db: m.HEAPF64.slice(ideal, ideal + n),
      band_db: Array.from({ length: bandCount }, (_, k) => m.HEAPF64.slice(rows + k * n, rows + (k + 1) * n)),
    };
  }

  // peq_result_string: the English description of a result code.
  resultString(code) {
    return this.module.UTF8ToString(this.module._peq_result_string(code));
  }

  version() {
    return this.module._peq_version();
  }

  writeSettings(settings) {
    const m = this.module;
    m.HEAPU8.fill(0, this.settingsAt, this.settingsAt + this.settingsSize);
    const bands = settings.bands ?? [];
    const values = { ...settings, band_count: settings.band_count ?? bands.length };
    for (const [name, field] of this.settingsMembers) {
      if (field.type === STRUCT) {
        const n = Math.min(bands.length, field.count);
        for (let k = 0; k < n; ++k) {
          this.writeScalars(this.settingsAt + field.offset + k * field.stride, this.bandMembers, bands[k]);
        }
      } else {
        this.writeScalars(this.settingsAt, [[name, field]], values);
      }
    }
  }

  writeScalars(base, members, values) {
    const m = this.module;
    for (const [name, field] of members) {
      const value = values[name] ?? 0;
      const at = base + field.offset;
      if (field.type === F64) m.HEAPF64[at >> 3] = value;
      else if (field.type === I32) m.HEAP32[at >> 2] = value;
      else throw new Error(`settings field ${name} of unexpected type`);
    }
  }

  readStruct(base, members) {
    const m = this.module;
    const out = {};
    for (const [name, field] of members) {
      const at = base + field.offset;
      if (field.type === STRUCT) {
        out[name] = Array.from({ length: field.count },
          (_, i) => this.readStruct(at + i * field.stride, this.biquadMembers));
      } else if (field.count === 1) {
        out[name] = field.type === F64 ? m.HEAPF64[at >> 3] : m.HEAP32[at >> 2];
      } else if (field.type === F64) {
        out[name] = m.HEAPF64.slice(at >> 3, (at >> 3) + field.count);
      } else if (field.type === I32) {
        out[name] = m.HEAP32.slice(at >> 2, (at >> 2) + field.count);
      } else if (field.type === I16) {
        out[name] = m.HEAP16.slice(at >> 1, (at >> 1) + field.count);
      }
    }
    return out;
  }
}

// The module and its wrapper. In a browser the .wasm file is fetched from
// beside peq_wasm.js; node has no fetch of files, so there the caller reads
// the bytes and passes them as `wasmBinary`.
export async function loadPeq({ wasmBinary } = {}) {
  const module = await createPeqModule(wasmBinary ? { wasmBinary } : {});
  return new Peq(module);
}
