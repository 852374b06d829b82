// The command line and the page on the same files: for every file of the
// example and test corpora, `peq design FILE --json -` (the Python command
// line on the native library) and the page's own route in the module under
// node (web/state.js's importFile, as the page's file picker calls it:
// peq.readSettings, then the page's design of the settings it took,
// peq.designDocument) give the same words, or the same refusal with the same
// message: the command line's "peq: FILE: <message>" is the page's message
// after the same prefix.
//
//   node route.test.mjs <web directory of the wasm build> <python> <python package directory>
//        <repository>     (PEQ_LIBRARY: the native library)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadFrom } from './support.mjs';

const [webDir, python, pythonDir, repo] = process.argv.slice(2);

// The corpora: the examples, the robustness corpus (binary inputs the
// readers refuse), the formats fuzzer's seeds and this test's own files,
// which reach each way the route refuses a file (see route_corpus/README).
const CORPORA = ['examples/filters', 'tests/robustness/corpus', 'tests/robustness/fuzz/formats_corpus',
  'tests/wasm/route_corpus'];

function corpusFiles() {
  const files = [];
  for (const dir of CORPORA) {
    for (const name of readdirSync(join(repo, dir)).sort()) {
      if (name !== 'README') files.push(join(dir, name));
    }
  }
  return files;
}

// The command line's outcome: { words } (exit 0, the JSON's words) or
// { message } (exit 2, standard error without its "peq: FILE: ").
function commandLine(file) {
  return new Promise((resolve, reject) => {
    execFile(python, ['-m', 'peq', 'design', file, '--json', '-'],
      { cwd: repo, env: { ...process.env, PYTHONPATH: pythonDir }, encoding: 'buffer', maxBuffer: 1 << 26 },
      (error, stdout, stderr) => {
        const status = error ? error.code : 0;
        if (status === 0) {
          resolve({ words: JSON.parse(stdout.toString('utf8')).words });
          return;
        }
        const text = stderr.toString('utf8');
        const prefix = `peq: ${file}: `;
        if (status !== 2 || !text.startsWith(prefix) || !text.endsWith('\n') || text.indexOf('\n') !== text.length - 1) {
          reject(new Error(`${file}: the command line exited ${status} with ${JSON.stringify(text)}`));
          return;
        }
        resolve({ message: text.slice(prefix.length, -1) });
      });
  });
}

// The page's outcome for the same bytes, by the page's own functions.
function pageOutcome(peq, pageState, bytes, name) {
  const { initialState, importFile, applyChange } = pageState;
  const state = initialState(peq);
  const read = importFile(state, peq, bytes, name, (mutate) => applyChange(state, peq, mutate));
  if (read.message) return { message: read.message };
  if (state.refusal) return { message: state.refusal.text };
  const r = state.result;
  return { words: Array.from(r.words.subarray(0, r.word_count)) };
}

// Whether the command line's message is the page's: the same text, or the
// same text with the file's line of the band named before it and quoted
// after it in the library's single quotes ("line 2: <message>: '<the
// line>'", peq_line_refusal), where the page names the row of its table
// instead.
function sameMessage(commandLineMessage, pageMessage) {
  if (commandLineMessage === pageMessage) return true;
  const lead = /^line \d+: /.exec(commandLineMessage);
  if (!lead) return false;
  const rest = commandLineMessage.slice(lead[0].length);
  if (!rest.startsWith(`${pageMessage}: `)) return false;
  const quoted = rest.slice(pageMessage.length + 2);
  return quoted.length >= 2 && quoted[0] === "'" && quoted.at(-1) === "'";
}

function same(commandLineOutcome, pageOutcome) {
  if (commandLineOutcome.words || pageOutcome.words) {
    return JSON.stringify(commandLineOutcome.words) === JSON.stringify(pageOutcome.words);
  }
  return sameMessage(commandLineOutcome.message, pageOutcome.message);
}

// At most this many command lines at a time (each starts an interpreter).
const PARALLEL = 4;

async function commandLines(files) {
  const out = new Array(files.length);
  let next = 0;
  await Promise.all(Array.from({ length: PARALLEL }, async () => {
    while (next < files.length) {
      const i = next++;
      out[i] = await commandLine(files[i]);
    }
  }));
  return out;
}

test('the command line and the page give the same words or the same refusal for every corpus file', async () => {
  const peq = await loadFrom(webDir);
  const pageState = await import(pathToFileURL(join(webDir, 'state.js')).href);
  const files = corpusFiles();
  const native = await commandLines(files);
  const counts = { words: 0, refused: 0 };
  const differ = [];
  files.forEach((file, i) => {
    const page = pageOutcome(peq, pageState, readFileSync(join(repo, file)), basename(file));
    if (!same(native[i], page)) {
      differ.push(`${file}:\n  command line ${JSON.stringify(native[i])}\n  page         ${JSON.stringify(page)}`);
    }
    counts[page.words ? 'words' : 'refused'] += 1;
  });
  console.log(`${files.length} files: ${counts.words} designed, ${counts.refused} refused; ${differ.length} differ`);
  assert.deepEqual(differ, []);
  // Each corpus and each way of ending is reached.
  assert.ok(counts.words >= 8 && counts.refused >= 15, JSON.stringify(counts));
});

// The comparison itself: what it takes for the same message and what not.
test('the comparison takes the same text, or the same text between a line and its quote, and nothing else', () => {
  const message = 'bands[1] (peaking 1000 Hz): Q 0 must be above 0';
  const CASES = [
    [message, message, true],
    [`line 2: ${message}: 'Filter 2: ON PK Fc 1000 Hz Gain -3 dB Q 0'`, message, true],
    [`line 2: ${message}: 'it\\u{27}s'`, message, true],
    [`line 2: ${message}: "it's"`, message, false],
    [`line 2: ${message}`, message, false],
    [`line 2: ${message}: 'unclosed`, message, false],
    [`line 2: ${message.replace('Q 0', 'Q 1')}: 'Filter 2'`, message, false],
    [`${message}: 'Filter 2'`, message, false],
    ['no bands: every filter is OFF or of type None, or the file lists none; a design needs 1 to 16 bands',
      'no bands: a design needs 1 to 16 bands', false],
  ];
  for (const [commandLineMessage, pageMessage, expected] of CASES) {
    assert.equal(same({ message: commandLineMessage }, { message: pageMessage }), expected, commandLineMessage);
  }
  assert.equal(same({ words: [1, 2] }, { words: [1, 2] }), true);
  assert.equal(same({ words: [1, 2] }, { words: [1, 3] }), false);
  assert.equal(same({ words: [1, 2] }, { message }), false);
});
