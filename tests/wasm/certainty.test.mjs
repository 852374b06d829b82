// The module's certainty check (peq_wasm_design_certain, web/peq_wasm_certainty.cpp)
// on seeded designs against the native library (native_results): a design it
// calls certain must have the native library's result code, failing band and
// words; and it must call uncertain the designs whose words do move with the
// last bit of a maths result, here the nine of 200 000 seeded designs whose
// words the module's own unit-circle tables (before they were made the native
// runtime's) moved by a step.
//
//   PEQ_WASM_CERTAINTY_DESIGNS  number of seeded designs (default 2000)
//   PEQ_WASM_SEED               seed of design 0, as for native.test.mjs
//
//   node certainty.test.mjs <web directory of the wasm build> <native_results>
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { nativeRecords } from './native_records.mjs';
import { envNumber, loadFrom } from './support.mjs';

const [webDir, nativeResults] = process.argv.slice(2);
const designs = envNumber('PEQ_WASM_CERTAINTY_DESIGNS', 2000);
const firstSeed = envNumber('PEQ_WASM_SEED', 0x3a5d000000000000n);

// Seeds whose words the module's libc++ and musl unit-circle tables moved.
const MOVED_BY_LAST_BITS = [0x1000000000001815n, 0x10000000000032ean, 0x2000000000001f97n,
  0x200000000000229cn, 0x20000000000041a9n, 0x400000000000118bn, 0x50000000000026adn,
  0x5000000000002d4cn, 0x500000000000381fn];

const sameWords = (a, b) => a.code === b.code && a.failing_band === b.failing_band &&
  a.word_count === b.word_count && a.words.every((w, i) => w === b.words[i]);

function certainty(peq, settings) {
  peq.designInModule(settings);
  return peq.module._peq_wasm_design_certain(peq.settingsAt, peq.resultAt);
}

test('a design called certain has the native words', async (t) => {
  const peq = await loadFrom(webDir);
  let run = 0;
  let uncertain = 0;
  const wrong = [];
  for await (const { seed, settings, result: native } of nativeRecords(nativeResults, [String(designs), `0x${firstSeed.toString(16)}`])) {
    ++run;
    const c = certainty(peq, settings);
    assert.ok(c === 0 || c === 1, `seed 0x${seed.toString(16)}: ${c}`);
    if (c === 0) ++uncertain;
    else if (!sameWords(native, peq.design(settings))) wrong.push(`0x${seed.toString(16)}`);
  }
  t.diagnostic(`${run} designs from seed 0x${firstSeed.toString(16)}: ${uncertain} uncertain`);
  assert.equal(run, Number(designs));
  assert.deepEqual(wrong, [], 'designs called certain whose words differ from native');
});

test('designs whose words move with a last bit are called uncertain', async () => {
  const peq = await loadFrom(webDir);
  const calledCertain = [];
  for (const seed of MOVED_BY_LAST_BITS) {
    for await (const { settings } of nativeRecords(nativeResults, ['1', `0x${seed.toString(16)}`])) {
      if (certainty(peq, settings) !== 0) calledCertain.push(`0x${seed.toString(16)}`);
    }
  }
  assert.deepEqual(calledCertain, []);
  // And an ordinary design is certain, and the check changes nothing.
  const plain = { sample_rate: 48000, level_rule: 0, gain_db: 0,
    bands: [{ kind: 0, freq_hz: 1000, gain_db: 6, bw_hz: 500 }, { kind: 2, freq_hz: 40, q: 0.7 }] };
  const before = peq.design(plain);
  assert.equal(certainty(peq, plain), 1);
  assert.ok(sameWords(before, peq.design(plain)));
  assert.equal(peq.module._peq_wasm_design_certain(0, peq.resultAt), -1);
});
