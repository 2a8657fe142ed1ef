// Puts the package's JavaScript into dist/ (or the folder named) beside the built
// worker and wasm: the modules as written, and node.cjs made from engine.mjs and
// node.mjs for require().
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const src = new URL('../src/', import.meta.url);
const dist = process.argv[2] ? pathToFileURL(`${process.argv[2]}/`) : new URL('../dist/', import.meta.url);
mkdirSync(dist, { recursive: true });
for (const file of ['engine.mjs', 'node.mjs', 'browser.mjs', 'kestrum.d.ts'])
  copyFileSync(new URL(file, src), new URL(file, dist));
// npm takes the licence from the package's own folder: the project's, copied.
copyFileSync(new URL('../../LICENSE', import.meta.url), new URL('../LICENSE', import.meta.url));

const asScript = (text) =>
  text
    .replace(/^import \{[^}]*\} from '\.\/engine\.mjs';\n/m, '')
    .replace(/^export \{[^}]*\} from '\.\/engine\.mjs';\n/m, '')
    .replace(/^import \{ Worker \} from 'node:worker_threads';$/m, "const { Worker } = require('node:worker_threads');")
    .replace(/^import \{ fileURLToPath \} from 'node:url';$/m, "const path = require('node:path');")
    .replace("fileURLToPath(new URL('./kestrum-worker.js', import.meta.url))", "path.join(__dirname, 'kestrum-worker.js')")
    .replace(/^export (class|function|async function|const) /gm, '$1 ');
const engine = asScript(readFileSync(new URL('engine.mjs', src), 'utf8'));
const node = asScript(readFileSync(new URL('node.mjs', src), 'utf8'));
if (/^(import|export) /m.test(engine + node)) throw new Error('build.mjs: a module line was left in node.cjs');
writeFileSync(
  new URL('node.cjs', dist),
  `'use strict';\n// Made from engine.mjs and node.mjs by scripts/build.mjs: edit those.\n${engine}\n${node}\n` +
    'module.exports = { Analysis, Engine, KestrumError, parseInfo, parseOption, startEngine };\n',
);
