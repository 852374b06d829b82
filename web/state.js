// The page's one state object and the changes made to it. Handlers change
// the state through these functions and ask for a redraw; render.js draws
// everything from the state. Every default and limit comes from the
// library through the wrapper (peq.settingsInit, peq.bandInit, peq.kinds,
// peq.bandsMax), and every design goes the command line's way
// (peq.designDocument).
import { KIND } from './peq.js';

// A band as the table holds it: every kind's fields are kept, so that a
// change of kind and back loses nothing; `on` leaves a band out of the
// design without deleting it. The fields not given are the library's
// defaults for the kind at that frequency (peq_band_init); a field the kind
// does not read takes the default of a kind that reads it (a low-pass's Q,
// a peaking band's bandwidth), so that another kind chosen in the table
// starts from the library's defaults too.
export function makeBand(peq, kind, freq_hz, given = {}) {
  const own = peq.bandInit(kind, freq_hz);
  const reads = peq.kinds.find((info) => info.kind === kind) ?? {};
  const q = reads.q ? own.q : peq.bandInit(KIND.LOWPASS, freq_hz).q;
  const bw_hz = reads.bw_hz ? own.bw_hz : peq.bandInit(KIND.PEAKING, freq_hz).bw_hz;
  return { kind, freq_hz: own.freq_hz, gain_db: own.gain_db, bw_hz, q, on: true, ...given };
}

// A new peaking band at `freq_hz` (null: the library's default frequency).
export function newBand(state, freq_hz, given = {}) {
  return { ...state.bandInit(KIND.PEAKING, freq_hz ?? state.defaultFreqHz), ...given };
}

// The page's example design, the library's settings defaults (rate, level
// rule, gain) with five bands, each at the library's defaults for its kind
// but for the gains and the peaking band's bandwidth.
function exampleSettings(peq) {
  const { sample_rate, level_rule, gain_db } = peq.settingsInit();
  return {
    sample_rate, level_rule, gain_db, rounding: 'nearest',
    bands: [
      makeBand(peq, KIND.HIGHPASS, 30),
      makeBand(peq, KIND.LOW_SHELF, 120, { gain_db: 4 }),
      makeBand(peq, KIND.PEAKING, 1000, { gain_db: -3, bw_hz: 700 }),
      makeBand(peq, KIND.HIGH_SHELF, 6000, { gain_db: 2.5 }),
      makeBand(peq, KIND.LOWPASS, 18000),
    ],
  };
}

// `peq`: the wrapper (web/peq.js), whose kind table says the fields each
// kind reads.
export function initialState(peq) {
  const defaults = peq.settingsInit();
  return {
    kinds: new Map(peq.kinds.map((info) => [info.kind, info])),
    bandsMax: peq.bandsMax,
    // A band's defaults by kind and frequency (peq_band_init), and the
    // frequency of the library's default band (peq_settings_init's).
    bandInit: (kind, freq_hz) => makeBand(peq, kind, freq_hz),
    defaultFreqHz: defaults.bands[0].freq_hz,
    settings: exampleSettings(peq),
    // The last design the library accepted: peq_result as an object, with
    // `curves` (peq_band_curves: ideal_db, band_db[k]), `bandOf` (the
    // table index of each designed band k; bands that are off are left out)
    // and `notes` (peq_design_notes, one line each; null while a drag goes
    // on, when `earlierNotes` holds those of the design before it).
    result: null,
    refusal: null,  // { text, band } while the settings are refused
    addressError: null, // why the page's address could not be read, until the next change
    // What an import or download said (notes or the library's refusal):
    // { text, tone: 'info' | 'error' }, until the next change or message.
    notice: null,
    // Whether the module's words of the design on screen are certain
    // (peq_wasm_design_certain): true, false, or null while a drag goes on.
    certain: true,
    // The library's figures of the design on screen (peq_design_figures:
    // each stage's headroom), null until the design settles.
    figures: null,
    view: { rangeDb: 48 }, // the plot's dB range (its zoom)
    selected: -1,   // band index in the table, or -1
    cursorHz: null, // the frequency under the pointer, for the readout
    drag: null,     // { band, axes } while a handle is dragged
    history: [],    // { settings, what } before each change, the latest last (undo)
    lastChange: null, // what the latest remembered change was, to merge a drag's moves
    widths: [],     // per band: a peaking band's { bw_hz, q, bw_oct } (redesign), else null
    timing: { designMs: 0, curvesMs: 0, notesMs: 0, renderMs: 0 },
  };
}

// Values that the plot's handles set are rounded, so that the table shows
// them exactly as the library gets them.
export function roundTo(value, decimals) {
  const scale = 10 ** decimals;
  return Math.round(value * scale) / scale;
}

// Designs the state's settings the command line's way (peq.designDocument:
// the document's checks, then the design, and for a refused band the
// library's reason): a design the library accepts becomes the result; a
// refused one leaves the last good result in place and names the band (by
// its place in the table) where the library names one.
// The notes take about as long as the design (the library evaluates the
// quantised chain and the ideal response at 2000 points to find where they
// part): during a drag they wait for its end (updateNotes). So does the
// faithful rounding, some twenty times the nearest one's design: a drag
// shows the nearest rounding's words, and updateNotes designs the faithful
// ones when it ends.
export function redesign(state, peq) {
  state.widths = peakingWidths(state, peq);
  const enabled = [];
  state.settings.bands.forEach((band, index) => { if (band.on) enabled.push(index); });
  const rounding = state.drag ? 'nearest' : roundingOf(state.settings);
  const designed = designWith(state, peq, state.settings, enabled, rounding);
  if (designed.result) {
    const { result } = designed;
    result.bandOf = enabled;
    result.rounding = rounding;
    // The settings designed, for the page's address: it keeps the design
    // whose curve and words are on screen.
    result.settings = structuredClone(state.settings);
    result.notes = null;
    result.earlierNotes = state.result ? state.result.notes ?? state.result.earlierNotes : [];
    state.result = result;
    state.refusal = null;
    state.certain = null;
    state.figures = null;
    if (!state.drag) settle(state, peq);
  } else {
    state.refusal = { text: designed.message, band: designed.band >= 0 ? enabled[designed.band] : -1 };
  }
}

const roundingOf = (settings) => settings.rounding ?? 'nearest';

// The design of the bands `enabled` of `settings` in `rounding`, with the
// band curves and the times: peq.designDocument's answer.
function designWith(state, peq, settings, enabled, rounding) {
  const start = performance.now();
  const designed = peq.designDocument({ ...designedSettings(settings, enabled), rounding });
  state.timing.designMs = performance.now() - start;
  if (designed.result) {
    const curvesStart = performance.now();
    const curves = peq.bandCurves(settings.sample_rate, enabled.length);
    designed.result.curves = curves.code === 0 ? curves : null;
    state.timing.curvesMs = performance.now() - curvesStart;
  }
  return designed;
}

// Each peaking band's width in all three forms (peq.peakingWidths), for the
// table to show beside the one the band is kept in; null for other kinds.
function peakingWidths(state, peq) {
  const rate = state.settings.sample_rate;
  return state.settings.bands.map((band) => (band.kind === KIND.PEAKING ? peq.peakingWidths(band, rate) : null));
}

// The settings peq_design gets for the page's: the bands that are on
// (table indices `enabled`), in the page's rounding.
function designedSettings(settings, enabled) {
  const { sample_rate, level_rule, gain_db, rounding } = settings;
  return { sample_rate, level_rule, gain_db, rounding, bands: enabled.map((index) => settings.bands[index]) };
}

// The design on screen (the last good one), its bands that are on: what
// the downloads write.
export function shownDesign(state) {
  return designedSettings(state.result.settings, state.result.bandOf);
}

// The same with its bands switched off too (each with its `on`): what the
// filter list writes, those as OFF filters.
export function shownSettings(state) {
  const { sample_rate, level_rule, gain_db, rounding, bands } = state.result.settings;
  return { sample_rate, level_rule, gain_db, rounding, bands };
}

// One change of the settings without the drawing: remember the settings
// before it (see remember for `kind`), apply it, design.
// `what` names the change for the undo button ("move band 2").
export function applyChange(state, peq, mutate, kind = null, what = 'change') {
  remember(state, kind, what);
  state.addressError = null;
  state.notice = null;
  mutate();
  redesign(state, peq);
}

// What the page asks of a design once it settles (a drag's end, any other
// change), not on every drag step: its notes, its figures (each stage's
// headroom) and whether its words are certain.
export function settle(state, peq) {
  updateNotes(state, peq);
  const r = state.result;
  if (!r || state.certain !== null) return;
  const settings = designedSettings(r.settings, r.bandOf);
  const figures = peq.designFigures(settings);
  state.figures = figures.figures ?? null;
  state.certain = peq.designCertain(settings) !== 0;
}

// The library's notes on the last good design, where they are not there yet
// (after a drag). The module still holds that design's result unless an
// edit since was refused; then it designs the same settings again.
export function updateNotes(state, peq) {
  const r = state.result;
  if (!r || r.notes !== null) return;
  if (r.rounding !== roundingOf(r.settings)) {
    // The design a drag left in the nearest rounding, in the page's (the
    // library refuses in neither rounding what it takes in the other).
    const designed = designWith(state, peq, r.settings, r.bandOf, roundingOf(r.settings));
    if (designed.result) {
      const { settings, bandOf, earlierNotes } = r;
      state.result = Object.assign(designed.result, { settings, bandOf, earlierNotes, notes: null,
        rounding: roundingOf(settings) });
    }
  }
  updateShownNotes(state, peq);
}

function updateShownNotes(state, peq) {
  const r = state.result;
  const start = performance.now();
  const written = peq.designNotes(designedSettings(r.settings, r.bandOf));
  // The library refuses no design it accepted; were it to, the page says so.
  r.notes = written.notes ?? [`no notes: ${written.message}`];
  r.earlierNotes = null;
  state.timing.notesMs = performance.now() - start;
}

// The page's settings for those the library read from a file
// (Peq.readSettings): each band on, the fields its kind does not read at
// the library's defaults for it.
// `widths`: per band, how the file gave a peaking band's width
// (peq.readSettings' widths: { width_form, q } or { width_form, bw_oct }).
// `read`: the rest of what peq.readSettings gave: `lines` (each band's
// line) and `off` (the OFF filters' bands), which join the bands switched
// off, all in the order of the file's lines, as many as the table holds
// (the bands that are on first); `left` gets the lines of those left out.
export function settingsOfFile(state, settings, widths = [], read = {}, left = []) {
  const { sample_rate, level_rule, gain_db } = settings;
  const pageBand = (given, width) => {
    const band = { ...given, ...width };
    const defaults = state.bandInit(band.kind, band.freq_hz);
    const kept = (name) => (band[name] !== 0 ? band[name] : defaults[name]);
    // A peaking width given as Q or in octaves stays in that form.
    const form = band.width_form ? { width_form: band.width_form, [band.width_form]: band[band.width_form] } : {};
    return { ...defaults, gain_db: band.gain_db, bw_hz: kept('bw_hz'), q: kept('q'), ...form };
  };
  const lines = read.lines ?? [];
  const rows = settings.bands.map((given, k) => ({ band: pageBand(given, widths[k]), line: lines[k] ?? 0 }));
  const room = Math.max(0, state.bandsMax - rows.length);
  (read.off ?? []).forEach((off, k) => {
    if (k < room) rows.push({ band: { ...pageBand(off.band, off.width), on: false }, line: off.line });
    else left.push(off.line);
  });
  rows.sort((a, b) => a.line - b.line);
  return { sample_rate, level_rule, gain_db, rounding: roundingOf(state.settings), bands: rows.map((row) => row.band) };
}

// A settings file's bytes read by the library and taken as one change
// (`change`: applyChange, or the page's, which also redraws), or its
// refusal in the file message; a file without a rate is read at the page's.
export function importFile(state, peq, bytes, name, change) {
  const read = peq.readSettings(bytes, name, state.settings.sample_rate);
  if (read.message) {
    state.addressError = null;
    state.notice = { text: `Import refused: ${name}: ${read.message}. The page keeps the design it had.`, tone: 'error' };
  } else {
    const left = [];
    change(() => loadSettings(state, settingsOfFile(state, read.settings, read.widths, read, left)), null, `import ${name}`);
    const said = read.notes ? read.notes.split('\n') : [];
    const off = (read.off ?? []).map((band) => band.line).filter((line) => !left.includes(line));
    if (off.length) said.push(`OFF filters imported as bands switched off (line${off.length > 1 ? 's' : ''} ${off.join(', ')})`);
    for (const refusal of read.offRefused ?? []) said.push(`not imported as a band: ${refusal}`);
    if (left.length) said.push(`OFF filters not imported: the table holds ${state.bandsMax} bands (line${left.length > 1 ? 's' : ''} ${left.join(', ')})`);
    state.notice = { text: `Imported ${name}${said.length ? `: ${said.join('; ')}` : ''}.`, tone: 'info' };
  }
  return read;
}

// Takes the settings of a design read from the page's address or a file.
export function loadSettings(state, settings) {
  state.settings = settings;
  state.selected = -1;
  state.addressError = null;
}

export function addBand(state, band) {
  if (state.settings.bands.length >= state.bandsMax) return false;
  state.settings.bands.push(band);
  state.selected = state.settings.bands.length - 1;
  return true;
}

export function removeBand(state, index) {
  if (index < 0 || index >= state.settings.bands.length) return;
  state.settings.bands.splice(index, 1);
  if (state.selected === index) state.selected = -1;
  else if (state.selected > index) state.selected -= 1;
}

const HISTORY_MAX = 200;

// Keeps the settings as they are before a change, unless the change
// continues the previous one (`kind` equal and not null: the moves of one
// drag, the wheel steps on one band), so that one undo takes back the whole.
export function remember(state, kind = null, what = 'change') {
  if (kind !== null && kind === state.lastChange) return;
  state.lastChange = kind;
  state.history.push({ settings: structuredClone(state.settings), what });
  if (state.history.length > HISTORY_MAX) state.history.shift();
}

// Back to the settings before the latest change: what it took back, or null
// when there is none.
export function undo(state) {
  const previous = state.history.pop();
  if (!previous) return null;
  state.settings = previous.settings;
  state.lastChange = null;
  if (state.selected >= state.settings.bands.length) state.selected = -1;
  return previous.what;
}

// What the next undo takes back, or null.
export function undoLabel(state) {
  return state.history.at(-1)?.what ?? null;
}

// The share of its gain that a band has at its own frequency, where its
// handle sits, as the library gives it (peq_kind_gain_share: all of it for
// a peaking band, half for a shelf); `kinds` is state.kinds.
export function gainShareAtFrequency(kinds, kind) {
  return kinds.get(kind)?.gain_share ?? 0;
}

// A peaking band's width form: the field that holds its width.
export function widthForm(band) {
  return band.width_form ?? 'bw_hz';
}

// Moves band `index` to a frequency and, for a kind with a gain, to the
// gain whose level at that frequency is `level_db`, keeping its width as
// it is kept (a peaking band's bandwidth in Hz follows the frequency, so
// that its Q stays; its Q or octaves stay as they are).
export function moveBand(state, index, freq_hz, level_db) {
  const band = state.settings.bands[index];
  const q = state.widths[index]?.q ?? NaN;
  band.freq_hz = roundTo(freq_hz, 1);
  if (state.kinds.get(band.kind)?.gain_db) band.gain_db = roundTo(level_db / gainShareAtFrequency(state.kinds, band.kind), 1);
  if (band.kind === KIND.PEAKING && widthForm(band) === 'bw_hz' && Number.isFinite(q) && q > 0) {
    band.bw_hz = roundTo(band.freq_hz / q, 2);
  }
}

// Whether band `index` has a width for sharpenBand to change.
export function hasWidth(state, index) {
  const info = state.kinds.get(state.settings.bands[index].kind);
  return Boolean(info && (info.q || info.bw_hz));
}

// Sharpens (steps > 0) or widens a band by 10 % a step: its Q, or a
// peaking band's width in the form it is kept (bandwidth in Hz or octaves
// divided, Q multiplied); from the band's width now, or from `from` ({
// bw_hz, q, bw_oct }: where a Shift-drag started, so that steps need not
// be whole).
export function sharpenBand(state, index, steps, from = null) {
  const band = state.settings.bands[index];
  const start = from ?? band;
  const factor = 1.1 ** steps;
  const form = band.kind === KIND.PEAKING ? widthForm(band) : 'q';
  if (form === 'bw_hz') band.bw_hz = Math.max(0.01, roundTo(start.bw_hz / factor, 2));
  else if (form === 'bw_oct') band.bw_oct = Math.max(0.001, roundTo(start.bw_oct / factor, 4));
  else band.q = Math.max(0.001, roundTo(start.q * factor, 3));
}
