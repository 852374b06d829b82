// The band table, the settings above it and the keys outside the inputs:
// each edit is one change of the state.
import { LEVEL, NUMBER } from './peq.js';
import { DB_RANGES } from './plot.js';
import { addBand, gainShareAtFrequency, hasWidth, moveBand, newBand, removeBand, roundTo, sharpenBand } from './state.js';

// A key's move of the selected band: the ratio of a frequency step (1/24
// octave) and a gain step in dB.
const KEY_FREQ_RATIO = 2 ** (1 / 24);
const KEY_GAIN_DB = 0.5;

// The level rules as the settings offer them (PEQ_LEVEL_*).
const LEVEL_RULES = [[LEVEL.NORMALISE, 'peak normalised to 0 dB'], [LEVEL.KEEP_PEAK, 'peak kept, up to the gain ceiling']];

// What each field's number is in, for the library's reading of it.
const FIELD_UNITS = { freq_hz: NUMBER.HZ, gain_db: NUMBER.DB, bw_hz: NUMBER.HZ, bw_oct: NUMBER.PLAIN, q: NUMBER.PLAIN };

// A field as typed, read by the library as the filter-list reader reads
// numbers (peq.readNumber: "1k", "1,5"): { value }, NaN for an empty field
// (which the design then refuses, naming the band), or { message }.
function parsed(peq, input, unit) {
  const text = input.value.trim();
  return text === '' ? { value: NaN } : peq.readNumber(text, unit);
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
    const number = field in FIELD_UNITS ? parsed(peq, input, FIELD_UNITS[field]) : null;
    if (number?.message) {
      refuseText(`row ${index + 1}, ${input.getAttribute('aria-label').replace(/^band \d+ /, '')}`, number.message);
      return;
    }
    page.change(() => {
      if (field === 'on') band.on = input.checked;
      else if (field === 'kind') band.kind = Number(input.value);
      else band[field] = number.value;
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
  els.rounding.addEventListener('change', () => page.change(() => { state.settings.rounding = els.rounding.value; }, null, 'rounding'));
  els.gain.addEventListener('change', () => {
    if (els.gain.value === els.gain.dataset.shown) return;
    const number = parsed(peq, els.gain, NUMBER.DB);
    if (number.message) refuseText('requested gain', number.message);
    else page.change(() => { state.settings.gain_db = number.value; }, null, 'requested gain');
  });

  // A field's text the library does not read as a number: its reason, and
  // the design stays as it was (the field shows it again when left).
  function refuseText(what, message) {
    state.notice = { text: `Not a number (${what}): ${message}. The design stays as it was.`, tone: 'error' };
    page.redraw();
  }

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
    page.change(() => moveBand(state, index, freq, gain * gainShareAtFrequency(state.kinds, band.kind)), `keys ${index}`,
      `move of band ${index + 1}`);
    return true;
  }
}
