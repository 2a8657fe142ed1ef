// Puts the package's JavaScript into dist/ (or the folder named) beside the built
// worker and wasm: the modules as written, node.cjs made from engine.mjs and
// node.mjs for require(), inline.mjs with the worker and the wasm inside it, the
// declarations for each kind of module, and the wasm without its names beside the
// one with them (kestrum-debug.wasm).
import { chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const src = new URL('../src/', import.meta.url);
const dist = process.argv[2] ? pathToFileURL(`${process.argv[2]}/`) : new URL('../dist/', import.meta.url);
mkdirSync(dist, { recursive: true });
for (const file of ['engine.mjs', 'node.mjs', 'browser.mjs', 'web.mjs', 'node-worker.cjs', 'kestrum.d.ts'])
  copyFileSync(new URL(file, src), new URL(file, dist));
// The same declarations, read by TypeScript as an ES module (import) and as CommonJS (require).
for (const file of ['kestrum.d.mts', 'kestrum.d.cts']) copyFileSync(new URL('kestrum.d.ts', src), new URL(file, dist));
// npm takes the licence from the package's own folder: the project's, copied.
copyFileSync(new URL('../../LICENSE', import.meta.url), new URL('../LICENSE', import.meta.url));
// The linker leaves the wasm executable; it is data.
chmodSync(new URL('kestrum.wasm', dist), 0o644);

// The wasm as linked keeps its functions' names (a name section): that copy is
// kestrum-debug.wasm, for stack traces; the one a page loads goes without them.
function withoutNames(bytes) {
  const kept = [bytes.subarray(0, 8)];
  let at = 8;
  let found = false;
  const leb = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (byte < 0x80) return value;
    }
  };
  while (at < bytes.length) {
    const start = at;
    const id = bytes[at++];
    const size = leb();
    const body = at;
    at = body + size;
    if (id === 0) {
      const nameAt = body;
      const saved = at;
      at = nameAt;
      const length = leb();
      const name = Buffer.from(bytes.subarray(at, at + length)).toString();
      at = saved;
      if (name === 'name') {
        found = true;
        continue;
      }
    }
    kept.push(bytes.subarray(start, at));
  }
  return found ? Buffer.concat(kept) : null;
}
const linked = readFileSync(new URL('kestrum.wasm', dist));
const stripped = withoutNames(linked);
if (stripped) {
  writeFileSync(new URL('kestrum-debug.wasm', dist), linked);
  writeFileSync(new URL('kestrum.wasm', dist), stripped);
}

const asScript = (text) =>
  text
    .replace(/^import \{[^}]*\} from '\.\/engine\.mjs';\n/m, '')
    .replace(/^export \{[^}]*\} from '\.\/engine\.mjs';\n/m, '')
    .replace(/^import \{ Worker \} from 'node:worker_threads';$/m, "const { Worker } = require('node:worker_threads');")
    .replace(/^import \{ fileURLToPath \} from 'node:url';$/m, "const path = require('node:path');")
    .replace("fileURLToPath(new URL('./node-worker.cjs', import.meta.url))", "path.join(__dirname, 'node-worker.cjs')")
    .replace(/^export (class|function|async function|const) /gm, '$1 ');
const engine = asScript(readFileSync(new URL('engine.mjs', src), 'utf8'));
const node = asScript(readFileSync(new URL('node.mjs', src), 'utf8'));
if (/^(import|export) /m.test(engine + node)) throw new Error('build.mjs: a module line was left in node.cjs');
writeFileSync(
  new URL('node.cjs', dist),
  `'use strict';\n// Made from engine.mjs and node.mjs by scripts/build.mjs: edit those.\n${engine}\n${node}\n` +
    'module.exports = { Analysis, Engine, KestrumError, parseInfo, parseOption, startEngine };\n',
);

// A source map of the worker: the linker keeps its script's lines but drops the
// comments of its own half (worker-entry.js), which the map leads back to. Each
// line of that half goes to the line of the source it came from, found by its
// text; the glue after it is Emscripten's, as it reads.
const MAP_COMMENT = '//# sourceMappingURL=kestrum-worker.js.map';
const workerFile = new URL('kestrum-worker.js', dist);
const linkedWorker = readFileSync(workerFile, 'utf8').replace(/\n\/\/# sourceMappingURL=.*\n?$/, '\n');
const entrySource = readFileSync(new URL('worker-entry.js', src), 'utf8');
{
  const flat = (line) => line.replace(/^\s*\/\/.*$|\s\/\/ .*$/, '').replace(/\s+/g, '').replaceAll("'", '"');
  const from = entrySource.split('\n').map(flat);
  const out = linkedWorker.split('\n');
  const end = out.findIndex((line) => line === '})();');
  if (end < 0) throw new Error("build.mjs: the worker's own half was not found in kestrum-worker.js");
  const base64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const vlq = (value) => {
    let v = value < 0 ? (-value << 1) | 1 : value << 1;
    let text = '';
    do {
      const digit = v & 31;
      v >>>= 5;
      text += base64[v ? digit | 32 : digit];
    } while (v);
    return text;
  };
  let at = from.findIndex((line) => line.startsWith('(function'));
  let last = 0;
  const lines = out.map((line, i) => {
    if (i === 0 || i > end) return '';
    const text = flat(line);
    if (text.length >= 3) {
      for (let j = at; j < Math.min(from.length, at + 20); j++) {
        if (from[j] && (from[j].includes(text) || text.includes(from[j]))) {
          at = j;
          break;
        }
      }
    }
    const segment = `AA${vlq(at - last)}A`;
    last = at;
    return segment;
  });
  const map = {
    version: 3,
    file: 'kestrum-worker.js',
    sources: ['kestrum/src/worker-entry.js'],
    sourcesContent: [entrySource],
    names: [],
    mappings: lines.join(';'),
  };
  writeFileSync(new URL('kestrum-worker.js.map', dist), JSON.stringify(map));
  writeFileSync(workerFile, `${linkedWorker.replace(/\n*$/, '\n')}${MAP_COMMENT}\n`);
}

// The worker's script without its source map comment (a blob has no folder to find it in).
const worker = linkedWorker;
const wasm = gzipSync(readFileSync(new URL('kestrum.wasm', dist)), { level: 9 }).toString('base64');
const inline = readFileSync(new URL('inline.mjs', src), 'utf8');
if (!inline.includes("'@KESTRUM_WORKER@'") || !inline.includes("'@KESTRUM_WASM@'"))
  throw new Error('build.mjs: inline.mjs lost its placeholders');
writeFileSync(
  new URL('inline.mjs', dist),
  inline.replace("'@KESTRUM_WORKER@'", () => JSON.stringify(worker)).replace("'@KESTRUM_WASM@'", () => `'${wasm}'`),
);
