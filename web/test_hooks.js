// For the browser tests (tests/wasm/browser): where a handle is on the
// screen, what the plot and the notes show, and how long a design and a
// redraw of the current settings take. Nothing of the page calls these.
import { handlePosition, xOfFreq, yOfDb } from './plot.js';
import { render } from './render.js';
import { redesign } from './state.js';

export function attachTestHooks(page, address, workbench) {
  const { els, state, peq } = page;
  window.peqPage = {
    handlePosition(index) {
      const box = els.plot.getBoundingClientRect();
      const p = handlePosition(page.axes, state, index);
      return { x: box.left + p.x, y: box.top + p.y };
    },
    // Where a frequency and level are on the screen (half way up the plot
    // without a level).
    pointAt(freq_hz, db = null) {
      const box = els.plot.getBoundingClientRect();
      const y = db === null ? box.height / 2 : yOfDb(page.axes, db);
      return { x: box.left + xOfFreq(page.axes, freq_hz), y: box.top + y };
    },
    // The curves the plot draws: whether they are the current design's or the
    // last good one's, the quantised chain, the ideal, each band alone and the
    // table row of each band.
    shownCurve() {
      const r = state.result;
      return r && {
        stale: state.refusal !== null, freq_hz: Array.from(r.curve_freq_hz), db: Array.from(r.curve_db),
        ideal_db: r.curves && Array.from(r.curves.ideal_db),
        band_db: r.curves && r.curves.band_db.map((db) => Array.from(db)), bandOf: Array.from(r.bandOf),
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
        page.axes = render(els, state);
        redrawTotal += state.timing.renderMs;
      }
      return { designMs: design / runs, curvesMs: curves / runs, notesMs: notes / runs, redrawMs: redrawTotal / runs };
    },
    // The notes the page shows, one line each, and whether they are of the
    // design before a drag that goes on.
    shownNotes: () => ({ lines: [...els.notes.children].map((item) => item.textContent), hidden: els.notesArea.hidden,
      pending: !els.notesPending.hidden }),
    idle: () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
    // The workbench: the error figures shown (peq_fit_design_error of the
    // design on screen), the curves drawn on its grid and how long the
    // error and the workbench's drawing took; and `measureDrag(runs)`: a
    // redesign, the page's redraw and the workbench's as one drag step.
    workbench: () => {
      const wb = state.workbench;
      return { error: wb.error, points: wb.points && Object.fromEntries(Object.entries(wb.points).map(([k, v]) => [k, Array.from(v)])),
        refusal: wb.refusal, running: wb.fit !== null, timing: { ...wb.timing } };
    },
    measureDrag(runs) {
      let total = 0;
      let error = 0;
      // As during a drag: the notes wait for its end.
      state.drag = { band: -1, axes: page.axes, id: -1, width: null };
      for (let i = 0; i < runs; ++i) {
        const start = performance.now();
        redesign(state, peq);
        page.axes = render(els, state);
        workbench.draw();
        total += performance.now() - start;
        error += state.workbench.timing.errorMs;
      }
      state.drag = null;
      return { stepMs: total / runs, errorMs: error / runs };
    },
    // Whether the address holds the last good design (a write may wait for
    // the end of a drag or for the address's pace).
    addressWritten: address.written,
  };
}
