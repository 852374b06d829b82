// Draws everything from the state: the plot, the band table, the settings,
// the figures, the design's notes, the refusal message and the word block. Nothing here changes
// the state.
import { bandCurve, drawPlot, makeAxes, nearestPoint } from './plot.js';
import { undoLabel, widthForm } from './state.js';
import { wordLines } from './words.js';

// What the table calls a kind: the library's name for it (peq_kind_name).
export function kindLabel(state, kind) {
  const info = state.kinds.get(kind);
  return info ? info.label : `kind ${kind}`;
}

export function plotAxes(els, state) {
  const width = els.plot.clientWidth;
  const height = els.plot.clientHeight;
  return makeAxes(width, height, state.settings.sample_rate, state.result, state.drag ? state.drag.axes : null,
    state.view.rangeDb);
}

const number = (value) => String(value);
// A width the library converted, to six digits ('' where it refused).
const shortNumber = (value) => (Number.isFinite(value) ? String(Number(value.toPrecision(6))) : '');

// Sets an input's value. The field being typed in keeps its text while the
// state under it is what it showed; when the state changed (an import, an
// undo, a drag), the field shows the state too, so that no typed text
// outlives the value it was typed over (controls.js writes a field's text
// only when it differs from what the page showed there).
export function show(input, value) {
  if (document.activeElement === input && input.dataset.shown === value) return;
  if (input.value !== value) input.value = value;
  input.dataset.shown = value;
}

function bandRow(state, index) {
  const row = document.createElement('tr');
  row.dataset.band = String(index);
  const kinds = [...state.kinds.keys()].map((k) => `<option value="${k}">${kindLabel(state, k)}</option>`).join('');
  row.innerHTML = `<td class="index">${index + 1}</td>
    <td><input type="checkbox" data-field="on" aria-label="band ${index + 1} on"></td>
    <td><select data-field="kind" aria-label="band ${index + 1} kind">${kinds}</select></td>
    <td><input data-field="freq_hz" inputmode="decimal" aria-label="band ${index + 1} frequency"></td>
    <td><input data-field="gain_db" inputmode="decimal" aria-label="band ${index + 1} gain"></td>
    <td><input data-field="bw_hz" inputmode="decimal" aria-label="band ${index + 1} bandwidth"></td>
    <td><input data-field="bw_oct" inputmode="decimal" aria-label="band ${index + 1} octaves"></td>
    <td><input data-field="q" inputmode="decimal" aria-label="band ${index + 1} Q"></td>
    <td><button data-action="remove" title="remove band ${index + 1}">&times;</button></td>`;
  return row;
}

function renderTable(els, state) {
  const bands = state.settings.bands;
  const body = els.bands;
  while (body.rows.length > bands.length) body.deleteRow(-1);
  while (body.rows.length < bands.length) body.appendChild(bandRow(state, body.rows.length));
  bands.forEach((band, index) => {
    const row = body.rows[index];
    row.classList.toggle('selected', index === state.selected);
    row.classList.toggle('refused', state.refusal !== null && state.refusal.band === index);
    const field = (name) => row.querySelector(`[data-field="${name}"]`);
    field('on').checked = band.on;
    show(field('kind'), String(band.kind));
    show(field('freq_hz'), number(band.freq_hz));
    show(field('gain_db'), number(band.gain_db));
    // Only the fields that the library reads for this kind can be edited; a
    // peaking band's width in any of its three forms (bandwidth in Hz,
    // octaves, Q): the one it is kept in as it is, the other two as the
    // library converts it, in grey, until one of them is typed in.
    const reads = state.kinds.get(band.kind) ?? {};
    const widths = reads.bw_hz ? state.widths[index] : null;
    const form = reads.bw_hz ? widthForm(band) : null;
    for (const name of ['bw_hz', 'bw_oct', 'q']) {
      const derived = widths !== null && widths !== undefined && name !== form;
      const value = derived ? shortNumber(widths[name]) : name === 'bw_oct' ? (band.bw_oct === undefined ? '' : number(band.bw_oct))
        : number(band[name]);
      show(field(name), value);
      field(name).classList.toggle('derived', derived);
    }
    field('gain_db').disabled = !reads.gain_db;
    field('bw_hz').disabled = !reads.bw_hz;
    field('bw_oct').disabled = !reads.bw_hz;
    field('q').disabled = !reads.q && !reads.bw_hz;
  });
  els.add.disabled = bands.length >= state.bandsMax;
  const what = undoLabel(state);
  els.undo.disabled = what === null;
  const undoText = what === null ? 'Undo' : `Undo ${what}`;
  if (els.undo.textContent !== undoText) els.undo.textContent = undoText;
}

function renderFigures(els, result) {
  const db = (v) => `${v.toFixed(2)} dB`;
  const figures = result ? [
    ['Designed peak', db(result.freq_resp_max_db)],
    ['Gain ceiling', db(result.gain_ceiling_db)],
    ['Rescaling', db(result.rescaling_db)],
    ['Output gain', `${result.output_gain.toFixed(6)} (${db(20 * Math.log10(Math.abs(result.output_gain)))})`],
    ['Saturation', result.output_saturated ? 'yes: the output gain is at its limit' : 'no'],
  ] : [];
  els.figures.innerHTML = figures.map(([name, value]) => `<dt>${name}</dt><dd>${value}</dd>`).join('');
}

// The library's notes on the design on screen, one line each; during a
// drag those of the design before it, greyed, until the drag ends.
function renderNotes(els, result) {
  const pending = Boolean(result) && result.notes === null;
  const lines = (result && (pending ? result.earlierNotes : result.notes)) ?? [];
  els.notesArea.hidden = lines.length === 0;
  els.notesPending.hidden = !pending;
  els.notes.classList.toggle('pending', pending);
  const items = els.notes.children;
  const same = items.length === lines.length && lines.every((line, i) => items[i].textContent === line);
  if (same) return;
  els.notes.replaceChildren(...lines.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
}

// One message at a time: the latest import, download or address message
// (each replaces the one before), then the design's refusal where there is
// one; red for a refusal, plain for news.
function renderMessage(els, state) {
  const r = state.refusal;
  const lines = [];
  let error = r !== null;
  if (state.notice !== null) {
    lines.push(state.notice.text);
    error ||= state.notice.tone === 'error';
  } else if (state.addressError !== null) {
    lines.push(`The address holds no design this page can read (${state.addressError}); the page keeps the design it had.`);
    error = true;
  }
  // The library's refusal as the command line gives it (its "bands[k]"
  // counts the bands that are on from 0), and the row of the table it is.
  if (r !== null) {
    const row = r.band >= 0 ? ` (row ${r.band + 1} of the table)` : '';
    lines.push(`Design refused${row}: ${r.text}. ` +
      (state.result ? 'The plot and the words show the last design that worked.' : ''));
  }
  els.message.hidden = lines.length === 0;
  els.message.textContent = lines.join(' ');
  els.message.classList.toggle('error', error);
  els.message.classList.toggle('info', !error);
  els.message.setAttribute('role', error ? 'alert' : 'status');
}

const dbText = (db) => (db === -Infinity ? '-inf dB' : `${db.toFixed(2)} dB`);

// The levels at the curve point nearest the pointer: the chain, the ideal
// and the selected band alone (or, with none selected, the band nearest in
// frequency).
function renderReadout(els, state) {
  const r = state.result;
  if (state.cursorHz === null || !r) {
    els.readout.textContent = '\u00a0';
    return;
  }
  const i = nearestPoint(r, state.cursorHz);
  const parts = [`${r.curve_freq_hz[i]} Hz`, `DSP chain ${dbText(r.curve_db[i])}`];
  if (r.curves) {
    parts.push(`ideal ${dbText(r.curves.ideal_db[i])}`);
    let index = state.selected;
    if (!bandCurve(r, index)) {
      let best = Infinity;
      for (const k of r.bandOf) {
        const distance = Math.abs(Math.log(state.settings.bands[k]?.freq_hz / r.curve_freq_hz[i]));
        if (distance < best) [best, index] = [distance, k];
      }
    }
    const own = bandCurve(r, index);
    if (own) parts.push(`band ${index + 1} alone ${dbText(own[i])}`);
  }
  els.readout.textContent = parts.join(' \u00b7 ');
}

// The word block, each line labelled beside it (the stage, its band in the
// table and the stage's headroom, once the design settles), and a mark on
// the words, the copy button and the downloads where the module cannot
// vouch that they are the native library's (peq_wasm_design_certain).
function renderWords(els, state) {
  const r = state.result;
  const lines = r ? wordLines(r) : [];
  const text = lines.join('\n');
  if (els.words.textContent !== text) els.words.textContent = text;
  const labels = [];
  if (r) {
    labels.push('stage count');
    for (let s = 0; s < lines.length - 2; ++s) {
      const row = r.bandOf[r.band_order[s]];
      const band = r.settings.bands[row];
      const stage = state.figures?.stages[s];
      const room = stage ? `, headroom ${stage.headroom_db.toFixed(2)} dB` : '';
      labels.push(`stage ${s + 1}: band ${row + 1} (${kindLabel(state, band.kind)} ${band.freq_hz} Hz)${room}`);
    }
    labels.push('output gain');
  }
  const labelText = labels.join('\n');
  if (els.wordLabels.textContent !== labelText) els.wordLabels.textContent = labelText;
  els.copy.disabled = !r;
  const doubt = Boolean(r) && state.certain === false;
  els.wordsDoubt.hidden = !doubt;
  els.words.classList.toggle('doubt', doubt);
  els.copy.classList.toggle('doubt', doubt);
  for (const button of els.downloads) button.classList.toggle('doubt', doubt);
  const title = doubt ? els.wordsDoubt.textContent : '';
  for (const element of [els.copy, ...els.downloads]) {
    if (element.dataset.title === undefined) element.dataset.title = element.title;
    element.title = doubt ? `${element.dataset.title} (${title})`.trim() : element.dataset.title;
  }
}

export function render(els, state) {
  const start = performance.now();
  const axes = plotAxes(els, state);
  drawPlot(els.plot, axes, state);
  renderTable(els, state);
  show(els.rate, String(state.settings.sample_rate));
  show(els.levelRule, String(state.settings.level_rule));
  show(els.rounding, state.settings.rounding ?? 'nearest');
  show(els.gain, number(state.settings.gain_db));
  show(els.dbRange, String(state.view.rangeDb));
  renderFigures(els, state.result);
  renderNotes(els, state.result);
  renderMessage(els, state);
  renderReadout(els, state);
  renderWords(els, state);
  state.timing.renderMs = performance.now() - start;
  els.timing.textContent = `design ${state.timing.designMs.toFixed(2)} ms, ideal and band curves ` +
    `${state.timing.curvesMs.toFixed(2)} ms, notes ${state.timing.notesMs.toFixed(2)} ms, redraw ${state.timing.renderMs.toFixed(2)} ms`;
  return axes;
}
