// Files: import (the file picker or a drop on the page) and the downloads,
// all through the library's own reader and writers (peq.readSettings,
// peq.writeFilterList, peq.writeDesign), so that a file means here what it
// means to the command line.
import { OUTPUT } from './peq.js';
import { importFile, shownDesign, shownSettings } from './state.js';

// The design's texts, each written by the library (peq_write_design) for
// the design on screen: [button, output, file name, what the message calls
// it, type].
const DESIGN_FILES = [
  ['download-json', OUTPUT.JSON, 'peq_design.json', 'JSON', 'application/json'],
  ['download-c-header', OUTPUT.C_HEADER, 'peq_coef.h', 'C header', 'text/x-c'],
  ['download-biquads', OUTPUT.BIQUADS, 'peq_biquads.txt', 'biquad text', 'text/plain'],
  ['download-csv', OUTPUT.CSV, 'peq_curve.csv', 'CSV', 'text/csv'],
];

function saveFile(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

export function attachFiles(page) {
  const { els, state, peq } = page;

  async function open(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    importFile(state, peq, bytes, file.name, page.change);
    page.redraw();
  }

  els.import.addEventListener('click', () => els.importFile.click());
  els.importFile.addEventListener('change', () => {
    const [file] = els.importFile.files;
    els.importFile.value = '';
    if (file) open(file);
  });
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    const file = event.dataTransfer?.files[0];
    if (!file) return;
    event.preventDefault();
    open(file);
  });

  // A download of the design on screen, or the writer's refusal in the
  // message line.
  function download(what, write, name, type, shown = shownDesign) {
    if (!state.result) return;
    const written = write(shown(state));
    if (written.message) {
      state.notice = { text: `No ${what}: ${written.message}.`, tone: 'error' };
      page.redraw();
      return;
    }
    saveFile(written.bytes, name, type);
  }

  els.downloadFilterList.addEventListener('click', () => download('filter list', (design) => peq.writeFilterList(design),
    'peq_filter_list.txt', 'text/plain', shownSettings));
  for (const [id, output, name, what, type] of DESIGN_FILES) {
    document.getElementById(id).addEventListener('click', () => download(what,
      (design) => peq.writeDesign(output, design), name, type));
  }
}
