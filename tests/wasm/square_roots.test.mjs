// The library's WebAssembly objects take a square root only where their
// source writes one: clang turns pow(x, 0.5) into a square root unless the
// math functions may set errno, and the two differ at -0 and -inf and may
// round differently (the build's -fmath-errno prevents it; this checks the
// code that came out).
//
//   node square_roots.test.mjs <wasm-objdump> <peq_core object directory> <src/>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { existsSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';

const [objdump, objectDir, sourceDir] = process.argv.slice(2);

function objectsUnder(dir) {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((e) => e.isFile() && e.name.endsWith('.o'))
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

// A source's text with the project headers it includes, recursively (a
// kernel's body lives in a header that each kernel file includes).
function sourceWithHeaders(path, seen = new Set()) {
  if (seen.has(path)) return '';
  seen.add(path);
  const text = readFileSync(path, 'utf8');
  let all = text;
  for (const m of text.matchAll(/^#\s*include\s+"([^"]+)"/gm)) {
    const header = join(sourceDir, m[1]);
    if (existsSync(header)) all += '\n' + sourceWithHeaders(header, seen);
  }
  return all;
}

test('no square root that the source does not write', (t) => {
  const objects = objectsUnder(objectDir);
  assert.ok(objects.length > 10, `too few objects under ${objectDir}`);
  const unexpected = [];
  let written = 0;
  let stale = 0;
  for (const object of objects) {
    const source = join(sourceDir, relative(objectDir, object).replace(/\.o$/, ''));
    // An object left in the build tree by a source since removed is no part
    // of the module.
    if (!existsSync(source)) {
      ++stale;
      continue;
    }
    const disassembly = execFileSync(objdump, ['-d', object], { encoding: 'utf8', maxBuffer: 1 << 28 });
    const roots = (disassembly.match(/\bf64\.sqrt\b/g) ?? []).length;
    if (/(?:\b|__builtin_)sqrt\s*\(/.test(sourceWithHeaders(source))) written += roots;
    else if (roots > 0) unexpected.push(`${relative(objectDir, object)}: ${roots} f64.sqrt`);
  }
  t.diagnostic(`${objects.length} objects (${stale} of removed sources passed over); ${written} square roots where the source writes sqrt`);
  // The sources do write sqrt in places: seeing none there would mean that
  // the disassembly is not read right.
  assert.ok(written > 0, 'no f64.sqrt found at all: is the disassembly read right?');
  assert.deepEqual(unexpected, []);
});
