// The plot: a log-frequency axis from 20 Hz to fs/2, a dB axis, the
// library's 4096-point curve of the quantised chain with the output gain,
// and a handle per band. The axes are a plain record so that drawing, hit
// tests and dragging share one mapping.
import { KIND } from './peq.js';

const LOW_HZ = 20;
const MARGIN = { left: 44, right: 12, top: 10, bottom: 24 };
export const HANDLE_RADIUS = 7;

// The axes for a canvas of width x height CSS pixels; the dB range fits the
// curve (steps of 6 dB, 48 dB tall) unless `keep` gives the range to hold
// (during a drag, so that the ground does not move under the pointer).
export function makeAxes(width, height, sampleRate, result, keep = null) {
  let top = 18;
  if (keep) {
    top = keep.topDb;
  } else if (result) {
    let peak = -Infinity;
    for (const db of result.curve_db) if (db > peak) peak = db;
    top = Math.max(18, Math.ceil((peak + 3) / 6) * 6);
  }
  return { width, height, lowHz: LOW_HZ, highHz: sampleRate / 2, topDb: top, bottomDb: top - 48 };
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

// The curve's level at `freq_hz`, interpolated between its points.
function curveAt(result, freq_hz) {
  const f = result.curve_freq_hz;
  let hi = f.findIndex((v) => v >= freq_hz);
  if (hi <= 0) return result.curve_db[Math.max(hi, 0)];
  const lo = hi - 1;
  const t = (freq_hz - f[lo]) / (f[hi] - f[lo]);
  return result.curve_db[lo] + t * (result.curve_db[hi] - result.curve_db[lo]);
}

// Where band `index` has its handle: at its frequency and gain for a
// peaking band, on the curve at its corner for a low- or high-pass.
export function handlePosition(axes, band, result) {
  const freq = Math.min(axes.highHz, Math.max(axes.lowHz, band.freq_hz));
  const db = band.kind === KIND.PEAKING || !result ? band.gain_db : curveAt(result, freq);
  const y = Math.min(axes.height - MARGIN.bottom, Math.max(MARGIN.top, yOfDb(axes, db)));
  return { x: xOfFreq(axes, freq), y };
}

// The band whose handle is under (x, y), the nearest of them, or -1.
export function handleAt(axes, bands, result, x, y) {
  let best = -1;
  let bestDistance = HANDLE_RADIUS + 4;
  bands.forEach((band, index) => {
    const p = handlePosition(axes, band, result);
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
      ctx.fillText(f >= 1000 ? `${f / 1000}k` : `${f}`, x, axes.height - 8);
    }
  }
  ctx.textAlign = 'right';
  for (let db = axes.bottomDb; db <= axes.topDb; db += 6) {
    const y = Math.round(yOfDb(axes, db)) + 0.5;
    ctx.strokeStyle = db === 0 ? '#b8bec8' : '#e2e5ea';
    ctx.beginPath();
    ctx.moveTo(MARGIN.left, y);
    ctx.lineTo(axes.width - MARGIN.right, y);
    ctx.stroke();
    ctx.fillText(`${db}`, MARGIN.left - 6, y + 4);
  }
}

function curve(ctx, axes, result, colour) {
  const f = result.curve_freq_hz;
  const db = result.curve_db;
  ctx.save();
  ctx.beginPath();
  ctx.rect(MARGIN.left, MARGIN.top, axes.width - MARGIN.left - MARGIN.right, axes.height - MARGIN.top - MARGIN.bottom);
  ctx.clip();
  ctx.strokeStyle = colour;
  ctx.lineWidth = 2;
  ctx.beginPath();
  let started = false;
  for (let i = 0; i < f.length; ++i) {
    if (f[i] < axes.lowHz) continue;
    const x = xOfFreq(axes, f[i]);
    const y = yOfDb(axes, Math.max(db[i], axes.bottomDb - 10));
    if (started) ctx.lineTo(x, y);
    else ctx.moveTo(x, y);
    started = true;
  }
  ctx.stroke();
  ctx.restore();
}

function handles(ctx, axes, bands, result, selected, refusedBand) {
  ctx.font = 'bold 10px sans-serif';
  ctx.textAlign = 'center';
  bands.forEach((band, index) => {
    const p = handlePosition(axes, band, result);
    ctx.beginPath();
    ctx.arc(p.x, p.y, HANDLE_RADIUS, 0, 2 * Math.PI);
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
  // The last good curve stays while a design is refused, greyed.
  if (state.result) curve(ctx, axes, state.result, state.refusal ? '#9aa4b2' : '#1f5fbf');
  handles(ctx, axes, state.settings.bands, state.result, state.selected, state.refusal ? state.refusal.band : -1);
}
