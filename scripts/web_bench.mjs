// Speed of the WebAssembly module against the native library, in one run:
// the benchmark's dense 16-band design at 96 kHz (bench/bench_designs.c),
// redesigned as the host does after a band moved (generate_cofe,
// change_rescale_cofe, get_cofe_count, generate_freq_resp), and as the page
// does it (peq_design through web/peq.js, the whole result read out), under
// node and in headless chromium; the native round trip from bench/peq_bench,
// with the widest kernels and with the portable ones the module uses.
//
//   node scripts/web_bench.mjs <web dir> <peq_bench> <browser driver dir> [chromium]
// e.g. (after bash scripts/test.sh):
//   node scripts/web_bench.mjs build/test/tests/wasm/build/web build/test/bench/peq_bench \
//        build/test/tests/wasm/browser
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [webDir, peqBench, driverDir, chromium = '/usr/bin/chromium'] = process.argv.slice(2).map((a, i) => (i < 3 ? resolve(a) : a));

// Runs in node and in the page alike (passed to the page as source): the
// median time of one call, over batches of calls.
async function timeDesigns(peq) {
  const HIGHPASS = 2;
  const LOWPASS = 1;
  const peaks = [[31.5, 4, 20], [63, -6, 30], [125, 3, 90], [250, -2.5, 125], [400, 6, 100], [630, -9, 420],
    [1000, 1.5, 1400], [1600, -4.5, 400], [2500, 9, 1250], [4000, -3, 6000], [6300, 2, 900], [8000, -7.5, 4000],
    [10000, 5, 2500], [12500, -1, 8000]];
  const bands = [{ kind: HIGHPASS, freq_hz: 20, q: 0.707 },
    ...peaks.map(([freq_hz, gain_db, bw_hz]) => ({ kind: 0, freq_hz, gain_db, bw_hz })),
    { kind: LOWPASS, freq_hz: 16000, q: 0.707 }];
  const settings = { sample_rate: 96000, level_rule: 1, gain_db: 0, bands };
  const m = peq.module;
  const slot = 0;
  m._setParam(slot, 96000, 16, 1, 0);
  bands.forEach((b, k) => (b.kind === 0 ? m._set_peq_point(slot, k, b.freq_hz, b.gain_db, b.bw_hz)
    : m._set_xpf_point(slot, k, b.freq_hz, b.q, b.kind)));
  const roundTrip = () => {
    if (m._generate_cofe(slot) !== 0) throw new Error('design refused');
    m._change_rescale_cofe(slot, 0);
    m._get_cofe_count(slot);
    m._generate_freq_resp(slot);
  };
  const design = () => {
    if (peq.design(settings).code !== 0) throw new Error('design refused');
  };
  const median = (run) => {
    for (let i = 0; i < 20; ++i) run();
    const batches = [];
    for (let b = 0; b < 31; ++b) {
      const start = performance.now();
      for (let i = 0; i < 20; ++i) run();
      batches.push((performance.now() - start) / 20);
    }
    return batches.sort((a, b) => a - b)[15];
  };
  return { roundTripMs: median(roundTrip), designMs: median(design) };
}

const { loadPeq } = await import(pathToFileURL(join(webDir, 'peq.js')).href);
const inNode = await timeDesigns(await loadPeq({ wasmBinary: readFileSync(join(webDir, 'peq_wasm.wasm')) }));

const puppeteer = createRequire(join(driverDir, 'package.json'))('puppeteer-core');
const { serve } = await import(pathToFileURL(resolve(import.meta.dirname ?? new URL('.', import.meta.url).pathname,
  '../tests/wasm/browser/static_server.mjs')).href);
const server = await serve(webDir);
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
let inBrowser;
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]');
  inBrowser = await page.evaluate(async (source) => {
    const { loadPeq: load } = await import('./peq.js');
    // eslint-disable-next-line no-new-func
    const time = new Function(`return (${source})`)();
    return time(await load());
  }, timeDesigns.toString());
  inBrowser.pageRedrawMs = (await page.evaluate(() => window.peqPage.measure(100))).redrawMs;
} finally {
  await browser.close();
  await server.close();
}

function nativeRoundTripMs(simd) {
  const env = { ...process.env };
  if (simd) env.PEQ_SIMD = simd;
  else delete env.PEQ_SIMD;
  const out = execFileSync(peqBench, ['--fresh_runs=0', '--benchmark_filter=^round_trip/96k/16/dense$',
    '--benchmark_format=json', '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'],
  { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const json = JSON.parse(out.slice(0, out.lastIndexOf('}') + 1));
  const row = json.benchmarks.find((b) => b.aggregate_name === 'median');
  return row.real_time / 1000;
}
const native = nativeRoundTripMs(null);
const nativeGeneric = nativeRoundTripMs('generic');

const ms = (v) => `${v.toFixed(3)} ms`;
console.log('16 bands at 96 kHz (dense), median time of one design:');
console.log(`  native round trip (widest kernels)          ${ms(native)}`);
console.log(`  native round trip (portable kernels)        ${ms(nativeGeneric)}`);
console.log(`  wasm round trip, node ${process.version.padEnd(20)} ${ms(inNode.roundTripMs)}  (${(inNode.roundTripMs / native).toFixed(2)}x native, ${(inNode.roundTripMs / nativeGeneric).toFixed(2)}x portable)`);
console.log(`  wasm round trip, chromium                   ${ms(inBrowser.roundTripMs)}  (${(inBrowser.roundTripMs / native).toFixed(2)}x native, ${(inBrowser.roundTripMs / nativeGeneric).toFixed(2)}x portable)`);
console.log(`  peq_design via peq.js, node                 ${ms(inNode.designMs)}`);
console.log(`  peq_design via peq.js, chromium             ${ms(inBrowser.designMs)}`);
console.log(`  page redraw (plot, table, figures, words)   ${ms(inBrowser.pageRedrawMs)}`);
