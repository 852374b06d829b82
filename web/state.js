// The page's one state object and the changes made to it. Handlers change
// the state through these functions and ask for a redraw; render.js draws
// everything from the state.
import { BANDS_MAX, KIND, LEVEL } from './peq.js';

export const RATES = [44100, 48000, 88200, 96000];

// A band as the table holds it: every kind's fields are kept, so that a
// change of kind and back loses nothing; `on` leaves a band out of the
// design without deleting it.
export function makeBand(kind, freq_hz, { gain_db = 0, bw_hz = freq_hz / 1.41, q = 0.707, on = true } = {}) {
  return { kind, freq_hz, gain_db, bw_hz: roundTo(bw_hz, 2), q, on };
}

// `kinds`: the module's kind table (Peq.kinds), which says the fields each
// kind reads.
export function initialState(kinds) {
  return {
    kinds: new Map(kinds.map((info) => [info.kind, info])),
    settings: {
      sample_rate: 48000,
      level_rule: LEVEL.NORMALISE,
      gain_db: 0,
      rounding: 'nearest',
      bands: [
        makeBand(KIND.HIGHPASS, 30),
        makeBand(KIND.LOW_SHELF, 120, { gain_db: 4 }),
        makeBand(KIND.PEAKING, 1000, { gain_db: -3, bw_hz: 700 }),
        makeBand(KIND.HIGH_SHELF, 6000, { gain_db: 2.5 }),
        makeBand(KIND.LOWPASS, 18000),
      ],
    },
    // The last design the library accepted: peq_result as an object, with
    // `curves` (peq_band_curves: ideal_db, band_db[k]), `bandOf` (the
    // table index of each designed band k; bands that are off are left out)
    // and `notes` (peq_design_notes, one line each; null while a drag goes
    // on, when `earlierNotes` holds those of the design before it).
    result: null,
    refusal: null,  // { code, text, band } while the settings are refused
    addressError: null, // why the page's address could not be read, until the next change
    fileMessage: null, // what an import or download said (notes or the library's refusal), until the next change
    selected: -1,   // band index in the table, or -1
    cursorHz: null, // the frequency under the pointer, for the readout
    drag: null,     // { band, axes } while a handle is dragged
    history: [],    // earlier settings, the latest last (undo)
    lastChange: null, // what the latest remembered change was, to merge a drag's moves
    timing: { designMs: 0, curvesMs: 0, notesMs: 0, renderMs: 0 },
  };
}

// Values that the plot's handles set are rounded, so that the table shows
// them exactly as the library gets them.
export function roundTo(value, decimals) {
  const scale = 10 ** decimals;
  return Math.round(value * scale) / scale;
}

// Designs the state's settings: a design the library accepts becomes the
// result; a refused one leaves the last good result in place and names the
// band (by its place in the table) where the library names one.
// The notes take about as long as the design (the library evaluates the
// quantised chain and the ideal response at 2000 points to find where they
// part): during a drag they wait for its end (updateNotes).
export function redesign(state, peq) {
  const enabled = [];
  state.settings.bands.forEach((band, index) => { if (band.on) enabled.push(index); });
  const start = performance.now();
  const result = peq.design(designedSettings(state.settings, enabled));
  state.timing.designMs = performance.now() - start;
  if (result.code === 0) {
    const curvesStart = performance.now();
    const curves = peq.bandCurves(state.settings.sample_rate, enabled.length);
    result.curves = curves.code === 0 ? curves : null;
    state.timing.curvesMs = performance.now() - curvesStart;
    result.bandOf = enabled;
    // The settings designed, for the page's address: it keeps the design
    // whose curve and words are on screen.
    result.settings = structuredClone(state.settings);
    result.notes = null;
    result.earlierNotes = state.result ? state.result.notes ?? state.result.earlierNotes : [];
    state.result = result;
    state.refusal = null;
    if (!state.drag) updateNotes(state, peq);
  } else {
    const band = result.failing_band >= 0 ? enabled[result.failing_band] : -1;
    state.refusal = { code: result.code, text: peq.resultString(result.code), band };
  }
}

// The settings peq_design gets for the page's: the bands that are on
// (table indices `enabled`).
function designedSettings(settings, enabled) {
  const { sample_rate, level_rule, gain_db, rounding } = settings;
  return { sample_rate, level_rule, gain_db, rounding, bands: enabled.map((index) => settings.bands[index]) };
}

// The library's notes on the last good design, where they are not there yet
// (after a drag). The module still holds that design's result unless an
// edit since was refused; then it designs the same settings again.
export function updateNotes(state, peq) {
  const r = state.result;
  if (!r || r.notes !== null) return;
  const start = performance.now();
  const written = peq.designNotes(designedSettings(r.settings, r.bandOf));
  // The library refuses no design it accepted; were it to, the page says so.
  r.notes = written.notes ?? [`no notes: ${written.message}`];
  r.earlierNotes = null;
  state.timing.notesMs = performance.now() - start;
}

// The page's settings for those the library read from a file
// (Peq.readSettings): each band on, the fields its kind does not read at
// the table's defaults.
export function settingsOfFile(settings, rounding = 'nearest') {
  const { sample_rate, level_rule, gain_db } = settings;
  return { sample_rate, level_rule, gain_db, rounding, bands: settings.bands.map((band) => {
    const defaults = makeBand(band.kind, band.freq_hz);
    const kept = (name) => (band[name] !== 0 ? band[name] : defaults[name]);
    return { ...defaults, gain_db: band.gain_db, bw_hz: kept('bw_hz'), q: kept('q') };
  }) };
}

// Takes the settings of a design read from the page's address or a file.
export function loadSettings(state, settings) {
  state.settings = settings;
  state.selected = -1;
  state.addressError = null;
}

export function addBand(state, band) {
  if (state.settings.bands.length >= BANDS_MAX) return false;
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
export function remember(state, kind = null) {
  if (kind !== null && kind === state.lastChange) return;
  state.lastChange = kind;
  state.history.push(structuredClone(state.settings));
  if (state.history.length > HISTORY_MAX) state.history.shift();
}

// Back to the settings before the latest change; false when there is none.
export function undo(state) {
  const previous = state.history.pop();
  if (!previous) return false;
  state.settings = previous;
  state.lastChange = null;
  if (state.selected >= previous.bands.length) state.selected = -1;
  return true;
}

// The share of its gain that a band has at its own frequency, where its
// handle sits: all of it for a peaking band; half for a shelf, whose
// freq_hz is the midpoint of its step (peq.h).
export function gainShareAtFrequency(kind) {
  return kind === KIND.PEAKING ? 1 : 0.5;
}

// Moves band `index` to a frequency and, for a kind with a gain, to the
// gain whose level at that frequency is `level_db`, keeping its Q (a
// peaking band's bandwidth follows the frequency).
export function moveBand(state, index, freq_hz, level_db) {
  const band = state.settings.bands[index];
  const q = band.freq_hz / band.bw_hz;
  band.freq_hz = roundTo(freq_hz, 1);
  if (state.kinds.get(band.kind)?.gain_db) band.gain_db = roundTo(level_db / gainShareAtFrequency(band.kind), 1);
  if (band.kind === KIND.PEAKING && Number.isFinite(q) && q > 0) band.bw_hz = roundTo(band.freq_hz / q, 2);
}

// Whether band `index` has a width for sharpenBand to change.
export function hasWidth(state, index) {
  const info = state.kinds.get(state.settings.bands[index].kind);
  return Boolean(info && (info.q || info.bw_hz));
}

// Sharpens (steps > 0) or widens a band: Q by 10 % a step, for a peaking
// band through its bandwidth; from the band's width now, or from `from`
// ({ bw_hz, q }: where a Shift-drag started, so that steps need not be whole).
export function sharpenBand(state, index, steps, from = null) {
  const band = state.settings.bands[index];
  const start = from ?? band;
  const factor = 1.1 ** steps;
  if (band.kind === KIND.PEAKING) band.bw_hz = Math.max(0.01, roundTo(start.bw_hz / factor, 2));
  else band.q = Math.max(0.001, roundTo(start.q * factor, 3));
}
