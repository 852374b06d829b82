// The page: loads the library's module, keeps one state object, and turns
// the user's input into changes of that state followed by a redraw.
import { decodeAddress, encodeAddress } from './address.js';
import { BANDS_MAX, KIND, OUTPUT, loadPeq } from './peq.js';
import { dbOfY, freqOfX, handleAt, handlePosition, xOfFreq, yOfDb } from './plot.js';
import { plotAxes, render } from './render.js';
import {
  addBand, hasWidth, initialState, loadSettings, makeBand, moveBand, RATES, redesign, remember, removeBand, roundTo,
  settingsOfFile, sharpenBand, undo, updateNotes,
} from './state.js';
import { wordLines } from './words.js';

const $ = (id) => document.getElementById(id);
const els = {
  plot: $('plot'), bands: $('bands'), add: $('add-band'), rate: $('rate'), levelRule: $('level-rule'), rounding: $('rounding'),
  gain: $('gain'), figures: $('figures'), message: $('message'), words: $('words'), copy: $('copy'),
  timing: $('timing'), undo: $('undo'), readout: $('readout'), import: $('import'), importFile: $('import-file'),
  downloadFilterList: $('download-filter-list'), notesArea: $('notes-area'), notesPending: $('notes-pending'),
  notes: $('notes'),
};

const peq = await loadPeq();
const state = initialState(peq.kinds);
let axes = null;
let frame = 0;

// ---- the page's address: the last good design, so that a link gives its
// curve and words. Written with history.replaceState (Back is not flooded;
// undo is the page's own), not during a drag and at most once per
// ADDRESS_MS (browsers refuse or throttle a flood of replaceState). ----
const ADDRESS_MS = 250;
let addressShown = '';   // the design the address holds, encoded
let addressTimer = 0;
let addressAt = -Infinity;

function writeAddress() {
  addressTimer = 0;
  if (state.drag || !state.result) return;
  const text = encodeAddress(state.result.settings);
  if (text === addressShown) return;
  const wait = addressAt + ADDRESS_MS - performance.now();
  if (wait > 0) {
    addressTimer = setTimeout(writeAddress, wait);
    return;
  }
  history.replaceState(history.state, '', `#${text}`);
  addressShown = text;
  addressAt = performance.now();
}

// Reads the address into the state: a design read becomes the settings (a
// design the library refuses shows as any refused edit does); an address
// that cannot be read leaves the settings and says why. Either way the
// address stays as it was typed until the next change, as a refused edit
// stays in the table.
function readAddress() {
  const read = decodeAddress(location.hash, { kinds: state.kinds, rates: RATES });
  if (read.error) state.addressError = read.error;
  else {
    loadSettings(state, read.settings);
    redesign(state, peq);
  }
  addressShown = state.result ? encodeAddress(state.result.settings) : '';
  return !read.error;
}

function redraw() {
  if (frame) return;
  frame = requestAnimationFrame(() => {
    frame = 0;
    axes = render(els, state);
    if (!addressTimer) writeAddress();
  });
}

// Every change of the settings: remember the settings before it (see
// remember for `kind`), apply it, design, redraw.
function change(mutate, kind = null) {
  remember(state, kind);
  state.addressError = null;
  state.fileMessage = null;
  mutate();
  redesign(state, peq);
  redraw();
}

// An address edited by hand in the same page: one more change, which undo
// takes back.
window.addEventListener('hashchange', () => {
  // An address cleared to no '#' at all is not an edit of the design.
  if (location.hash.length <= 1 || location.hash.slice(1) === addressShown) return;
  clearTimeout(addressTimer);
  addressTimer = 0;
  remember(state);
  if (!readAddress()) state.history.pop();
  redraw();
});

function takeBack() {
  if (!undo(state)) return;
  state.fileMessage = null;
  redesign(state, peq);
  redraw();
}
let drags = 0;
// Pixels of a Shift-drag per step of sharpenBand (10 % of Q).
const WIDTH_STEP_PX = 12;

// ---- the plot: drag a handle (frequency, and gain where the kind has one),
// Shift-drag or wheel (Q or bandwidth), double-click (a new peaking band);
// the readout follows the pointer ----
function pointer(event) {
  const box = els.plot.getBoundingClientRect();
  return { x: event.clientX - box.left, y: event.clientY - box.top };
}

els.plot.addEventListener('pointerdown', (event) => {
  const p = pointer(event);
  const index = handleAt(axes, state, p.x, p.y);
  state.selected = index;
  if (index >= 0) {
    els.plot.setPointerCapture(event.pointerId);
    const { bw_hz, q } = state.settings.bands[index];
    // With Shift held, the drag changes the width only: up sharpens.
    const width = event.shiftKey && hasWidth(state, index) ? { y: p.y, bw_hz, q } : null;
    state.drag = { band: index, axes, id: ++drags, width };
  }
  redraw();
});

els.plot.addEventListener('pointermove', (event) => {
  const p = pointer(event);
  state.cursorHz = freqOfX(axes, p.x);
  if (!state.drag) {
    redraw();
    return;
  }
  const { band, id, width } = state.drag;
  if (width) {
    change(() => sharpenBand(state, band, (width.y - p.y) / WIDTH_STEP_PX, width), `drag ${id}`);
  } else {
    change(() => moveBand(state, band, freqOfX(axes, p.x), dbOfY(axes, p.y)), `drag ${id}`);
  }
});

els.plot.addEventListener('pointerleave', () => {
  if (state.drag) return;
  state.cursorHz = null;
  redraw();
});

// The notes wait for the end of a drag (state.js, redesign).
function endDrag() {
  if (!state.drag) return;
  state.drag = null;
  updateNotes(state, peq);
  redraw();
}
els.plot.addEventListener('pointerup', endDrag);
els.plot.addEventListener('pointercancel', endDrag);

els.plot.addEventListener('wheel', (event) => {
  const p = pointer(event);
  const index = handleAt(axes, state, p.x, p.y);
  const target = index >= 0 ? index : state.selected;
  if (target < 0) return;
  event.preventDefault();
  if (!hasWidth(state, target)) return;
  state.selected = target;
  change(() => sharpenBand(state, target, event.deltaY < 0 ? 1 : -1), `wheel ${target}`);
}, { passive: false });

els.plot.addEventListener('dblclick', (event) => {
  const p = pointer(event);
  if (state.settings.bands.length >= BANDS_MAX || handleAt(axes, state, p.x, p.y) >= 0) return;
  const freq = roundTo(freqOfX(axes, p.x), 1);
  change(() => addBand(state, makeBand(KIND.PEAKING, freq, { gain_db: roundTo(dbOfY(axes, p.y), 1) })));
});

// ---- the band table and the settings ----
function parsed(input) {
  const value = Number(input.value.trim());
  return input.value.trim() === '' ? NaN : value;
}

els.bands.addEventListener('change', (event) => {
  const input = event.target;
  const row = input.closest('tr');
  if (!row || !input.dataset.field) return;
  const index = Number(row.dataset.band);
  const band = state.settings.bands[index];
  const field = input.dataset.field;
  state.selected = index;
  change(() => {
    if (field === 'on') band.on = input.checked;
    else if (field === 'kind') band.kind = Number(input.value);
    else band[field] = parsed(input);
  });
});

els.bands.addEventListener('click', (event) => {
  const button = event.target.closest('button[data-action="remove"]');
  if (button) change(() => removeBand(state, Number(button.closest('tr').dataset.band)));
});

els.add.addEventListener('click', () => {
  const last = state.settings.bands.at(-1);
  const freq = last ? Math.min(roundTo(last.freq_hz * 2, 1), state.settings.sample_rate / 4) : 1000;
  change(() => addBand(state, makeBand(KIND.PEAKING, freq)));
});

els.rate.addEventListener('change', () => change(() => { state.settings.sample_rate = Number(els.rate.value); }));
els.levelRule.addEventListener('change', () => change(() => { state.settings.level_rule = Number(els.levelRule.value); }));
els.rounding.addEventListener('change', () => change(() => { state.settings.rounding = els.rounding.value; }));
els.gain.addEventListener('change', () => change(() => { state.settings.gain_db = parsed(els.gain); }));

els.undo.addEventListener('click', takeBack);

// Outside the inputs (which keep their own editing keys): Delete or
// Backspace removes the selected band, Ctrl+Z (Cmd+Z) takes back a change.
document.addEventListener('keydown', (event) => {
  if (event.target.closest('input, select, textarea')) return;
  if ((event.key === 'Delete' || event.key === 'Backspace') && state.selected >= 0) {
    event.preventDefault();
    const index = state.selected;
    change(() => removeBand(state, index));
  } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'z') {
    event.preventDefault();
    takeBack();
  }
});

// ---- files: import (file picker or a drop on the page) and download, both
// through the library's own reader and writer (peq.readSettings,
// peq.writeFilterList), so a file means here what it means to the command
// line ----
async function importFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const read = peq.readSettings(bytes, file.name, state.settings.sample_rate);
  if (read.message) {
    state.fileMessage = `Import refused: ${file.name}: ${read.message}. The page keeps the design it had.`;
  } else {
    change(() => loadSettings(state, settingsOfFile(read.settings, state.settings.rounding)));
    state.fileMessage = `Imported ${file.name}${read.notes ? `: ${read.notes.split('\n').join('; ')}` : ''}.`;
  }
  redraw();
}

els.import.addEventListener('click', () => els.importFile.click());
els.importFile.addEventListener('change', () => {
  const [file] = els.importFile.files;
  els.importFile.value = '';
  if (file) importFile(file);
});
document.addEventListener('dragover', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  const file = event.dataTransfer?.files[0];
  if (!file) return;
  event.preventDefault();
  importFile(file);
});

// The design on screen (the last good one), its bands that are on.
function shownDesign() {
  const { sample_rate, level_rule, gain_db, rounding, bands } = state.result.settings;
  return { sample_rate, level_rule, gain_db, rounding, bands: bands.filter((band) => band.on) };
}

els.downloadFilterList.addEventListener('click', () => {
  if (!state.result) return;
  const written = peq.writeFilterList(shownDesign());
  if (written.message) {
    state.fileMessage = `No filter list: ${written.message}.`;
    redraw();
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([written.text], { type: 'text/plain' }));
  link.download = 'peq_filter_list.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

// The design's texts, each written by the library (peq_write_design) for
// the design on screen: [button, output, file name, what the message calls it].
const DESIGN_FILES = [
  ['download-json', OUTPUT.JSON, 'peq_design.json', 'JSON', 'application/json'],
  ['download-c-header', OUTPUT.C_HEADER, 'peq_coef.h', 'C header', 'text/x-c'],
  ['download-biquads', OUTPUT.BIQUADS, 'peq_biquads.txt', 'biquad text', 'text/plain'],
  ['download-csv', OUTPUT.CSV, 'peq_curve.csv', 'CSV', 'text/csv'],
];

function saveFile(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

for (const [id, output, name, what, type] of DESIGN_FILES) {
  $(id).addEventListener('click', () => {
    if (!state.result) return;
    const written = peq.writeDesign(output, shownDesign());
    if (written.message) {
      state.fileMessage = `No ${what}: ${written.message}.`;
      redraw();
      return;
    }
    saveFile(written.bytes, name, type);
  });
}

// ---- the word block ----
els.copy.addEventListener('click', async () => {
  if (!state.result) return;
  const text = `${wordLines(state.result).join('\n')}\n`;
  try {
    await navigator.clipboard.writeText(text);
    els.copy.textContent = 'Copied';
  } catch {
    const range = document.createRange();
    range.selectNodeContents(els.words);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    els.copy.textContent = 'Selected: press Ctrl+C';
  }
  setTimeout(() => { els.copy.textContent = 'Copy'; }, 1500);
});

window.addEventListener('resize', redraw);

// For the browser tests: where a handle is on the screen, and how long a
// design and a redraw of the current settings take.
window.peqPage = {
  handlePosition(index) {
    const box = els.plot.getBoundingClientRect();
    const p = handlePosition(axes, state, index);
    return { x: box.left + p.x, y: box.top + p.y };
  },
  // Where a frequency and level are on the screen (half way up the plot
  // without a level).
  pointAt(freq_hz, db = null) {
    const box = els.plot.getBoundingClientRect();
    const y = db === null ? box.height / 2 : yOfDb(axes, db);
    return { x: box.left + xOfFreq(axes, freq_hz), y: box.top + y };
  },
  // The curves the plot draws: whether they are the current design's or the
  // last good one's, the quantised chain, the ideal, each band alone and the
  // table row of each band.
  shownCurve() {
    const r = state.result;
    return r && {
      stale: state.refusal !== null, freq_hz: Array.from(r.curve_freq_hz), db: Array.from(r.curve_db),
      ideal_db: r.curves && Array.from(r.curves.ideal_db), band_db: r.curves && r.curves.band_db.map((db) => Array.from(db)),
      bandOf: Array.from(r.bandOf),
    };
  },
  measure(runs) {
    let design = 0;
    let curves = 0;
    let notes = 0;
    let redrawTotal = 0;
    for (let i = 0; i < runs; ++i) {
      redesign(state, peq);
      design += state.timing.designMs;
      curves += state.timing.curvesMs;
      notes += state.timing.notesMs;
      axes = render(els, state);
      redrawTotal += state.timing.renderMs;
    }
    return { designMs: design / runs, curvesMs: curves / runs, notesMs: notes / runs, redrawMs: redrawTotal / runs };
  },
  // The notes the page shows, one line each, and whether they are of the
  // design before a drag that goes on.
  shownNotes: () => ({ lines: [...els.notes.children].map((item) => item.textContent), hidden: els.notesArea.hidden,
    pending: !els.notesPending.hidden }),
  idle: () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  // Whether the address holds the last good design (a write may wait for
  // the end of a drag or for ADDRESS_MS).
  addressWritten: () => Boolean(state.result) && location.hash.slice(1) === encodeAddress(state.result.settings),
};

redesign(state, peq);
if (location.hash.length > 1) readAddress();
else addressShown = encodeAddress(state.result.settings);
axes = render(els, state);
document.body.dataset.ready = 'true';
