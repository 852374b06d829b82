// Writes the page for file:// (a folder or an unpacked zip opened without a
// server): browsers load neither ES modules nor a separate .wasm file from
// file: URLs, so the page's modules become one classic script, page.js, and
// index.html loads it and the module's single-file script (peq_wasm.js, the
// .wasm inside it, built by web/CMakeLists.txt) with plain deferred <script>
// tags. The modules keep their own scopes: each becomes an async function
// that returns its exports, awaited in the order of its imports.
//
//   node bundle_page.mjs <web source directory> <output directory>
//
// It reads index.html, follows the module script it names and every relative
// import from there, and refuses what it does not translate exactly (a live
// `export let`, `export default`, dynamic import(), import.meta, a cycle), so
// that a page change it cannot carry fails the build instead of the page.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [sourceDir, outDir] = process.argv.slice(2);
if (!sourceDir || !outDir) {
  console.error('usage: node bundle_page.mjs <web source directory> <output directory>');
  process.exit(2);
}

// The module's glue, loaded by its own tag, defines this global.
const EXTERNAL = { './peq_wasm.js': 'globalThis.createPeqModule' };

function fail(file, message) {
  console.error(`bundle_page.mjs: ${file}: ${message}`);
  process.exit(1);
}

const IMPORT = /^import\s+([\s\S]*?)\s+from\s+'(\.\/[\w.-]+\.js)';[ \t]*$/gm;
const BARE_IMPORT = /^import\s+'(\.\/[\w.-]+\.js)';[ \t]*$/gm;
const EXPORT_DECLARATION = /^export\s+((?:async\s+)?function\*?|class|const)\s+([A-Za-z_$][\w$]*)/gm;
const EXPORT_LIST = /^export\s*\{([^}]*)\};?[ \t]*$/gm;

const identifier = (name, file) => {
  if (!/^[A-Za-z_$][\w$]*$/.test(name)) fail(file, `cannot read the name "${name}"`);
  return name;
};

// `{ a, b as c }`, `x`, `* as ns` or `x, { a }`: the declarations that bind
// them from the exporting module's object `from`.
function bindings(clause, from, file) {
  const out = [];
  let rest = clause.trim();
  const namespace = rest.match(/^\*\s+as\s+(\S+)$/);
  if (namespace) return [`const ${identifier(namespace[1], file)} = ${from};`];
  const named = rest.match(/\{([^}]*)\}\s*$/);
  if (named) rest = rest.slice(0, named.index).replace(/,\s*$/, '').trim();
  if (rest) out.push(`const ${identifier(rest, file)} = ${from}.default;`);
  if (named) {
    const parts = named[1].split(',').map((p) => p.trim()).filter(Boolean).map((p) => {
      const [name, alias] = p.split(/\s+as\s+/);
      return alias ? `${identifier(name, file)}: ${identifier(alias, file)}` : identifier(name, file);
    });
    out.push(`const { ${parts.join(', ')} } = ${from};`);
  }
  return out;
}

const objectName = (file) => `module_${file.replace(/^\.\//, '').replace(/\W/g, '_')}`;

let modules = new Map(); // file -> { body, exports, imports }
let order = [];

function load(file, trail) {
  if (trail.includes(file)) fail(file, `imports form a cycle: ${[...trail, file].join(' -> ')}`);
  if (modules.has(file) || EXTERNAL[file]) return;
  let text = readFileSync(join(sourceDir, file), 'utf8');
  if (/(^|[^\w.$])import\s*\(\s*['"`]/.test(text)) fail(file, 'a dynamic import() cannot run from file://');
  if (/\bimport\.meta\b/.test(text)) fail(file, 'import.meta has no meaning in a classic script');
  const imports = [];
  const lines = [];
  text = text.replace(IMPORT, (_, clause, from) => {
    imports.push(from);
    lines.push(...bindings(clause, EXTERNAL[from] ? `{ default: ${EXTERNAL[from]} }` : objectName(from), file));
    return '';
  });
  text = text.replace(BARE_IMPORT, (_, from) => {
    imports.push(from);
    return '';
  });
  if (/^import\b/m.test(text)) fail(file, 'an import this script does not read');
  const exports = [];
  text = text.replace(EXPORT_DECLARATION, (_, kind, name) => {
    exports.push(name);
    return `${kind} ${name}`;
  });
  text = text.replace(EXPORT_LIST, (_, list) => {
    for (const part of list.split(',').map((p) => p.trim()).filter(Boolean)) {
      const [name, alias] = part.split(/\s+as\s+/);
      exports.push(alias ? `${identifier(alias, file)}: ${identifier(name, file)}` : identifier(name, file));
    }
    return '';
  });
  if (/^export\b/m.test(text)) {
    fail(file, 'an export this script does not translate (export let, var, default or a destructuring)');
  }
  for (const from of imports) load(from, [...trail, file]);
  modules.set(file, { body: text, exports, lines });
  order.push(file);
}

// The modules from `entry` on as the parts of one classic script.
function bundle(entry) {
  modules = new Map();
  order = [];
  load(entry, []);
  const parts = ['(async () => {'];
  for (const file of order) {
    const { body, exports, lines } = modules.get(file);
    parts.push(`// ---- ${file.slice(2)}`);
    // async, so that a module's top-level await waits as it does in a module.
    parts.push(`const ${objectName(file)} = await (async () => {`);
    parts.push(...lines);
    parts.push(body.trimEnd());
    parts.push(`return Object.freeze({ ${exports.join(', ')} });`);
    parts.push('})();');
  }
  parts.push('})();', '');
  return parts.join('\n');
}

const html = readFileSync(join(sourceDir, 'index.html'), 'utf8');
const MODULE_TAG = /<script type="module" src="([\w.-]+\.js)"><\/script>/;
const tag = html.match(MODULE_TAG);
if (!tag || html.replace(MODULE_TAG, '').match(/<script\b/)) {
  fail('index.html', 'expected exactly one <script type="module" src="..."></script>');
}
// The fit's worker (fit_worker.js and its imports) as a classic script in a
// string: a worker does not load by path from file://, so the page makes one
// from this text and the module's factory (web/workbench.js).
const worker = bundle('./fit_worker.js');
const page = bundle(`./${tag[1]}`);
writeFileSync(join(outDir, 'page.js'), [
  '// The page\'s modules as one classic script, for file:// (written by',
  '// web/bundle_page.mjs from the files named below; edit those, not this).',
  '\'use strict\';',
  `globalThis.peqFitWorkerScript = ${JSON.stringify(`'use strict';\n${worker}`)};`,
  page,
].join('\n'));
writeFileSync(join(outDir, 'index.html'),
  html.replace(MODULE_TAG, '<script defer src="peq_wasm.js"></script>\n<script defer src="page.js"></script>'));
