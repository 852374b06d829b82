// Draws everything from the state: the plot, the band table, the settings,
// the figures, the design's notes, the refusal message and the word block. Nothing here changes
// the state.
import { bandCurve, drawPlot, makeAxes, nearestPoint } from './plot.js';
import { wordLines } from './words.js';

// What the table calls a kind: the library's name for it (peq_kind_name).
export function kindLabel(state, kind) {
  const info = state.kinds.get(kind);
  return info ? info.label : `kind ${kind}`;
}

export function plotAxes(els, state) {
  const width = els.plot.clientWidth;
  const height = els.plot.clientHeight;
  return makeAxes(width, height, state.settings.sample_rate, state.result, state.drag ? state.drag.axes : null);
}

const number = (value) => String(value);

// Sets an input's value unless the user is typing in it.
function show(input, value) {
  if (document.activeElement !== input && input.value !== value) input.value = value;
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
    show(field('bw_hz'), number(band.bw_hz));
    show(field('q'), number(band.q));
    // Only the fields that the library reads for this kind can be edited.
    const reads = state.kinds.get(band.kind) ?? {};
    field('gain_db').disabled = !reads.gain_db;
    field('bw_hz').disabled = !reads.bw_hz;
    field('q').disabled = !reads.q;
  });
  els.add.disabled = bands.length >= state.bandsMax;
  els.undo.disabled = state.history.length === 0;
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

function renderMessage(els, state) {
  const r = state.refusal;
  const lines = [];
  if (state.addressError !== null) {
    lines.push(`The address holds no design this page can read (${state.addressError}); the page keeps the design it had.`);
  }
  if (state.fileMessage !== null) lines.push(state.fileMessage);
  // The library's refusal as the command line gives it (its "bands[k]"
  // counts the bands that are on from 0), and the row of the table it is.
  if (r !== null) {
    const row = r.band >= 0 ? ` (row ${r.band + 1} of the table)` : '';
    lines.push(`Design refused${row}: ${r.text}. ` +
      (state.result ? 'The plot and the words show the last design that worked.' : ''));
  }
  els.message.hidden = lines.length === 0;
  els.message.textContent = lines.join(' ');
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

export function render(els, state) {
  const start = performance.now();
  const axes = plotAxes(els, state);
  drawPlot(els.plot, axes, state);
  renderTable(els, state);
  show(els.rate, String(state.settings.sample_rate));
  show(els.levelRule, String(state.settings.level_rule));
  show(els.rounding, state.settings.rounding ?? 'nearest');
  show(els.gain, number(state.settings.gain_db));
  renderFigures(els, state.result);
  renderNotes(els, state.result);
  renderMessage(els, state);
  renderReadout(els, state);
  els.words.textContent = state.result ? wordLines(state.result).join('\n') : '';
  els.copy.disabled = !state.result;
  state.timing.renderMs = performance.now() - start;
  els.timing.textContent = `design ${state.timing.designMs.toFixed(2)} ms, ideal and band curves ` +
    `${state.timing.curvesMs.toFixed(2)} ms, notes ${state.timing.notesMs.toFixed(2)} ms, redraw ${state.timing.renderMs.toFixed(2)} ms`;
  return axes;
}
