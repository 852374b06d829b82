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
//   const file = peq.readSettings(bytes, 'room.txt', 48000);  // { settings, notes } or { message }
//   const list = peq.writeFilterList(settings);               // { text } or { message }
//   const json = peq.writeDesign(OUTPUT.JSON, settings);      // { text } or { message }
//   const notes = peq.designNotes(settings);                  // { notes: [line, ...] } or { message }
//   const figs = peq.designFigures(settings);                 // { figures } or { message }
//   peq.designCertain(settings)             // 1: the words are the native library's for sure
//   const d = peq.designDocument(settings);  // the command line's route: { result } or { message, band }
//   peq.settingsInit(), peq.bandInit(KIND.NOTCH, 60), peq.rates, peq.bandsMax  // the library's defaults
import createPeqModule from './peq_wasm.js';

// The public enums the wrapper and the page name, as include/peq/peq.h and
// peq_format.h number them. Each is checked against the module's own table
// when it loads (the kinds against web/peq_wasm_kinds.cpp, the others
// against web/peq_wasm_enums.c), so that a number here cannot drift from
// the library's.
export const KIND = Object.freeze({
  PEAKING: 0, LOWPASS: 1, HIGHPASS: 2, LOW_SHELF: 3, HIGH_SHELF: 4, NOTCH: 5, BANDPASS: 6, ALLPASS: 7,
  LOWPASS1: 8, HIGHPASS1: 9, LOW_SHELF1: 10, HIGH_SHELF1: 11,
});
export const LEVEL = Object.freeze({ NORMALISE: 0, KEEP_PEAK: 1 });
// The design's texts peq_write_design writes (PEQ_OUTPUT_*).
export const OUTPUT = Object.freeze({ JSON: 0, C_HEADER: 1, BIQUADS: 2, CSV: 3 });
export const OK = 0;
// PEQ_ROUNDING_* of peq.h, by the names a settings object's `rounding`
// takes (absent: nearest).
export const ROUNDING = Object.freeze({ nearest: 0, faithful: 1 });
const roundingOf = (settings) => ROUNDING[settings.rounding ?? 'nearest'];
// What a number typed into a field is in (PEQ_NUMBER_*: peq.readNumber).
export const NUMBER = Object.freeze({ PLAIN: 0, HZ: 1, DB: 2 });
// How a document band's width is given (PEQ_WIDTH_*).
const WIDTH = Object.freeze({ NONE: 0, BW_HZ: 1, Q: 2, BW_OCT: 3 });
// Result codes of peq_format.h.
const FORMAT_REFUSED = -30;
const FORMAT_BUFFER_TOO_SMALL = -31;
// Each number above but the kinds, by its C name.
const ENUMS = [
  ['PEQ_OK', OK], ['PEQ_LEVEL_NORMALISE', LEVEL.NORMALISE], ['PEQ_LEVEL_KEEP_PEAK', LEVEL.KEEP_PEAK],
  ['PEQ_OUTPUT_JSON', OUTPUT.JSON], ['PEQ_OUTPUT_C_HEADER', OUTPUT.C_HEADER], ['PEQ_OUTPUT_BIQUADS', OUTPUT.BIQUADS],
  ['PEQ_OUTPUT_CSV', OUTPUT.CSV], ['PEQ_WIDTH_NONE', WIDTH.NONE], ['PEQ_WIDTH_BW_HZ', WIDTH.BW_HZ],
  ['PEQ_WIDTH_Q', WIDTH.Q], ['PEQ_WIDTH_BW_OCT', WIDTH.BW_OCT], ['PEQ_NUMBER_PLAIN', NUMBER.PLAIN],
  ['PEQ_NUMBER_HZ', NUMBER.HZ], ['PEQ_NUMBER_DB', NUMBER.DB], ['PEQ_FORMAT_REFUSED', FORMAT_REFUSED], ['PEQ_FORMAT_BUFFER_TOO_SMALL', FORMAT_BUFFER_TOO_SMALL],
  ['PEQ_ROUNDING_NEAREST', ROUNDING.nearest], ['PEQ_ROUNDING_FAITHFUL', ROUNDING.faithful],
];
// Room for a refusal or the notes; longer text is cut by the library at a
// character boundary.
const MESSAGE_BYTES = 8192;
// Room a design text is first written into.
const DESIGN_TEXT_BYTES = 1 << 20;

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
// designs, each with its PEQ_KIND_ name, the library's name for it
// (peq_kind_name), the fields it reads (peq_kind_fields) and the share of
// its gain it has at its own frequency (peq_kind_gain_share).
function readKinds(module) {
  const countAt = module._malloc(4);
  const table = module._peq_wasm_kinds(countAt);
  const count = module.HEAP32[countAt >> 2];
  module._free(countAt);
  const kinds = [];
  for (let i = 0; i < count; ++i) {
    const at = (table >> 2) + i * 6;
    const [name, kind, label, hasGain, hasQ, hasBw] = module.HEAP32.slice(at, at + 6);
    kinds.push(Object.freeze({ name: module.UTF8ToString(name), kind, label: module.UTF8ToString(label),
      gain_db: hasGain === 1, q: hasQ === 1, bw_hz: hasBw === 1, gain_share: module._peq_kind_gain_share(kind) }));
  }
  return kinds;
}

// The module's table of enum values (web/peq_wasm_enums.c): name -> value.
function readEnums(module) {
  const countAt = module._malloc(4);
  const table = module._peq_wasm_enums(countAt);
  const count = module.HEAP32[countAt >> 2];
  module._free(countAt);
  const values = new Map();
  for (let i = 0; i < count; ++i) {
    const at = (table >> 2) + i * 2;
    values.set(module.UTF8ToString(module.HEAP32[at]), module.HEAP32[at + 1]);
  }
  return values;
}

// The library's supported rates (peq_supported_rates), ascending.
function readRates(module) {
  const count = module._peq_supported_rates(0);
  const at = module._malloc(8 * count);
  module._peq_supported_rates(at);
  const rates = Array.from(module.HEAPF64.subarray(at >> 3, (at >> 3) + count));
  module._free(at);
  return Object.freeze(rates);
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
    // The whole table, for the fit's wrapper (peq_fit.js).
    this.fields = fields;
    this.bandMembers = membersOf(fields, 'band');
    this.biquadMembers = membersOf(fields, 'biquad');
    this.settingsMembers = membersOf(fields, 'settings');
    this.resultMembers = membersOf(fields, 'result');
    this.settingsSize = fields.get('settings').offset;
    this.bandsAt = fields.get('settings.bands').offset;
    this.bandStride = fields.get('settings.bands').stride;
    // The most bands a design has: the length of peq_settings' band array.
    this.bandsMax = fields.get('settings.bands').count;
    this.rates = readRates(module);
    this.resultSize = fields.get('result').offset;
    this.idealAt = fields.get('curves.ideal_db').offset;
    this.curveLength = fields.get('curves.ideal_db').count;
    this.bandRowsAt = fields.get('curves.band_db').offset;
    this.settingsAt = module._malloc(this.settingsSize);
    this.resultAt = module._malloc(this.resultSize);
    this.curvesAt = module._malloc(fields.get('curves').offset);
    this.docBandMembers = membersOf(fields, 'doc_band');
    this.documentMembers = membersOf(fields, 'document');
    this.documentSize = fields.get('document').offset;
    this.documentAt = module._malloc(this.documentSize);
    // How a filter list was written (peq_read_settings_form), for its OFF
    // filters, and one band read from one of them (peq_read_off_filter).
    this.formAt = module._malloc(fields.get('doc_form').offset);
    this.formFiltersAt = fields.get('doc_form.filters').offset;
    this.formFiltersMax = fields.get('doc_form.filters').count;
    this.formFilterStride = fields.get('doc_form.filters').stride;
    this.formFilterLineAt = fields.get('filter_form.line').offset;
    this.formFilterBandAt = fields.get('filter_form.band').offset;
    this.formCountAt = fields.get('doc_form.filter_count').offset;
    this.offBandAt = module._malloc(fields.get('doc_band').offset);
    this.figuresMembers = membersOf(fields, 'figures');
    this.stageFiguresMembers = membersOf(fields, 'stage_figures');
    this.figuresSize = fields.get('figures').offset;
    this.messageAt = module._malloc(MESSAGE_BYTES);
    this.lengthAt = module._malloc(4);
    this.designedBytes = null; // the settings of the module's result, as peq_design read them
    this.designedRounding = null; // and its rounding (ROUNDING)
    this.optionsAt = module._malloc(8); // peq_design_options: rounding, without_curve (int32 each)
    this.workspace = module._peq_workspace_create();
    if (!this.settingsAt || !this.resultAt || !this.curvesAt || !this.documentAt || !this.formAt || !this.offBandAt || !this.messageAt ||
        !this.lengthAt || !this.optionsAt || !this.workspace) {
      throw new Error('the module has too little memory for a workspace');
    }
    // Each kind the library designs, { name, kind, gain_db, q, bw_hz }: the
    // last three say which of those fields it reads.
    this.kinds = readKinds(module);
    this.defaultBand = this.settingsInit().bands[0];
    for (const { name, kind } of this.kinds) {
      if (KIND[name] !== kind) throw new Error(`peq.js numbers kind ${name} ${KIND[name]}, the module ${kind}`);
    }
    if (this.kinds.length !== Object.keys(KIND).length) throw new Error('peq.js and the module differ in kinds');
    const enums = readEnums(module);
    for (const [name, value] of ENUMS) {
      if (enums.get(name) !== value) throw new Error(`peq.js numbers ${name} ${value}, the module ${enums.get(name)}`);
    }
  }

  // Designs `settings` ({ sample_rate, level_rule, gain_db, bands: [...],
  // band_count (optional, else bands.length) }; a band's missing fields are
  // 0) and returns the whole result. Refusals come back as result codes,
  // never as exceptions.
  design(settings) {
    this.designInModule(settings);
    return this.readStruct(this.resultAt, this.resultMembers);
  }

  // Every setting at the library's default (peq_settings_init), shaped as
  // design() takes them: { sample_rate, level_rule, gain_db, bands (all
  // of peq_settings' bands, each peq_band_init's) }.
  settingsInit() {
    this.module._peq_settings_init(this.settingsAt);
    const settings = this.readStruct(this.settingsAt, this.settingsMembers, this.bandMembers);
    delete settings.band_count;
    return settings;
  }

  // A band of `kind` at `freq_hz` with the library's defaults for it
  // (peq_band_init): { kind, freq_hz, gain_db, bw_hz, q }. A kind the
  // library does not know gives its peaking defaults, as peq_band_init does.
  bandInit(kind, freq_hz) {
    const at = this.settingsAt + this.bandsAt;
    this.module._peq_band_init(at, kind, freq_hz);
    return this.readStruct(at, this.bandMembers);
  }

  // The design of `settings` (shaped as design() takes them) the way the
  // command line designs a file: the settings as the document the writers
  // take (writeDocument), formed and checked by peq_document_settings, then
  // peq_design; a design peq_design refuses is worded by the library
  // (peq_design_refusal), as the command line words it. { result } (shaped
  // as design()'s), or { message (the library's words), band (the index in
  // settings.bands of the band refused, or -1), code (the result code where
  // peq_design refused) }.
  designDocument(settings) {
    const m = this.module;
    const formed = this.formInModule(settings);
    if (formed !== OK) return { message: this.formatMessage(formed), band: this.refusedBand(settings) };
    this.designFormed(roundingOf(settings));
    const result = this.readStruct(this.resultAt, this.resultMembers);
    if (result.code === OK) return { result };
    m._peq_design_refusal(this.settingsAt, this.resultAt, this.messageAt, MESSAGE_BYTES);
    const message = m.UTF8ToString(this.messageAt);
    const band = result.failing_band >= 0 && result.failing_band < settings.bands.length ? result.failing_band : -1;
    return { message, band, code: result.code };
  }

  // `settings` formed the command line's way into the module's settings:
  // as the document the writers take (writeDocument, left in the module's
  // document), then peq_document_settings, whose code this returns (its
  // refusal in the message buffer).
  formInModule(settings) {
    this.writeDocument(settings);
    return this.module._peq_document_settings(this.documentAt, this.settingsAt, this.messageAt, MESSAGE_BYTES);
  }

  // peq_design of the settings formInModule formed, into the module's
  // result; their bytes are kept, so that a text of the same settings
  // (designNotes, writeDesign) can take that result as it is. A faithful
  // `rounding` (ROUNDING) designs through peq_design_with_options.
  designFormed(rounding = ROUNDING.nearest) {
    const m = this.module;
    if (rounding === ROUNDING.nearest) {
      m._peq_design(this.workspace, this.settingsAt, this.resultAt);
    } else {
      m.HEAP32[this.optionsAt >> 2] = rounding;
      m.HEAP32[(this.optionsAt >> 2) + 1] = 0;
      m._peq_design_with_options(this.workspace, this.settingsAt, this.optionsAt, this.resultAt);
    }
    this.designedBytes = m.HEAPU8.slice(this.settingsAt, this.settingsAt + this.settingsSize);
    this.designedRounding = rounding;
  }

  // Forms `settings` (formInModule) and designs them unless the module's
  // result is already of them (compared as the bytes of the peq_settings
  // formed): { same } or { message } with peq_document_settings' refusal.
  ensureDesigned(settings) {
    const m = this.module;
    const formed = this.formInModule(settings);
    if (formed !== OK) return { message: this.formatMessage(formed) };
    const bytes = m.HEAPU8.subarray(this.settingsAt, this.settingsAt + this.settingsSize);
    const same = this.designedBytes !== null && bytes.every((byte, i) => byte === this.designedBytes[i]) &&
      this.designedRounding === roundingOf(settings);
    if (!same) this.designFormed(roundingOf(settings));
    return { same };
  }

  // The band of `settings` that peq_document_settings refuses, or -1 for a
  // refusal of the whole (the rate, the gain, the band count): the message
  // names the band in the library's words, this gives its place. The first
  // band refused alone, with the same rate, rule and gain, once those pass
  // with the library's default band.
  refusedBand(settings) {
    const passes = (bands) => {
      this.writeDocument({ ...settings, bands });
      return this.module._peq_document_settings(this.documentAt, this.settingsAt, this.messageAt, MESSAGE_BYTES) === OK;
    };
    const { bands } = settings;
    if (bands.length === 0 || bands.length > this.bandsMax || !passes([this.defaultBand])) return -1;
    return bands.findIndex((band) => !passes([band]));
  }

  // peq_design of `settings` as they are into the module's result.
  // A `rounding` of 'faithful' designs through peq_design_with_options.
  designInModule(settings) {
    this.writeSettings(settings);
    this.designFormed(roundingOf(settings));
    this.designedBytes = null;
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

  // A settings file's bytes (a Uint8Array) read by the library
  // (peq_read_settings_form, then peq_document_settings): { settings (shaped
  // as design() takes them), notes (the lines the reader skipped or
  // assumed, "" for none), widths, lines, off, offRefused }, or { message }
  // with the library's refusal naming the line; `widths` (documentWidths)
  // says how the file gave each peaking band's width, `lines` each band's
  // line. A filter list's OFF filters, each read by peq_read_off_filter and
  // formed alone by peq_document_settings at the same rate: `off`, one
  // { band (shaped as settings.bands' are), width, line } each, and
  // `offRefused`, the library's words for each filter that gives no band
  // (fields that do not read, a band the library does not take, type None).
  // `name` chooses JSON by a ".json" ending, as the command line does;
  // `sampleRate` is the rate for a file that gives none (a filter list).
  readSettings(bytes, name, sampleRate) {
    const m = this.module;
    const nameBytes = new TextEncoder().encode(`${name ?? ''}\0`);
    const bytesAt = m._malloc(Math.max(1, bytes.length));
    const nameAt = m._malloc(nameBytes.length);
    try {
      if (!bytesAt || !nameAt) return { message: 'the file does not fit in the module\'s memory' };
      m.HEAPU8.set(bytes, bytesAt);
      m.HEAPU8.set(nameBytes, nameAt);
      const read = m._peq_read_settings_form(bytesAt, bytes.length, name ? nameAt : 0, this.documentAt,
        this.formAt, this.messageAt, MESSAGE_BYTES);
      if (read !== OK) return { message: this.formatMessage(read) };
      m._peq_document_notes(this.documentAt, this.messageAt, MESSAGE_BYTES, this.lengthAt);
      const notes = m.UTF8ToString(this.messageAt);
      const widths = this.documentWidths();
      const lines = this.documentBands().map((band) => band.line);
      const offRead = this.offFilters();
      const rate = this.field(this.documentAt, 'has_rate');
      if (!m.HEAP32[rate >> 2]) {
        m.HEAP32[rate >> 2] = 1;
        m.HEAPF64[this.field(this.documentAt, 'sample_rate') >> 3] = sampleRate;
      }
      const fileRate = m.HEAPF64[this.field(this.documentAt, 'sample_rate') >> 3];
      const code = m._peq_document_settings(this.documentAt, this.settingsAt, this.messageAt, MESSAGE_BYTES);
      if (code !== OK) return { message: this.formatMessage(code) };
      const settings = this.readStruct(this.settingsAt, this.settingsMembers, this.bandMembers);
      settings.bands = settings.bands.slice(0, settings.band_count);
      delete settings.band_count;
      const off = [];
      const offRefused = offRead.refused;
      for (const band of offRead.bands) {
        const formed = this.formOffBand(band, fileRate);
        if (formed.band) off.push({ band: formed.band, width: this.widthOf(band), line: band.line });
        else offRefused.push(this.lineRefusal(bytesAt, bytes.length, band.line, formed.message));
      }
      return { settings, notes, widths, lines, off, offRefused };
    } finally {
      m._free(bytesAt);
      m._free(nameAt);
    }
  }

  // The bands of the OFF filters of the form in the module (peq_read_off_filter):
  // { bands (document bands), refused (the library's words for the others) }.
  offFilters() {
    const m = this.module;
    const count = Math.min(m.HEAP32[(this.formAt + this.formCountAt) >> 2], this.formFiltersMax);
    const bands = [];
    const refused = [];
    for (let f = 0; f < count; ++f) {
      const at = this.formAt + this.formFiltersAt + f * this.formFilterStride;
      if (m.HEAP32[(at + this.formFilterBandAt) >> 2] >= 0) continue;
      if (m._peq_read_off_filter(this.formAt, f, this.offBandAt, this.messageAt, MESSAGE_BYTES) === OK) {
        bands.push(this.readStruct(this.offBandAt, this.docBandMembers));
      } else {
        refused.push(m.UTF8ToString(this.messageAt));
      }
    }
    return { bands, refused };
  }

  // One document band formed alone at `sampleRate` (peq_document_settings):
  // { band } shaped as settings.bands' are, or { message }.
  formOffBand(band, sampleRate) {
    const m = this.module;
    m.HEAPU8.fill(0, this.documentAt, this.documentAt + this.documentSize);
    this.writeStruct(this.documentAt, this.documentMembers, { has_rate: 1, sample_rate: sampleRate, band_count: 1 },
      this.docBandMembers, [band]);
    const code = m._peq_document_settings(this.documentAt, this.settingsAt, this.messageAt, MESSAGE_BYTES);
    if (code !== OK) return { message: this.formatMessage(code) };
    return { band: this.readStruct(this.settingsAt + this.bandsAt, this.bandMembers) };
  }

  // `reason` on line `line` of the file at bytesAt, as the readers word a
  // line's refusal (peq_line_refusal).
  lineRefusal(bytesAt, length, line, reason) {
    const m = this.module;
    const text = new TextEncoder().encode(`${reason}\0`);
    const reasonAt = m._malloc(text.length);
    if (!reasonAt) return reason;
    try {
      m.HEAPU8.set(text, reasonAt);
      return m._peq_line_refusal(bytesAt, length, line, reasonAt, this.messageAt, MESSAGE_BYTES) === OK
        ? m.UTF8ToString(this.messageAt) : reason;
    } finally {
      m._free(reasonAt);
    }
  }

  // The document's bands in the module, as peq_doc_band objects.
  documentBands() {
    const m = this.module;
    const { offset, stride, count: held } = this.documentMembers.find(([n]) => n === 'bands')[1];
    const count = Math.min(m.HEAP32[this.field(this.documentAt, 'band_count') >> 2], held);
    const at = this.documentAt + offset;
    return Array.from({ length: count }, (_, k) => this.readStruct(at + k * stride, this.docBandMembers));
  }

  // How the document in the module gives each peaking band's width, as the
  // page keeps it: { width_form: 'q', q } or { width_form: 'bw_oct', bw_oct }
  // ({} for a bandwidth in Hz and for the other kinds).
  documentWidths() {
    return this.documentBands().map((band) => this.widthOf(band));
  }

  // The same of one document band.
  widthOf(band) {
    if (band.kind !== KIND.PEAKING) return {};
    if (band.width_form === WIDTH.Q) return { width_form: 'q', q: band.width };
    if (band.width_form === WIDTH.BW_OCT) return { width_form: 'bw_oct', bw_oct: band.width };
    return {};
  }

  // A peaking band's width in each of its forms, from the one it is kept in
  // (band.width_form: 'bw_hz' or absent, 'q', 'bw_oct'), at `sampleRate`:
  // { bw_hz, q, bw_oct }, NaN where the library refuses the conversion. The
  // bandwidth in Hz is peq_document_settings' of the band; octaves and Q
  // convert by peq_q_to_octaves and peq_octaves_to_q; a bandwidth in Hz is
  // the Q freq_hz / q, the relation the document's forming and the filter
  // list's writer hold.
  peakingWidths(band, sampleRate) {
    const form = band.width_form ?? 'bw_hz';
    const out = { bw_hz: NaN, q: NaN, bw_oct: NaN, [form]: band[form] };
    if (form !== 'bw_hz') {
      this.writeDocument({ sample_rate: sampleRate, level_rule: LEVEL.KEEP_PEAK, gain_db: 0, bands: [band] });
      if (this.module._peq_document_settings(this.documentAt, this.settingsAt, this.messageAt, MESSAGE_BYTES) === OK) {
        out.bw_hz = this.readStruct(this.settingsAt + this.bandsAt, this.bandMembers).bw_hz;
      }
    }
    if (form === 'bw_hz') out.q = band.freq_hz / band.bw_hz;
    else if (form === 'bw_oct') out.q = this.convertWidth('_peq_octaves_to_q', band.bw_oct, band.freq_hz, sampleRate);
    if (form !== 'bw_oct') out.bw_oct = this.convertWidth('_peq_q_to_octaves', out.q, band.freq_hz, sampleRate);
    return out;
  }

  // A number typed into a field (`unit`: NUMBER.*), read by the library as
  // the filter-list reader reads numbers (peq_read_number: a decimal comma,
  // "1k", "2.5 kHz", "-3 dB"): { value } or { message } with its refusal.
  readNumber(text, unit) {
    const m = this.module;
    const bytes = new TextEncoder().encode(`${text}\0`);
    const textAt = m._malloc(bytes.length);
    const valueAt = m._malloc(8);
    try {
      if (!textAt || !valueAt) return { message: "the text does not fit in the module's memory" };
      m.HEAPU8.set(bytes, textAt);
      const code = m._peq_read_number(textAt, unit, valueAt, this.messageAt, MESSAGE_BYTES);
      return code === OK ? { value: m.HEAPF64[valueAt >> 3] } : { message: this.formatMessage(code) };
    } finally {
      m._free(textAt);
      m._free(valueAt);
    }
  }

  // peq_octaves_to_q or peq_q_to_octaves (`name`): the result, or NaN where
  // the library refuses it.
  convertWidth(name, width, freq_hz, sampleRate) {
    const m = this.module;
    const at = m._malloc(8);
    try {
      const code = m[name](width, freq_hz, sampleRate, at, this.messageAt, MESSAGE_BYTES);
      return code === OK ? m.HEAPF64[at >> 3] : NaN;
    } finally {
      m._free(at);
    }
  }

  // The filter list of `settings` (shaped as design() takes them), written
  // by the library (peq_write_filter_list_off): { text }, or { message } with
  // the library's refusal (a kind the format has no code for). Each band's
  // width goes in the form its kind reads: a peaking band's bandwidth in
  // Hz, the others' Q; a band whose `on` is false is an OFF filter.
  writeFilterList(settings, header = null) {
    const m = this.module;
    this.writeDocument(settings);
    const bands = settings.bands ?? [];
    const headerBytes = header === null ? null : new TextEncoder().encode(`${header}\0`);
    const headerAt = headerBytes ? m._malloc(headerBytes.length) : 0;
    const offAt = m._malloc(4 * Math.max(1, bands.length));
    try {
      if ((headerBytes && !headerAt) || !offAt) return { message: "the filter list does not fit in the module's memory" };
      if (headerBytes) m.HEAPU8.set(headerBytes, headerAt);
      bands.forEach((band, k) => { m.HEAP32[(offAt >> 2) + k] = band.on === false ? 1 : 0; });
      return this.writeText('the filter list', (outAt, size) => m._peq_write_filter_list_off(this.documentAt, offAt, 0,
        headerAt, outAt, size, this.lengthAt, this.messageAt, MESSAGE_BYTES));
    } finally {
      if (headerAt) m._free(headerAt);
      m._free(offAt);
    }
  }

  // One of the design's texts (OUTPUT.*: the JSON, the C header, the biquad
  // lines, the curve's CSV), written by the library (peq_write_design) for
  // `settings` as writeFilterList takes them: { text } or { message } with
  // the library's refusal. The settings go the command line's way
  // (formInModule, then peq_design unless the module's result is already of
  // them), so that the text is of exactly these settings whatever the latest
  // design was; `name` is the C header's array name (null: peq_coef),
  // `origin` the input's name for its first comment (null: none).
  writeDesign(output, settings, { name = null, origin = null } = {}) {
    const m = this.module;
    const designed = this.ensureDesigned(settings);
    if (designed.message) return { message: designed.message };
    const strings = [name, origin].map((text) => (text === null ? null : new TextEncoder().encode(`${text}\0`)));
    const [nameAt, originAt] = strings.map((bytes) => (bytes ? m._malloc(bytes.length) : 0));
    try {
      if (strings[0]) m.HEAPU8.set(strings[0], nameAt);
      if (strings[1]) m.HEAPU8.set(strings[1], originAt);
      // The JSON and the CSV hold the 4096-point curve (about 200 kB): room
      // for them at once, since writing one costs as much as sizing it.
      // A faithful design's texts say so (peq_write_design_rounded).
      const faithful = roundingOf(settings) === ROUNDING.faithful;
      return this.writeText('the text', (outAt, size) => (faithful
        ? m._peq_write_design_rounded(output, this.documentAt, this.resultAt, ROUNDING.faithful, nameAt, originAt,
          outAt, size, this.lengthAt, this.messageAt, MESSAGE_BYTES)
        : m._peq_write_design(output, this.documentAt, this.resultAt, nameAt, originAt, outAt, size,
          this.lengthAt, this.messageAt, MESSAGE_BYTES)), DESIGN_TEXT_BYTES);
    } finally {
      if (nameAt) m._free(nameAt);
      if (originAt) m._free(originAt);
    }
  }

  // The library's notes on the design of `settings` (peq_design_notes, as
  // writeFilterList takes them): { notes: [one line each; none: []] }, or
  // { message } where the library refuses the design. The module's result
  // is taken when it is of these settings (the latest designDocument() of
  // them, as the page's is); otherwise they are designed first.
  designNotes(settings) {
    const m = this.module;
    const designed = this.ensureDesigned(settings);
    if (designed.message) return { message: designed.message };
    // A refused design has no notes (peq_design_notes refuses it): its code says why.
    const code = m.HEAP32[(this.resultAt + this.resultMembers.find(([n]) => n === 'code')[1].offset) >> 2];
    if (code !== OK) return { message: `${this.resultString(code)} (code ${code})` };
    // peq_design_notes writes no message of its own.
    m.HEAPU8[this.messageAt] = 0;
    const written = this.writeText('the notes', (outAt, size) => (roundingOf(settings) === ROUNDING.faithful
      ? m._peq_design_notes_rounded(this.documentAt, this.resultAt, ROUNDING.faithful, outAt, size, this.lengthAt)
      : m._peq_design_notes(this.documentAt, this.resultAt, outAt, size, this.lengthAt)));
    if (written.message) return { message: written.message };
    return { notes: written.text === '' ? [] : written.text.split('\n') };
  }

  // The library's figures of the design of `settings` (peq_design_figures,
  // peq_format.h): { figures } shaped like peq_figures (stages: the first
  // stage_count of its peq_stage_figures), or { message } where the library
  // refuses the design. The module's result is taken as designNotes takes it.
  designFigures(settings) {
    const m = this.module;
    this.ensureDesigned(settings);
    const code = m.HEAP32[(this.resultAt + this.resultMembers.find(([n]) => n === 'code')[1].offset) >> 2];
    if (code !== OK) return { message: `${this.resultString(code)} (code ${code})` };
    this.writeDocument(settings);
    const at = m._malloc(this.figuresSize);
    if (!at) return { message: "the figures do not fit in the module's memory" };
    try {
      const written = m._peq_design_figures(this.documentAt, this.resultAt, at);
      // Refused where the writers refuse the design, which say why.
      if (written === FORMAT_REFUSED) return { message: this.writeDesign(OUTPUT.C_HEADER, settings).message };
      if (written !== OK) return { message: `${this.resultString(written)} (code ${written})` };
      const figures = this.readStruct(at, this.figuresMembers, this.stageFiguresMembers);
      figures.stages = figures.stages.slice(0, figures.stage_count);
      return { figures };
    } finally {
      m._free(at);
    }
  }

  // Whether the module's words for `settings` (shaped as design() takes
  // them, designed the command line's way) are certain to be the native
  // library's (peq_wasm_design_certain, web/peq_wasm_certainty.cpp): 1, 0
  // when some maths result one step away moves a word, -1 when the check
  // could not run (no memory) or the settings are refused before a design.
  designCertain(settings) {
    if (this.ensureDesigned(settings).message) return -1;
    return this.module._peq_wasm_design_certain(this.settingsAt, this.resultAt);
  }

  // `settings` as the document the writers take: the bands in the form
  // each kind reads (a peaking band's width as its width_form keeps it, the
  // others' Q, no width for the first-order kinds), with the rate, level
  // rule and gain.
  writeDocument(settings) {
    const kinds = new Map(this.kinds.map((info) => [info.kind, info]));
    const bands = (settings.bands ?? []).map((band) => {
      const reads = kinds.get(band.kind) ?? {};
      // A peaking band's width in the form the page keeps it (a bandwidth in
      // Hz unless width_form says Q or octaves).
      const peaking = band.width_form === 'q' ? [WIDTH.Q, band.q]
        : band.width_form === 'bw_oct' ? [WIDTH.BW_OCT, band.bw_oct] : [WIDTH.BW_HZ, band.bw_hz];
      const width = reads.bw_hz ? peaking : reads.q ? [WIDTH.Q, band.q] : [WIDTH.NONE, 0];
      return { kind: band.kind, freq_hz: band.freq_hz, gain_db: reads.gain_db ? band.gain_db : 0,
        width_form: width[0], width: width[1] };
    });
    this.module.HEAPU8.fill(0, this.documentAt, this.documentAt + this.documentSize);
    this.writeStruct(this.documentAt, this.documentMembers, {
      has_rate: 1, sample_rate: settings.sample_rate, has_level_rule: 1, level_rule: settings.level_rule,
      has_gain: 1, gain_db: settings.gain_db, band_count: bands.length,
    }, this.docBandMembers, bands);
  }

  // A writer's text by the library's buffer convention: `write(outAt,
  // size)` returns a code, and the length in lengthAt; a text too long for
  // the buffer (`room` bytes) is written again into one of its length.
  // { text, bytes (the UTF-8 as written) } or { message }.
  writeText(what, write, room = 4096) {
    const m = this.module;
    let size = room;
    for (;;) {
      const outAt = m._malloc(size + 1);
      if (!outAt) return { message: `${what} does not fit in the module's memory` };
      try {
        const code = write(outAt, size + 1);
        const length = m.HEAP32[this.lengthAt >> 2] >>> 0;
        if (code === OK) {
          const bytes = m.HEAPU8.slice(outAt, outAt + length);
          return { text: new TextDecoder().decode(bytes), bytes };
        }
        if (code !== FORMAT_BUFFER_TOO_SMALL) return { message: this.formatMessage(code) };
        size = length;
      } finally {
        m._free(outAt);
      }
    }
  }

  // The refusal in the message buffer, or the result code's own text.
  formatMessage(code) {
    const text = this.module.UTF8ToString(this.messageAt);
    return code === FORMAT_REFUSED && text ? text : `${this.resultString(code)} (code ${code})`;
  }

  // Where a scalar field of the document at `base` lives.
  field(base, name) {
    return base + this.documentMembers.find(([n]) => n === name)[1].offset;
  }

  writeSettings(settings) {
    const m = this.module;
    m.HEAPU8.fill(0, this.settingsAt, this.settingsAt + this.settingsSize);
    const bands = settings.bands ?? [];
    const values = { ...settings, band_count: settings.band_count ?? bands.length };
    this.writeStruct(this.settingsAt, this.settingsMembers, values, this.bandMembers, bands);
  }

  // Writes a struct's scalars from `values` and its one array of structs
  // (members `nested`) from `rows`.
  writeStruct(base, members, values, nested, rows) {
    for (const [name, field] of members) {
      if (field.type === STRUCT) {
        const n = Math.min(rows.length, field.count);
        for (let k = 0; k < n; ++k) this.writeScalars(base + field.offset + k * field.stride, nested, rows[k]);
      } else if (field.count === 1) {
        this.writeScalars(base, [[name, field]], values);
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

  // A struct as an object; its arrays of structs have the members `nested`.
  readStruct(base, members, nested = this.biquadMembers) {
    const m = this.module;
    const out = {};
    for (const [name, field] of members) {
      const at = base + field.offset;
      if (field.type === STRUCT) {
        out[name] = Array.from({ length: field.count },
          (_, i) => this.readStruct(at + i * field.stride, nested));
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
