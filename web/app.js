// The page: loads the library's module, keeps one state object, and turns
// the user's input into changes of that state followed by a redraw. Each
// kind of input has its own file; this one holds the loop they share.
import { attachAddress } from './address_sync.js';
import { attachClipboard } from './clipboard.js';
import { attachControls } from './controls.js';
import { attachFiles } from './files.js';
import { loadPeq } from './peq.js';
import { attachPointer } from './pointer.js';
import { render } from './render.js';
import { applyChange, initialState, redesign, undo } from './state.js';
import { attachTestHooks } from './test_hooks.js';
import { attachWorkbench } from './workbench.js';

const $ = (id) => document.getElementById(id);
const els = {
  plot: $('plot'), bands: $('bands'), add: $('add-band'), rate: $('rate'), levelRule: $('level-rule'),
  rounding: $('rounding'),
  gain: $('gain'), figures: $('figures'), message: $('message'), words: $('words'), copy: $('copy'),
  timing: $('timing'), undo: $('undo'), readout: $('readout'), import: $('import'), importFile: $('import-file'),
  downloadFilterList: $('download-filter-list'), notesArea: $('notes-area'), notesPending: $('notes-pending'),
  notes: $('notes'),
};

const peq = await loadPeq();

// What every input handler shares: the state, the module, the elements, the
// axes of the latest drawing (for hit tests and drags) and the three ways a
// handler changes what is shown.
const page = {
  els, peq, state: initialState(peq), axes: null,
  // Draws the state at the next frame (once, however often asked).
  redraw() {
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      page.draw();
    });
  },
  // Draws the state now.
  draw() {
    page.axes = render(els, page.state);
    workbench.draw();
    address.afterDraw();
  },
  // Every change of the settings (state.js, applyChange), then a redraw.
  change(mutate, kind = null) {
    applyChange(page.state, peq, mutate, kind);
    page.redraw();
  },
  // Back to the settings before the latest change.
  takeBack() {
    if (!undo(page.state)) return;
    page.state.fileMessage = null;
    redesign(page.state, peq);
    page.redraw();
  },
};
let frame = 0;

const address = attachAddress(page);
// The measurement, target and fit above the equaliser (workbench.js).
const workbench = attachWorkbench(page);
attachPointer(page);
attachControls(page);
attachFiles(page);
attachClipboard(page);
attachTestHooks(page, address, workbench);
window.addEventListener('resize', page.redraw);

redesign(page.state, peq);
address.open();
page.draw();
document.body.dataset.ready = 'true';
