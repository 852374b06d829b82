// The library's fit and measurement reader (include/peq/peq_fit.h) behind
// plain objects, beside the design wrapper (peq.js) whose module and field
// table it shares:
//
//   const fit = new PeqFit(peq);
//   const m = fit.readMeasurement(bytes, 'akg-k701.csv');  // { freq_hz, level_db } or { message }
//   const o = fit.optionsInit();                            // peq_fit_options_init's defaults
//   fit.prepare(m, target, o);                              // { ok: true } or { message, code, option }
//   peq.designDocument(settings);                           // the module's latest design ...
//   fit.designError(48000);                                 // ... its error: peq_fit_error, or null
//   fit.points();                                           // the grid's curves (peq_fit_points)
//   fit.fit(m, target, o, (fraction) => false);             // { fit } or { message, code, option }
//
// A response is { freq_hz, level_db } (arrays of numbers); a target of null
// is flat. Nothing here computes an error, an alignment or a default: each is
// the library's.
import { OK } from './peq.js';

// The kinds a fit may use (PEQ_FIT_KIND_*, a mask) and the code of a
// stopped fit, checked against the module's enum table when it loads.
export const FIT_KIND = Object.freeze({ PEAKING: 1, LOW_SHELF: 2, HIGH_SHELF: 4 });
export const FIT_CANCELLED = -43;
const ENUMS = [['PEQ_FIT_KIND_PEAKING', FIT_KIND.PEAKING], ['PEQ_FIT_KIND_LOW_SHELF', FIT_KIND.LOW_SHELF],
  ['PEQ_FIT_KIND_HIGH_SHELF', FIT_KIND.HIGH_SHELF], ['PEQ_FIT_CANCELLED', FIT_CANCELLED]];

const MESSAGE_BYTES = 1024;

// The module's enum table (web/peq_wasm_enums.c): name -> value.
function moduleEnums(m) {
  const countAt = m._malloc(4);
  const table = m._peq_wasm_enums(countAt);
  const count = m.HEAP32[countAt >> 2];
  m._free(countAt);
  const values = new Map();
  for (let i = 0; i < count; ++i) values.set(m.UTF8ToString(m.HEAP32[(table >> 2) + 2 * i]), m.HEAP32[(table >> 2) + 2 * i + 1]);
  return values;
}
// peq_read_measurement's result codes (peq_format.h); peq.js checks the
// module's numbers of both when it loads.
const FORMAT_BUFFER_TOO_SMALL = -31;

export class PeqFit {
  constructor(peq) {
    this.peq = peq;
    const m = peq.module;
    this.module = m;
    const members = (struct) => [...peq.fields].filter(([name]) => name.startsWith(`${struct}.`))
      .map(([name, field]) => [name.slice(struct.length + 1), field]);
    this.optionsMembers = members('fit_options');
    this.curveMembers = members('fit_curve');
    this.resultMembers = members('fit_result').filter(([name]) => name !== 'settings' && name !== 'design');
    this.errorMembers = members('fit_error');
    this.resultSettingsAt = peq.fields.get('fit_result.settings').offset;
    this.resultDesignAt = peq.fields.get('fit_result.design').offset;
    this.optionsAt = m._malloc(peq.fields.get('fit_options').offset);
    this.curvesAt = m._malloc(2 * peq.fields.get('fit_curve').offset);
    this.curveSize = peq.fields.get('fit_curve').offset;
    this.resultAt = m._malloc(peq.fields.get('fit_result').offset);
    this.errorAt = m._malloc(peq.fields.get('fit_error').offset);
    this.messageAt = m._malloc(MESSAGE_BYTES);
    this.countAt = m._malloc(4);
    if (!this.optionsAt || !this.curvesAt || !this.resultAt || !this.errorAt || !this.messageAt || !this.countAt) {
      throw new Error('the module has too little memory for the fit');
    }
    const enums = moduleEnums(m);
    for (const [name, value] of ENUMS) {
      if (enums.get(name) !== value) throw new Error(`peq_fit.js numbers ${name} ${value}, the module ${enums.get(name)}`);
    }
    this.workspace = 0; // made at the first use (a fit's workspace holds 7.5 MB)
    this.prepared = false;
  }

  ensureWorkspace() {
    if (!this.workspace) this.workspace = this.module._peq_fit_workspace_create();
    return this.workspace !== 0;
  }

  // A measurement or target file's bytes (a Uint8Array) read by the library
  // (peq_read_measurement, the formats and refusals of `peq fit`):
  // { freq_hz, level_db } (Float64Arrays), or { message } naming the line.
  readMeasurement(bytes, name) {
    const m = this.module;
    const nameBytes = new TextEncoder().encode(`${name ?? ''}\0`);
    const bytesAt = m._malloc(Math.max(1, bytes.length));
    const nameAt = m._malloc(nameBytes.length);
    let points = [0, 0];
    try {
      if (!bytesAt || !nameAt) return { message: 'the file does not fit in the module\'s memory' };
      m.HEAPU8.set(bytes, bytesAt);
      m.HEAPU8.set(nameBytes, nameAt);
      const ask = m._peq_read_measurement(bytesAt, bytes.length, nameAt, 0, 0, 0, this.countAt, this.messageAt,
        MESSAGE_BYTES);
      if (ask !== OK && ask !== FORMAT_BUFFER_TOO_SMALL) return { message: this.message(ask) };
      const count = m.HEAP32[this.countAt >> 2];
      points = [m._malloc(8 * count), m._malloc(8 * count)];
      if (!points[0] || !points[1]) return { message: 'the measurement does not fit in the module\'s memory' };
      const code = m._peq_read_measurement(bytesAt, bytes.length, nameAt, points[0], points[1], count, this.countAt,
        this.messageAt, MESSAGE_BYTES);
      if (code !== OK) return { message: this.message(code) };
      return {
        freq_hz: m.HEAPF64.slice(points[0] >> 3, (points[0] >> 3) + count),
        level_db: m.HEAPF64.slice(points[1] >> 3, (points[1] >> 3) + count),
      };
    } finally {
      m._free(bytesAt);
      m._free(nameAt);
      m._free(points[0]);
      m._free(points[1]);
    }
  }

  // Every option at the library's default (peq_fit_options_init), by the
  // field names of peq_fit_options (the callback aside).
  optionsInit() {
    this.module._peq_fit_options_init(this.optionsAt);
    return this.peq.readStruct(this.optionsAt, this.optionsMembers);
  }

  // The options into the module: the defaults, then every field `options`
  // gives; with `progress`, the module's callback (peq_wasm_fit.c).
  writeOptions(options, progress) {
    this.module._peq_fit_options_init(this.optionsAt);
    const given = this.optionsMembers.filter(([name]) => options[name] !== undefined && name !== 'size');
    this.peq.writeScalars(this.optionsAt, given, options);
    if (progress) this.module._peq_wasm_fit_options_progress(this.optionsAt);
  }

  // The two responses into the module, as peq_fit_curve structs at
  // curvesAt (the target's after the measurement's); calls `use(measurementAt,
  // targetAt or 0)` and frees the points afterwards.
  withCurves(measurement, target, use) {
    const m = this.module;
    const owned = [];
    const curve = (response, k) => {
      const n = response.freq_hz.length;
      const f = m._malloc(8 * Math.max(1, n));
      const y = m._malloc(8 * Math.max(1, n));
      owned.push(f, y);
      if (!f || !y) return 0;
      m.HEAPF64.set(response.freq_hz, f >> 3);
      m.HEAPF64.set(response.level_db, y >> 3);
      const at = this.curvesAt + k * this.curveSize;
      this.peq.writeScalars(at, this.curveMembers, { freq_hz: f, level_db: y, count: n });
      return at;
    };
    try {
      const measurementAt = curve(measurement, 0);
      const targetAt = target ? curve(target, 1) : 0;
      if (!measurementAt || (target && !targetAt)) return { message: 'the responses do not fit in the module\'s memory' };
      return use(measurementAt, targetAt);
    } finally {
      for (const at of owned) m._free(at);
    }
  }

  // The measurement and target on the fit's grid for these options
  // (peq_fit_prepare): { ok: true }, or { message, code } with the fit's own
  // refusal (an option out of range, a measurement it cannot use).
  prepare(measurement, target, options) {
    this.prepared = false;
    if (!this.ensureWorkspace()) return { message: 'the module has too little memory for the fit', code: -7 };
    this.writeOptions(options, false);
    return this.withCurves(measurement, target, (measurementAt, targetAt) => {
      const code = this.module._peq_fit_prepare(this.workspace, measurementAt, targetAt, this.optionsAt,
        this.messageAt, MESSAGE_BYTES);
      if (code !== OK) return { message: this.module.UTF8ToString(this.messageAt), code };
      this.prepared = true;
      return { ok: true };
    });
  }

  // The error of the module's latest design (peq.design or
  // peq.designDocument, at sampleRate) against the prepared measurement and
  // target (peq_fit_design_error): peq_fit_error's fields, or null when
  // nothing is prepared, the design was refused or the rate is another.
  designError(sampleRate) {
    if (!this.prepared) return null;
    const code = this.module._peq_fit_design_error(this.workspace, sampleRate, this.peq.resultAt, this.errorAt);
    return code === OK ? this.peq.readStruct(this.errorAt, this.errorMembers) : null;
  }

  // Whether the module's latest design (its result) is accepted and has
  // these words: the design designError would measure.
  holdsDesign(words) {
    const m = this.module;
    const result = this.peq.resultAt;
    const code = m.HEAP32[(result + this.peq.fields.get('result.code').offset) >> 2];
    const count = m.HEAP32[(result + this.peq.fields.get('result.word_count').offset) >> 2];
    if (code !== OK || count !== words.length) return false;
    const at = (result + this.peq.fields.get('result.words').offset) >> 1;
    return words.every((w, i) => m.HEAP16[at + i] === w);
  }

  // The curves on the grid of the latest fit or designError
  // (peq_fit_points): Float64Arrays freq_hz, measurement_db, target_db,
  // eq_db, ideal_eq_db, error_db; null for none.
  points() {
    const m = this.module;
    if (!this.workspace) return null;
    const count = m._peq_fit_points(this.workspace, 0, 0, 0, 0, 0, 0, 0);
    if (count <= 0) return null;
    const names = ['freq_hz', 'measurement_db', 'target_db', 'eq_db', 'ideal_eq_db', 'error_db'];
    const at = m._malloc(8 * count * names.length);
    if (!at) return null;
    try {
      const arrays = names.map((_, k) => at + 8 * count * k);
      m._peq_fit_points(this.workspace, ...arrays, count);
      return Object.fromEntries(names.map((name, k) => [name, m.HEAPF64.slice(arrays[k] >> 3, (arrays[k] >> 3) + count)]));
    } finally {
      m._free(at);
    }
  }

  // peq_fit: `options` as optionsInit gives them (any field left out at its
  // default); `progress(fraction)` (may be null) is called now and then, and
  // a true return stops the fit. { fit: { ...peq_fit_result's figures,
  // settings (shaped as peq.design takes them), words (the design's word
  // block), points (the grid's curves) } } or { message, code, option }.
  fit(measurement, target, options, progress = null) {
    const m = this.module;
    if (!this.ensureWorkspace()) return { message: 'the module has too little memory for the fit', code: -7 };
    this.prepared = false;
    this.writeOptions(options, true);
    m.onFitProgress = progress;
    try {
      return this.withCurves(measurement, target, (measurementAt, targetAt) => {
        const code = m._peq_fit(this.workspace, measurementAt, targetAt, this.optionsAt, this.resultAt,
          this.messageAt, MESSAGE_BYTES);
        const figures = this.peq.readStruct(this.resultAt, this.resultMembers);
        if (code !== OK) return { message: m.UTF8ToString(this.messageAt), code, option: figures.failing_option };
        const settings = this.peq.readStruct(this.resultAt + this.resultSettingsAt, this.peq.settingsMembers,
          this.peq.bandMembers);
        settings.bands = settings.bands.slice(0, settings.band_count);
        delete settings.band_count;
        const design = this.peq.readStruct(this.resultAt + this.resultDesignAt, this.peq.resultMembers);
        const words = Array.from(design.words.subarray(0, design.word_count));
        return { fit: { ...figures, settings, words, points: this.points() } };
      });
    } finally {
      m.onFitProgress = null;
    }
  }

  message(code) {
    const text = this.module.UTF8ToString(this.messageAt);
    return text || `${this.peq.resultString(code)} (code ${code})`;
  }
}
