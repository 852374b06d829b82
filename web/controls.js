// The band table, the settings above it and the keys outside the inputs:
// each edit is one change of the state.
import { LEVEL } from './peq.js';
import { DB_RANGES } from './plot.js';
import { addBand, gainShareAtFrequency, hasWidth, moveBand, newBand, removeBand, roundTo, sharpenBand } from './state.js';

// A key's move of the selected band: the ratio of a frequency step (1/24
// octave) and a gain step in dB.
const KEY_FREQ_RATIO = 2 ** (1 / 24);
const KEY_GAIN_DB = 0.5;

// The level rules as the settings offer them (PEQ_LEVEL_*).
const LEVEL_RULES = [[LEVEL.NORMALISE, 'peak normalised to 0 dB'], [LEVEL.KEEP_PEAK, 'peak kept, up to the gain ceiling']];

// A field as typed: empty is NaN (which the library refuses), not 0.
function parsed(input) {
  const text = input.value.trim();
  return text === '' ? NaN : Number(text);
}

export function attachControls(page) {
  const { els, state, peq } = page;
  // The rates the library supports (peq_supported_rates).
  els.rate.replaceChildren(...peq.rates.map((rate) => new Option(`${rate} Hz`, String(rate))));
  els.levelRule.replaceChildren(...LEVEL_RULES.map(([rule, text]) => new Option(text, String(rule))));

  els.bands.addEventListener('change', (event) => {
    const input = event.target;
    const row = input.closest('tr');
    if (!row || !input.dataset.field) return;
    const index = Number(row.dataset.band);
    const band = state.settings.bands[index];
    const field = input.dataset.field;
    // A row the settings no longer have, or text the page showed there (a
    // field left after an import or undo put the state's value into it):
    // nothing to write.
    if (!band || (field !== 'on' && input.value === input.dataset.shown)) return;
    state.selected = index;
    const peakingWidth = state.kinds.get(band.kind)?.bw_hz && ['bw_hz', 'bw_oct', 'q'].includes(field);
    page.change(() => {
      if (field === 'on') band.on = input.checked;
      else if (field === 'kind') band.kind = Number(input.value);
      else band[field] = parsed(input);
      // A peaking band's width is kept in the form last typed.
      if (peakingWidth) band.width_form = field;
    }, null, `${field === 'on' ? 'switch' : 'edit'} of band ${index + 1}`);
  });

  els.bands.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action="remove"]');
    if (!button) return;
    const index = Number(button.closest('tr').dataset.band);
    page.change(() => removeBand(state, index), null, `removal of band ${index + 1}`);
  });

  // A new band an octave above the last one (up to fs/4), or at the
  // library's default frequency for the first.
  els.add.addEventListener('click', () => {
    const last = state.settings.bands.at(-1);
    const freq = last ? Math.min(roundTo(last.freq_hz * 2, 1), state.settings.sample_rate / 4) : null;
    page.change(() => addBand(state, newBand(state, freq)), null, 'new band');
  });

  els.dbRange.replaceChildren(...DB_RANGES.map((range) => new Option(`${range} dB`, String(range))));
  els.dbRange.addEventListener('change', () => {
    state.view.rangeDb = Number(els.dbRange.value);
    page.redraw();
  });

  els.rate.addEventListener('change', () => page.change(() => { state.settings.sample_rate = Number(els.rate.value); },
    null, 'rate'));
  els.levelRule.addEventListener('change', () => page.change(() => {
    state.settings.level_rule = Number(els.levelRule.value);
  }, null, 'level rule'));
  els.gain.addEventListener('change', () => {
    if (els.gain.value === els.gain.dataset.shown) return;
    page.change(() => { state.settings.gain_db = parsed(els.gain); }, null, 'requested gain');
  });

  els.undo.addEventListener('click', page.takeBack);

  // Outside the inputs (which keep their own editing keys, Ctrl+Z their
  // text undo): Delete or Backspace removes the selected band, Ctrl+Z
  // (Cmd+Z) takes back a change, the arrow keys move the selected band
  // (moveKey).
  document.addEventListener('keydown', (event) => {
    if (event.target.closest('input, select, textarea')) return;
    if ((event.key === 'Delete' || event.key === 'Backspace') && state.selected >= 0) {
      event.preventDefault();
      const index = state.selected;
      page.change(() => removeBand(state, index), null, `removal of band ${index + 1}`);
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'z') {
      event.preventDefault();
      page.takeBack();
    } else if (event.key.startsWith('Arrow') && state.selected >= 0 && moveKey(event)) {
      event.preventDefault();
    }
  });

  // Left and right: the frequency by 1/24 octave; up and down: the gain by
  // 0.5 dB (kinds with a gain); Alt with up and down: the width, a step of
  // the wheel. The moves of one band in a row are one change for undo.
  function moveKey(event) {
    const index = state.selected;
    const band = state.settings.bands[index];
    const up = event.key === 'ArrowUp';
    const vertical = up || event.key === 'ArrowDown';
    if (event.altKey || event.ctrlKey || event.metaKey) {
      if (!vertical || !event.altKey) return false;
      if (hasWidth(state, index)) {
        page.change(() => sharpenBand(state, index, up ? 1 : -1), `keys ${index}`, `width of band ${index + 1}`);
      }
      return true;
    }
    const reads = state.kinds.get(band.kind) ?? {};
    if (vertical && !reads.gain_db) return true;
    const ratio = event.key === 'ArrowRight' ? KEY_FREQ_RATIO : event.key === 'ArrowLeft' ? 1 / KEY_FREQ_RATIO : 1;
    const freq = Math.min(band.freq_hz * ratio, state.settings.sample_rate / 2);
    const gain = band.gain_db + (vertical ? (up ? KEY_GAIN_DB : -KEY_GAIN_DB) : 0);
    page.change(() => moveBand(state, index, freq, gain * gainShareAtFrequency(band.kind)), `keys ${index}`,
      `move of band ${index + 1}`);
    return true;
  }
}
