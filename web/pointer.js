// The plot under the pointer: drag a handle (frequency, and gain where the
// kind has one), Shift-drag or wheel over a handle or with Alt or Ctrl (the
// width: Q, bandwidth or octaves), double-click (a new peaking band); the
// readout follows the pointer. A wheel elsewhere is the page's: it scrolls.
import { dbOfY, freqOfX, handleAt } from './plot.js';
import { addBand, hasWidth, moveBand, newBand, roundTo, settle, sharpenBand } from './state.js';

// Pixels of a Shift-drag per step of sharpenBand (10 % of Q).
const WIDTH_STEP_PX = 12;

export function attachPointer(page) {
  const { els, state, peq } = page;
  const plot = els.plot;
  let drags = 0;

  function pointer(event) {
    const box = plot.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  }

  plot.addEventListener('pointerdown', (event) => {
    const p = pointer(event);
    const index = handleAt(page.axes, state, p.x, p.y);
    state.selected = index;
    if (index >= 0) {
      plot.setPointerCapture(event.pointerId);
      const { bw_hz, q, bw_oct } = state.settings.bands[index];
      // With Shift held, the drag changes the width only: up sharpens.
      const width = event.shiftKey && hasWidth(state, index) ? { y: p.y, bw_hz, q, bw_oct } : null;
      state.drag = { band: index, axes: page.axes, id: ++drags, width };
    }
    page.redraw();
  });

  plot.addEventListener('pointermove', (event) => {
    const p = pointer(event);
    state.cursorHz = freqOfX(page.axes, p.x);
    if (!state.drag) {
      page.redraw();
      return;
    }
    const { band, id, width } = state.drag;
    if (width) {
      page.change(() => sharpenBand(state, band, (width.y - p.y) / WIDTH_STEP_PX, width), `drag ${id}`,
        `width of band ${band + 1}`);
    } else {
      page.change(() => moveBand(state, band, freqOfX(page.axes, p.x), dbOfY(page.axes, p.y)), `drag ${id}`,
        `drag of band ${band + 1}`);
    }
  });

  plot.addEventListener('pointerleave', () => {
    if (state.drag) return;
    state.cursorHz = null;
    page.redraw();
  });

  // The notes, figures and certainty wait for the end of a drag (state.js,
  // redesign).
  function endDrag() {
    if (!state.drag) return;
    state.drag = null;
    settle(state, peq);
    page.redraw();
  }
  plot.addEventListener('pointerup', endDrag);
  plot.addEventListener('pointercancel', endDrag);

  plot.addEventListener('wheel', (event) => {
    const p = pointer(event);
    const index = handleAt(page.axes, state, p.x, p.y);
    const modified = event.altKey || event.ctrlKey || event.metaKey;
    const target = index >= 0 ? index : modified ? state.selected : -1;
    if (target < 0 || event.deltaY === 0) return;
    event.preventDefault();
    if (!hasWidth(state, target)) return;
    state.selected = target;
    page.change(() => sharpenBand(state, target, event.deltaY < 0 ? 1 : -1), `wheel ${target}`,
      `width of band ${target + 1}`);
  }, { passive: false });

  plot.addEventListener('dblclick', (event) => {
    const p = pointer(event);
    if (state.settings.bands.length >= peq.bandsMax || handleAt(page.axes, state, p.x, p.y) >= 0) return;
    const freq = roundTo(freqOfX(page.axes, p.x), 1);
    page.change(() => addBand(state, newBand(state, freq, { gain_db: roundTo(dbOfY(page.axes, p.y), 1) })), null,
      'new band');
  });
}
