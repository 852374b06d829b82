// The band table, the settings above it and the keys outside the inputs:
// each edit is one change of the state.
import { LEVEL } from './peq.js';
import { addBand, newBand, removeBand, roundTo } from './state.js';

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
    state.selected = index;
    page.change(() => {
      if (field === 'on') band.on = input.checked;
      else if (field === 'kind') band.kind = Number(input.value);
      else band[field] = parsed(input);
    });
  });

  els.bands.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action="remove"]');
    if (button) page.change(() => removeBand(state, Number(button.closest('tr').dataset.band)));
  });

  // A new band an octave above the last one (up to fs/4), or at the
  // library's default frequency for the first.
  els.add.addEventListener('click', () => {
    const last = state.settings.bands.at(-1);
    const freq = last ? Math.min(roundTo(last.freq_hz * 2, 1), state.settings.sample_rate / 4) : null;
    page.change(() => addBand(state, newBand(state, freq)));
  });

  els.rate.addEventListener('change', () => page.change(() => { state.settings.sample_rate = Number(els.rate.value); }));
  els.levelRule.addEventListener('change', () => page.change(() => {
    state.settings.level_rule = Number(els.levelRule.value);
  }));
  els.rounding.addEventListener('change', () => page.change(() => { state.settings.rounding = els.rounding.value; }));
  els.gain.addEventListener('change', () => page.change(() => { state.settings.gain_db = parsed(els.gain); }));

  els.undo.addEventListener('click', page.takeBack);

  // Outside the inputs (which keep their own editing keys): Delete or
  // Backspace removes the selected band, Ctrl+Z (Cmd+Z) takes back a change.
  document.addEventListener('keydown', (event) => {
    if (event.target.closest('input, select, textarea')) return;
    if ((event.key === 'Delete' || event.key === 'Backspace') && state.selected >= 0) {
      event.preventDefault();
      const index = state.selected;
      page.change(() => removeBand(state, index));
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'z') {
      event.preventDefault();
      page.takeBack();
    }
  });
}
