// The plot: a log-frequency axis from 10 Hz to fs/2, a dB axis, the
// library's 4096-point curve of the quantised chain with the output gain,
// the unquantised design beside it (peq_band_curves: the ideal cascade at
// the chain's level, each band alone, faint), and a handle per band. The
// axes are a plain record so that drawing, hit tests and dragging share one
// mapping.
import { gainShareAtFrequency } from './state.js';

const LOW_HZ = 10;
const MARGIN = { left: 50, right: 12, top: 10, bottom: 30 };
// The dB ranges the plot can be zoomed to; eight grid steps each.
export const DB_RANGES = [12, 24, 48, 96];
// What the axes measure, in their units.
const AXIS_TITLES = Object.freeze({ x: 'frequency (Hz)', y: 'level (dB)' });
export const HANDLE_RADIUS = 7;

// The axes for a canvas of width x height CSS pixels; the dB range is
// `rangeDb` tall (one of DB_RANGES, eight grid steps) with its top above the
// curve's peak, unless `keep` gives the range to hold (during a drag, so that
// the ground does not move under the pointer).
export function makeAxes(width, height, sampleRate, result, keep = null, rangeDb = 48) {
  const step = rangeDb / 8;
  let top = (3 * rangeDb) / 8;
  if (keep) {
    top = keep.topDb;
    rangeDb = keep.topDb - keep.bottomDb;
  } else if (result) {
    let peak = -Infinity;
    for (const db of result.curve_db) if (db > peak) peak = db;
    top = Math.max(top, Math.ceil((peak + step / 2) / step) * step);
  }
  return { width, height, lowHz: LOW_HZ, highHz: sampleRate / 2, topDb: top, bottomDb: top - rangeDb, titles: AXIS_TITLES };
}

export function xOfFreq(axes, freq_hz) {
  const span = Math.log(axes.highHz / axes.lowHz);
  return MARGIN.left + (Math.log(freq_hz / axes.lowHz) / span) * (axes.width - MARGIN.left - MARGIN.right);
}

export function freqOfX(axes, x) {
  const t = (x - MARGIN.left) / (axes.width - MARGIN.left - MARGIN.right);
  const clamped = Math.min(1, Math.max(0, t));
  return axes.lowHz * (axes.highHz / axes.lowHz) ** clamped;
}

export function yOfDb(axes, db) {
  return MARGIN.top + ((axes.topDb - db) / (axes.topDb - axes.bottomDb)) * (axes.height - MARGIN.top - MARGIN.bottom);
}

export function dbOfY(axes, y) {
  const t = (y - MARGIN.top) / (axes.height - MARGIN.top - MARGIN.bottom);
  return axes.topDb - Math.min(1, Math.max(0, t)) * (axes.topDb - axes.bottomDb);
}

// The index of the curve point nearest to `freq_hz`.
export function nearestPoint(result, freq_hz) {
  const f = result.curve_freq_hz;
  const hi = f.findIndex((v) => v >= freq_hz);
  if (hi < 0) return f.length - 1;
  if (hi === 0) return 0;
  return freq_hz - f[hi - 1] <= f[hi] - freq_hz ? hi - 1 : hi;
}

// A curve's level (`db` on the result's frequencies) at `freq_hz`,
// interpolated between its points.
function levelAt(result, db, freq_hz) {
  const f = result.curve_freq_hz;
  const hi = f.findIndex((v) => v >= freq_hz);
  if (hi < 0) return db[f.length - 1];
  if (hi === 0) return db[0];
  const lo = hi - 1;
  const t = (freq_hz - f[lo]) / (f[hi] - f[lo]);
  return db[lo] + t * (db[hi] - db[lo]);
}

// The curve of table band `index` alone in the result, or null when the
// result did not design it (the band is off).
export function bandCurve(result, index) {
  const k = result && result.curves ? result.bandOf.indexOf(index) : -1;
  return k >= 0 ? result.curves.band_db[k] : null;
}

// Where band `index` has its handle: at its frequency, on its own curve. A
// band with a gain has it at the level its gain gives there (the peak of a
// peaking band, half the step of a shelf), so that dragging moves the gain
// with the pointer; any other kind sits on its own curve from the library
// (0 dB where the band is off) and moves in frequency only.
export function handlePosition(axes, state, index) {
  const { result, kinds } = state;
  const band = state.settings.bands[index];
  const freq = Math.min(axes.highHz, Math.max(axes.lowHz, band.freq_hz));
  let db = 0;
  if (kinds.get(band.kind)?.gain_db) {
    db = band.gain_db * gainShareAtFrequency(kinds, band.kind);
  } else {
    const own = bandCurve(result, index);
    if (own) db = levelAt(result, own, freq);
  }
  const y = Math.min(axes.height - MARGIN.bottom, Math.max(MARGIN.top, yOfDb(axes, Number.isNaN(db) ? 0 : db)));
  return { x: xOfFreq(axes, freq), y };
}

// The band whose handle is under (x, y), the nearest of them, or -1.
export function handleAt(axes, state, x, y) {
  let best = -1;
  let bestDistance = HANDLE_RADIUS + 4;
  state.settings.bands.forEach((band, index) => {
    const p = handlePosition(axes, state, index);
    const distance = Math.hypot(p.x - x, p.y - y);
    if (distance <= bestDistance) {
      best = index;
      bestDistance = distance;
    }
  });
  return best;
}

function gridLines(ctx, axes) {
  ctx.strokeStyle = '#e2e5ea';
  ctx.fillStyle = '#666';
  ctx.lineWidth = 1;
  ctx.font = '11px sans-serif';
  ctx.textAlign = 'center';
  for (let decade = 10; decade < axes.highHz; decade *= 10) {
    for (const m of [1, 2, 5]) {
      const f = decade * m;
      if (f < axes.lowHz || f > axes.highHz) continue;
      const x = Math.round(xOfFreq(axes, f)) + 0.5;
      ctx.beginPath();
      ctx.moveTo(x, MARGIN.top);
      ctx.lineTo(x, axes.height - MARGIN.bottom);
      ctx.stroke();
      ctx.fillText(f >= 1000 ? `${f / 1000}k` : `${f}`, x, axes.height - MARGIN.bottom + 13);
    }
  }
  // The units: hertz under the frequency axis, dB beside the level axis.
  ctx.fillText(axes.titles.x, (MARGIN.left + axes.width - MARGIN.right) / 2, axes.height - 3);
  ctx.save();
  ctx.translate(11, (MARGIN.top + axes.height - MARGIN.bottom) / 2);
  ctx.rotate(-Math.PI / 2);
  ctx.fillText(axes.titles.y, 0, 0);
  ctx.restore();
  ctx.textAlign = 'right';
  const step = (axes.topDb - axes.bottomDb) / 8;
  for (let db = axes.bottomDb; db <= axes.topDb; db += step) {
    const y = Math.round(yOfDb(axes, db)) + 0.5;
    ctx.strokeStyle = db === 0 ? '#b8bec8' : '#e2e5ea';
    ctx.beginPath();
    ctx.moveTo(MARGIN.left, y);
    ctx.lineTo(axes.width - MARGIN.right, y);
    ctx.stroke();
    ctx.fillText(`${db}`, MARGIN.left - 6, y + 4);
  }
}

// Colours of the curves: the quantised chain, the ideal, the bands alone;
// everything grey while a refused design shows the last good one.
export const COLOURS = {
  chain: '#1f5fbf', ideal: '#e07b00', band: 'rgba(90, 110, 140, 0.35)', selectedBand: 'rgba(31, 95, 191, 0.4)',
  stale: '#9aa4b2', staleBand: 'rgba(154, 164, 178, 0.3)',
};

// One curve `db` on the result's frequencies. `minStep` (pixels) leaves out
// points closer than that to the last one drawn: the faint band curves need
// no more than the screen shows.
function curve(ctx, axes, result, db, { colour, width = 2, dash = [], minStep = 0 }) {
  const f = result.curve_freq_hz;
  ctx.save();
  ctx.beginPath();
  ctx.rect(MARGIN.left, MARGIN.top, axes.width - MARGIN.left - MARGIN.right, axes.height - MARGIN.top - MARGIN.bottom);
  ctx.clip();
  ctx.strokeStyle = colour;
  ctx.lineWidth = width;
  ctx.setLineDash(dash);
  ctx.beginPath();
  let lastX = -Infinity;
  for (let i = 0; i < f.length; ++i) {
    if (f[i] < axes.lowHz) continue;
    const x = xOfFreq(axes, f[i]);
    if (x - lastX < minStep && i !== f.length - 1) continue;
    // NaN never; -inf (a zero of the response) is drawn below the plot.
    const y = yOfDb(axes, Math.max(db[i], axes.bottomDb - 10));
    if (lastX === -Infinity) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
    lastX = x;
  }
  ctx.stroke();
  ctx.restore();
}

// A round handle for a band with a gain (it moves in frequency and gain), a
// square one for any other (frequency only).
function handles(ctx, axes, state) {
  const { settings: { bands }, kinds, selected } = state;
  const refusedBand = state.refusal ? state.refusal.band : -1;
  ctx.font = 'bold 10px sans-serif';
  ctx.textAlign = 'center';
  bands.forEach((band, index) => {
    const p = handlePosition(axes, state, index);
    ctx.beginPath();
    if (kinds.get(band.kind)?.gain_db) ctx.arc(p.x, p.y, HANDLE_RADIUS, 0, 2 * Math.PI);
    else ctx.rect(p.x - HANDLE_RADIUS + 1, p.y - HANDLE_RADIUS + 1, 2 * HANDLE_RADIUS - 2, 2 * HANDLE_RADIUS - 2);
    ctx.fillStyle = index === refusedBand ? '#d33' : band.on ? (index === selected ? '#1f5fbf' : '#fff') : '#ddd';
    ctx.strokeStyle = band.on ? '#1f5fbf' : '#999';
    ctx.lineWidth = 2;
    ctx.fill();
    ctx.stroke();
    ctx.fillStyle = index === selected || index === refusedBand ? '#fff' : '#1f5fbf';
    ctx.fillText(String(index + 1), p.x, p.y + 3.5);
  });
}

// Draws the whole plot on `canvas` (sized in CSS pixels by the page).
export function drawPlot(canvas, axes, state) {
  const ratio = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(axes.width * ratio) || canvas.height !== Math.round(axes.height * ratio)) {
    canvas.width = Math.round(axes.width * ratio);
    canvas.height = Math.round(axes.height * ratio);
  }
  const ctx = canvas.getContext('2d');
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, axes.width, axes.height);
  gridLines(ctx, axes);
  // The last good design stays while a design is refused, greyed.
  const r = state.result;
  if (r) {
    const stale = state.refusal !== null;
    if (r.curves) {
      r.curves.band_db.forEach((db, k) => {
        const selected = r.bandOf[k] === state.selected;
        curve(ctx, axes, r, db, { colour: stale ? COLOURS.staleBand : selected ? COLOURS.selectedBand : COLOURS.band,
          width: selected ? 1.5 : 1, minStep: 0.5 });
      });
    }
    curve(ctx, axes, r, r.curve_db, { colour: stale ? COLOURS.stale : COLOURS.chain });
    // Dashed over the chain, so that where the two agree both show.
    if (r.curves) curve(ctx, axes, r, r.curves.ideal_db, { colour: stale ? COLOURS.stale : COLOURS.ideal, width: 1.5, dash: [5, 4] });
  }
  handles(ctx, axes, state);
}
