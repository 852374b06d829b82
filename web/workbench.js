// The workbench above the equaliser: a measurement and a target read by the
// library (peq_read_measurement), drawn with the corrected response (the
// measurement plus the DSP chain on screen, level-aligned as the fit aligns
// it), the error over the range the engineer sets (peq_fit_design_error,
// after every design, drag steps included), and a Fit button that runs the
// library's peq_fit in a Web Worker (fit_worker.js) with progress and
// cancel, its bands taken into the table as one change.
//
// Its part of the state is state.workbench; draw() renders it, and the
// handlers only change it and ask for a redraw. The measurement is the
// engineer's data: it stays in this tab (sessionStorage, for a reload), never
// in the address, and nothing is sent anywhere.
import { FIT_KIND, PeqFit } from './peq_fit.js';
import { makeAxes, xOfFreq, yOfDb } from './plot.js';
import { loadSettings, makeBand, shownDesign } from './state.js';

const STORAGE = { measurement: 'peq.workbench.measurement', target: 'peq.workbench.target' };
const COLOURS = { measurement: '#8a5a00', target: '#2a8a3a', corrected: '#1f5fbf', outside: 'rgba(120, 130, 150, 0.12)' };
// The options the workbench offers, by peq_fit_options' names; every other
// option (the rules that make a fit safe to ship among them) stays at the
// library's default.
// [option, label before its field, the group it opens or null]
const NUMBER_OPTIONS = [
  ['min_hz', '', 'Range (Hz)'], ['max_hz', '\u2013', null], ['band_count', '', 'Fit: bands'],
  ['min_gain_db', '', 'gain (dB)'], ['max_gain_db', '\u2013', null], ['min_q', '', 'Q'], ['max_q', '\u2013', null],
];
const KIND_OPTIONS = [[FIT_KIND.PEAKING, 'peaking'], [FIT_KIND.LOW_SHELF, 'low shelf'], [FIT_KIND.HIGH_SHELF, 'high shelf']];

function element(tag, attributes = {}, text = null) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
  if (text !== null) e.textContent = text;
  return e;
}

// The workbench's elements, put above the equaliser's plot.
function build(page) {
  const root = element('section', { class: 'workbench', id: 'workbench', 'aria-label': 'measurement and fit' });
  root.innerHTML = `
    <canvas id="workbench-plot" aria-label="measurement, target and corrected response"></canvas>
    <p class="legend"><span class="swatch measurement"></span>measurement (level-aligned)
      <span class="swatch target"></span>target
      <span class="swatch corrected"></span>corrected: measurement + DSP chain (level-aligned)
      <span class="swatch outside"></span>outside the error's range</p>
    <p id="workbench-error" class="workbench-error"></p>
    <div class="workbench-files">
      <span class="drop" id="measurement-drop">Measurement: <button id="import-measurement">Choose</button>
        <span id="measurement-name" class="name">none</span> <span class="hint">or drop it here</span></span>
      <input id="measurement-file" type="file" accept=".txt,.csv,.frd,text/plain,text/csv" hidden>
      <span class="drop" id="target-drop">Target: <button id="import-target">Choose</button>
        <span id="target-name" class="name">flat</span> <button id="clear-target" title="a flat target">Flat</button>
        <span class="hint">or drop it here</span></span>
      <input id="target-file" type="file" accept=".txt,.csv,.frd,text/plain,text/csv" hidden>
    </div>
    <div class="workbench-options" id="fit-options"></div>
    <p class="workbench-fit"><button id="fit">Fit</button> <button id="fit-cancel" disabled>Cancel</button>
      <progress id="fit-progress" max="1" value="0" hidden></progress> <span id="fit-status" class="hint"></span></p>
    <p id="workbench-message" class="workbench-message" role="status" hidden></p>
    <p class="hint about">The fit is the library's peq_fit (as <code>peq fit</code>), with its safety rules at their defaults:
      for the same files and options it gives the same bands and words as <code>peq fit</code>.
      The measurement and target stay in this tab (kept for a reload), never in the address.</p>`;
  const options = root.querySelector('#fit-options');
  let group = null;
  for (const [name, label, opens] of NUMBER_OPTIONS) {
    if (opens) {
      group = element('span', { class: 'group' }, `${opens} `);
      options.append(group);
    }
    if (label) group.append(`${label} `);
    group.append(element('input', { 'data-option': name, inputmode: 'decimal', 'aria-label': `fit ${name}` }));
    group.append(' ');
  }
  const kinds = element('span', { class: 'group' }, 'kinds');
  for (const [bit, label] of KIND_OPTIONS) {
    const field = element('label', {}, ` ${label}`);
    field.prepend(element('input', { type: 'checkbox', 'data-kind': String(bit), 'aria-label': `fit ${label}` }));
    kinds.append(' ', field);
  }
  options.append(kinds);
  const area = page.els.plot.closest('section');
  area.parentNode.insertBefore(root, area);
  const $ = (id) => root.querySelector(`#${id}`);
  return {
    root, plot: $('workbench-plot'), error: $('workbench-error'), options,
    measurementName: $('measurement-name'), targetName: $('target-name'), fit: $('fit'), cancel: $('fit-cancel'),
    progress: $('fit-progress'), status: $('fit-status'), message: $('workbench-message'),
  };
}

// A Worker for the fit: the module script beside the page's as a module
// worker; on file://, where no worker loads by path, one made from the
// scripts the page has already read (the module's factory and the worker's
// bundle that bundle_page.mjs puts into page.js).
function makeWorker() {
  const bundled = globalThis.peqFitWorkerScript;
  if (typeof bundled === 'string') {
    const source = `var _scriptDir;\nvar createPeqModule = (${globalThis.createPeqModule.toString()});\n${bundled}`;
    return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  }
  return new Worker('fit_worker.js', { type: 'module' });
}

function saved(key) {
  try {
    const text = sessionStorage.getItem(key);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

function keep(key, value) {
  try {
    if (value === null) sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused storage only loses the reload.
  }
}

const bytesText = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
const textBytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

export function attachWorkbench(page) {
  const { state, peq } = page;
  const fitter = new PeqFit(peq);
  const els = build(page);
  const wb = {
    measurement: null, // { name, freq_hz, level_db } as the library read it
    target: null,      // the same, or null: flat
    options: fitter.optionsInit(), // peq_fit_options as the engineer set them
    prepared: null,    // the key of what peq_fit_prepare holds
    refusal: null,     // peq_fit_prepare's refusal of the measurement or options
    errorOf: null,     // the result whose error is shown
    error: null,       // peq_fit_design_error of it
    points: null,      // its curves on the grid (peq_fit_points)
    fit: null,         // { progress, started, worker } while a fit runs
    message: null,     // { text, refused }
    timing: { errorMs: 0, fitMs: 0 },
  };
  state.workbench = wb;
  let worker = null;
  let versions = 0; // each response read gets its own number, for prepare()

  function read(which, bytes, name) {
    const response = fitter.readMeasurement(bytes, name);
    if (response.message) {
      wb.message = { text: `${which === 'measurement' ? 'Measurement' : 'Target'} refused: ${response.message}`, refused: true };
      return false;
    }
    wb[which] = { name, freq_hz: response.freq_hz, level_db: response.level_db, version: ++versions };
    wb.prepared = null;
    wb.message = { text: `Read ${name}: ${response.freq_hz.length} points.`, refused: false };
    keep(STORAGE[which], { name, text: bytesText(bytes) });
    return true;
  }

  async function open(which, file) {
    read(which, new Uint8Array(await file.arrayBuffer()), file.name);
    page.redraw();
  }

  for (const which of ['measurement', 'target']) {
    const input = els.root.querySelector(`#${which}-file`);
    els.root.querySelector(`#import-${which}`).addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
      const [file] = input.files;
      input.value = '';
      if (file) open(which, file);
    });
    const zone = els.root.querySelector(`#${which}-drop`);
    zone.addEventListener('dragover', (event) => {
      if (!event.dataTransfer?.types.includes('Files')) return;
      event.preventDefault();
      event.stopPropagation();
      zone.classList.add('over');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    // A file dropped here is a response, not a design: the page's own drop
    // (files.js) does not see it.
    zone.addEventListener('drop', (event) => {
      zone.classList.remove('over');
      const file = event.dataTransfer?.files[0];
      if (!file) return;
      event.preventDefault();
      event.stopPropagation();
      open(which, file);
    });
    const kept = saved(STORAGE[which]);
    if (kept) read(which, textBytes(kept.text), kept.name);
  }
  wb.message = null;
  els.root.querySelector('#clear-target').addEventListener('click', () => {
    wb.target = null;
    wb.prepared = null;
    keep(STORAGE.target, null);
    page.redraw();
  });

  els.options.addEventListener('change', (event) => {
    const input = event.target;
    if (input.dataset.option) {
      const text = input.value.trim();
      wb.options[input.dataset.option] = text === '' ? NaN : Number(text);
    } else if (input.dataset.kind) {
      const bit = Number(input.dataset.kind);
      wb.options.kinds = input.checked ? wb.options.kinds | bit : wb.options.kinds & ~bit;
    }
    wb.prepared = null;
    page.redraw();
  });

  // The fitted bands into the table as one change (one undo takes them back).
  function takeFit(fit) {
    const { sample_rate, level_rule, gain_db, bands } = fit.settings;
    page.change(() => loadSettings(state, {
      sample_rate, level_rule, gain_db,
      bands: bands.map((b) => makeBand(peq, b.kind, b.freq_hz, { gain_db: b.gain_db, bw_hz: b.bw_hz, q: b.q })),
    }), null, 'fit');
    wb.message = { text: `Fit: ${bands.length} bands, error ${fit.rms_db.toFixed(3)} dB RMS, largest ` +
      `${fit.max_db.toFixed(3)} dB (before ${fit.before_rms_db.toFixed(3)} dB RMS), in ` +
      `${(wb.timing.fitMs / 1000).toFixed(2)} s; Undo (Ctrl+Z) takes it back in one step.`, refused: false };
  }

  function finish(done) {
    wb.timing.fitMs = performance.now() - wb.fit.started;
    wb.fit = null;
    if (done.fit) takeFit(done.fit);
    else wb.message = { text: `Fit refused: ${done.message}`, refused: true };
    page.redraw();
  }

  els.fit.addEventListener('click', () => {
    if (wb.fit || !wb.measurement) return;
    const options = { ...wb.options, sample_rate: state.settings.sample_rate };
    const job = { measurement: wb.measurement, target: wb.target, options };
    wb.fit = { progress: 0, started: performance.now(), inWorker: true };
    wb.message = null;
    try {
      worker = worker ?? makeWorker();
    } catch {
      worker = null;
    }
    if (!worker) {
      // No worker at all: the fit on this thread, the page waiting for it.
      wb.fit.inWorker = false;
      page.redraw();
      setTimeout(() => finish(fitter.fit(job.measurement, job.target, options)), 50);
      return;
    }
    worker.onmessage = ({ data }) => {
      if (!wb.fit) return;
      if (data.done) {
        finish(data.done);
      } else {
        wb.fit.progress = data.progress;
        page.redraw();
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker = null;
      if (wb.fit) finish({ message: `the fit's worker failed (${event.message ?? 'no reason given'})` });
    };
    worker.postMessage(job);
    page.redraw();
  });

  // A worker busy in peq_fit reads no message until it returns: Cancel ends
  // it, and the next fit starts another.
  els.cancel.addEventListener('click', () => {
    if (!wb.fit || !worker) return;
    worker.terminate();
    worker = null;
    wb.fit = null;
    wb.message = { text: 'Fit cancelled; the table is as it was.', refused: false };
    page.redraw();
  });

  // ---- drawing ----

  // The measurement and target on the fit's grid for the rate on screen and
  // the engineer's range, prepared when any of them changed.
  function prepare() {
    if (!wb.measurement) return;
    // The rate of the design on screen, whose error is measured.
    const options = { ...wb.options, sample_rate: (state.result?.settings ?? state.settings).sample_rate };
    const key = JSON.stringify([wb.measurement.version, wb.target?.version ?? null, options]);
    if (wb.prepared === key) return;
    wb.prepared = key;
    wb.errorOf = null;
    wb.error = null;
    wb.points = null;
    const prepared = fitter.prepare(wb.measurement, wb.target, options);
    wb.refusal = prepared.ok ? null : prepared.message;
  }

  // The error of the design on screen (state.result, the last good one):
  // the module's latest result is that design's unless an edit since was
  // refused, when the error of the last good design stays.
  function measure() {
    const r = state.result;
    if (!r || wb.refusal || !wb.measurement || wb.errorOf === r || state.refusal) return;
    const start = performance.now();
    // The module's latest result is the design on screen but where a call
    // since designed other settings: then it is designed again.
    const words = Array.from(r.words.subarray(0, r.word_count));
    if (!fitter.holdsDesign(words)) peq.designDocument(shownDesign(state));
    wb.error = fitter.designError(r.settings.sample_rate);
    wb.points = wb.error ? fitter.points() : null;
    wb.errorOf = r;
    wb.timing.errorMs = performance.now() - start;
  }

  function drawCurve(ctx, axes, freq, db, shift, colour, width, dash = []) {
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.setLineDash(dash);
    ctx.beginPath();
    let started = false;
    for (let i = 0; i < freq.length; ++i) {
      if (freq[i] < axes.lowHz || freq[i] > axes.highHz) continue;
      const x = xOfFreq(axes, freq[i]);
      const y = yOfDb(axes, db[i] - shift);
      if (started) ctx.lineTo(x, y);
      else ctx.moveTo(x, y);
      started = true;
    }
    ctx.stroke();
  }

  function drawPlot() {
    const canvas = els.plot;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, height);
    const axes = makeAxes(width, height, state.settings.sample_rate, null);
    const m = wb.measurement;
    const e = wb.error;
    const p = wb.points;
    // The dB range: the curves shown, in steps of 6 dB, at least 24 dB.
    let low = Infinity;
    let high = -Infinity;
    const span = (db, shift) => {
      for (const v of db) {
        if (Number.isFinite(v)) {
          low = Math.min(low, v - shift);
          high = Math.max(high, v - shift);
        }
      }
    };
    const shift = e ? e.before_offset_db : 0;
    if (p) {
      span(p.measurement_db, shift);
      span(p.target_db, 0);
    } else if (m) {
      span(m.level_db, 0);
    }
    if (!(low < high)) [low, high] = [-12, 12];
    let top = Math.ceil((high + 3) / 6) * 6;
    let bottom = Math.floor((low - 3) / 6) * 6;
    if (top - bottom < 24) bottom = top - 24;
    axes.topDb = top;
    axes.bottomDb = bottom;
    const left = xOfFreq(axes, axes.lowHz);
    const right = xOfFreq(axes, axes.highHz);
    const yTop = yOfDb(axes, top);
    const yBottom = yOfDb(axes, bottom);
    ctx.font = '11px sans-serif';
    ctx.lineWidth = 1;
    ctx.textAlign = 'right';
    ctx.fillStyle = '#666';
    const step = top - bottom > 48 ? 12 : 6;
    for (let db = bottom; db <= top; db += step) {
      const y = Math.round(yOfDb(axes, db)) + 0.5;
      ctx.strokeStyle = '#e2e5ea';
      ctx.beginPath();
      ctx.moveTo(left, y);
      ctx.lineTo(right, y);
      ctx.stroke();
      ctx.fillText(`${db}`, left - 6, y + 4);
    }
    ctx.textAlign = 'center';
    for (let decade = 10; decade < axes.highHz; decade *= 10) {
      for (const k of [1, 2, 5]) {
        const f = decade * k;
        if (f < axes.lowHz || f > axes.highHz) continue;
        const x = Math.round(xOfFreq(axes, f)) + 0.5;
        ctx.strokeStyle = '#e2e5ea';
        ctx.beginPath();
        ctx.moveTo(x, yTop);
        ctx.lineTo(x, yBottom);
        ctx.stroke();
        ctx.fillText(f >= 1000 ? `${f / 1000}k` : `${f}`, x, height - 8);
      }
    }
    ctx.textAlign = 'left';
    ctx.fillText('dB', 4, yTop + 4);
    ctx.textAlign = 'right';
    ctx.fillText('Hz', width - 4, height - 8);
    if (!m) {
      ctx.textAlign = 'center';
      ctx.fillStyle = '#889';
      ctx.fillText('Choose or drop a measurement (frequency in Hz, level in dB) to see it, the target and the corrected response here.',
        (left + right) / 2, (yTop + yBottom) / 2);
      return;
    }
    ctx.save();
    ctx.beginPath();
    ctx.rect(left, yTop, right - left, yBottom - yTop);
    ctx.clip();
    if (e) {
      // Outside the error's range (the grid's ends), shaded.
      ctx.fillStyle = COLOURS.outside;
      const x0 = xOfFreq(axes, Math.max(axes.lowHz, e.grid_min_hz));
      const x1 = xOfFreq(axes, Math.min(axes.highHz, e.grid_max_hz));
      ctx.fillRect(left, yTop, x0 - left, yBottom - yTop);
      ctx.fillRect(x1, yTop, right - x1, yBottom - yTop);
    }
    // The measurement as read, moved by the alignment the library gives it
    // without the equaliser; the target as read; the corrected response on
    // the grid: target + the error the library measures (measurement +
    // chain - target, less the alignment).
    drawCurve(ctx, axes, m.freq_hz, m.level_db, shift, COLOURS.measurement, 1.2);
    if (wb.target) drawCurve(ctx, axes, wb.target.freq_hz, wb.target.level_db, 0, COLOURS.target, 1.5, [6, 4]);
    else if (p) drawCurve(ctx, axes, p.freq_hz, p.target_db, 0, COLOURS.target, 1.5, [6, 4]);
    if (p) {
      const corrected = p.target_db.map((t, i) => t + p.error_db[i]);
      drawCurve(ctx, axes, p.freq_hz, corrected, 0, state.refusal ? '#9aa4b2' : COLOURS.corrected, 2);
    }
    ctx.restore();
  }

  function show(input, value) {
    if (document.activeElement !== input && input.value !== value) input.value = value;
  }

  function draw() {
    const start = performance.now();
    // Without a measurement only its choice shows, above the equaliser.
    els.root.classList.toggle('empty', !wb.measurement);
    prepare();
    measure();
    drawPlot();
    const e = wb.error;
    if (wb.refusal) {
      els.error.textContent = `No error figures: ${wb.refusal}.`;
      els.error.classList.add('refused');
    } else if (e) {
      const f = (v) => v.toFixed(3);
      els.error.textContent = `Error over ${+e.grid_min_hz.toPrecision(6)} .. ${+e.grid_max_hz.toPrecision(6)} Hz ` +
        `(${e.point_count} points): RMS ${f(e.rms_db)} dB, largest ${f(e.max_db)} dB; ` +
        `before the equaliser RMS ${f(e.before_rms_db)} dB, largest ${f(e.before_max_db)} dB; level aligned by ` +
        `${e.offset_db >= 0 ? '+' : ''}${e.offset_db.toFixed(2)} dB.`;
      els.error.classList.remove('refused');
    } else {
      els.error.textContent = wb.measurement ? '' : 'No measurement.';
      els.error.classList.remove('refused');
    }
    els.measurementName.textContent = wb.measurement ? `${wb.measurement.name} (${wb.measurement.freq_hz.length} points)` : 'none';
    els.targetName.textContent = wb.target ? `${wb.target.name} (${wb.target.freq_hz.length} points)` : 'flat';
    for (const input of els.options.querySelectorAll('[data-option]')) show(input, String(wb.options[input.dataset.option]));
    for (const input of els.options.querySelectorAll('[data-kind]')) input.checked = (wb.options.kinds & Number(input.dataset.kind)) !== 0;
    const running = wb.fit !== null;
    els.fit.disabled = running || !wb.measurement || wb.refusal !== null;
    els.cancel.disabled = !running || !wb.fit.inWorker;
    els.progress.hidden = !running;
    els.progress.value = running ? wb.fit.progress : 0;
    els.status.textContent = running
      ? (wb.fit.inWorker ? `fitting, ${Math.round(100 * wb.fit.progress)} %` : 'fitting on the page\'s own thread (no worker here): the page waits for it')
      : '';
    els.message.hidden = wb.message === null;
    els.message.textContent = wb.message?.text ?? '';
    els.message.classList.toggle('refused', Boolean(wb.message?.refused));
    wb.timing.drawMs = performance.now() - start;
  }

  return { draw, fitter };
}
