// The page's address kept in step with the design on screen (address.js
// holds the grammar): written after changes the library accepts, read when
// the page opens and when the address is edited in the same page.
import { decodeAddress, encodeAddress } from './address.js';
import { loadSettings, redesign, remember } from './state.js';

// Browsers refuse or throttle a flood of replaceState: at most one write
// per ADDRESS_MS.
const ADDRESS_MS = 250;

// Returns { open() (reads the address the page opened with), afterDraw()
// (writes the address, called after each drawing), written() (whether the
// address holds the last good design) }.
export function attachAddress(page) {
  const { state, peq } = page;
  let shown = '';   // the design the address holds, encoded
  let timer = 0;
  let writtenAt = -Infinity;

  // The last good design, so that a link gives its curve and words; with
  // history.replaceState (Back is not flooded; undo is the page's own), not
  // during a drag.
  function write() {
    timer = 0;
    if (state.drag || !state.result) return;
    const text = encodeAddress(state.result.settings);
    if (text === shown) return;
    const wait = writtenAt + ADDRESS_MS - performance.now();
    if (wait > 0) {
      timer = setTimeout(write, wait);
      return;
    }
    history.replaceState(history.state, '', `#${text}`);
    shown = text;
    writtenAt = performance.now();
  }

  // Reads the address into the state: a design read becomes the settings (a
  // design the library refuses shows as any refused edit does); an address
  // that cannot be read leaves the settings and says why. Either way the
  // address stays as it was typed until the next change, as a refused edit
  // stays in the table.
  function read() {
    const decoded = decodeAddress(location.hash, { kinds: state.kinds, rates: peq.rates, bandsMax: peq.bandsMax });
    if (decoded.error) {
      state.addressError = decoded.error;
      state.notice = null;
    } else {
      loadSettings(state, decoded.settings);
      redesign(state, peq);
    }
    shown = state.result ? encodeAddress(state.result.settings) : '';
    return !decoded.error;
  }

  // An address edited by hand in the same page: one more change, which undo
  // takes back.
  window.addEventListener('hashchange', () => {
    // An address cleared to no '#' at all is not an edit of the design.
    if (location.hash.length <= 1 || location.hash.slice(1) === shown) return;
    clearTimeout(timer);
    timer = 0;
    remember(state, null, 'address edit');
    if (!read()) state.history.pop();
    page.redraw();
  });

  return {
    open() {
      if (location.hash.length > 1) read();
      else shown = encodeAddress(state.result.settings);
    },
    afterDraw() {
      if (!timer) write();
    },
    written: () => Boolean(state.result) && location.hash.slice(1) === encodeAddress(state.result.settings),
  };
}
