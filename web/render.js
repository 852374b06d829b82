// Draws everything from the state: the plot, the band table, the settings,
// the figures, the refusal message and the word block. Nothing here changes
// the state.
import { KIND } from './peq.js';
import { drawPlot, makeAxes } from './plot.js';
import { wordLines } from './words.js';

const KIND_NAMES = [[KIND.PEAKING, 'peaking'], [KIND.LOWPASS, 'low-pass'], [KIND.HIGHPASS, 'high-pass']];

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

function bandRow(index) {
  const row = document.createElement('tr');
  row.dataset.band = String(index);
  const kinds = KIND_NAMES.map(([k, name]) => `<option value="${k}">${name}</option>`).join('');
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
  while (body.rows.length < bands.length) body.appendChild(bandRow(body.rows.length));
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
    const peaking = band.kind === KIND.PEAKING;
    field('gain_db').disabled = !peaking;
    field('bw_hz').disabled = !peaking;
    field('q').disabled = peaking;
  });
  els.add.disabled = bands.length >= 16;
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

function renderMessage(els, state) {
  const r = state.refusal;
  els.message.hidden = r === null;
  if (r === null) return;
  const band = r.band >= 0 ? `band ${r.band + 1}: ` : '';
  els.message.textContent = `Design refused (${band}${r.text}, code ${r.code}). ` +
    (state.result ? 'The plot and the words show the last design that worked.' : '');
}

export function render(els, state) {
  const start = performance.now();
  const axes = plotAxes(els, state);
  drawPlot(els.plot, axes, state);
  renderTable(els, state);
  show(els.rate, String(state.settings.sample_rate));
  show(els.levelRule, String(state.settings.level_rule));
  show(els.gain, number(state.settings.gain_db));
  renderFigures(els, state.result);
  renderMessage(els, state);
  els.words.textContent = state.result ? wordLines(state.result).join('\n') : '';
  els.copy.disabled = !state.result;
  state.timing.renderMs = performance.now() - start;
  els.timing.textContent = `design ${state.timing.designMs.toFixed(2)} ms, redraw ${state.timing.renderMs.toFixed(2)} ms`;
  return axes;
}
