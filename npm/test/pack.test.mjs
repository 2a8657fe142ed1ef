// The package as users get it: made by npm pack, installed from the tarball into a
// new project, and used from an ES module, from CommonJS, as a program, and as
// the README's examples show.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { nodeExamples } from './readme.mjs';

const packageDir = fileURLToPath(new URL('..', import.meta.url));
const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });

test('npm pack, installed into a new project, works from ESM, CommonJS and the command line', async () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'kestrum-pack-'));
  try {
    const [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination', scratch], packageDir));
    const files = packed.files.map((f) => f.path).sort();
    for (const wanted of ['LICENSE', 'README.md', 'package.json', 'bin/kestrum.js', 'bin/kestrum-uci.js',
      'dist/kestrum-worker.js', 'dist/kestrum-worker.js.map', 'dist/node-worker.cjs', 'dist/kestrum.wasm', 'dist/kestrum-debug.wasm', 'dist/kestrum.d.ts',
      'dist/kestrum.d.mts', 'dist/kestrum.d.cts', 'dist/node.mjs', 'dist/node.cjs', 'dist/browser.mjs', 'dist/web.mjs',
      'dist/inline.mjs', 'dist/engine.mjs', 'inline/package.json'])
      assert.ok(files.includes(wanted), `${wanted} is in the tarball`);
    assert.ok(!files.some((f) => f.startsWith('test/') || f.startsWith('src/')), 'no tests or sources in the tarball');
    // Only the programs are executable.
    const modes = Object.fromEntries(packed.files.map((f) => [f.path, f.mode]));
    const executable = Object.keys(modes).filter((f) => modes[f] & 0o111).sort();
    assert.deepEqual(executable, ['bin/kestrum-uci.js', 'bin/kestrum.js']);

    const project = path.join(scratch, 'app');
    execFileSync('mkdir', [project]);
    writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'app', version: '1.0.0', private: true }));
    npm(['install', '--offline', path.join(scratch, packed.filename)], project);
    const installed = JSON.parse(readFileSync(path.join(project, 'node_modules/kestrum/package.json'), 'utf8'));
    assert.equal(installed.version, '1.0.0');
    assert.equal(installed.license, 'MIT');
    for (const field of ['repository', 'homepage', 'bugs', 'author', 'sideEffects'])
      assert.ok(installed[field] !== undefined, `package.json has ${field}`);
    assert.match(readFileSync(path.join(project, 'node_modules/kestrum/LICENSE'), 'utf8'), /^MIT License/);

    writeFileSync(path.join(project, 'esm.mjs'), `
      import { startEngine } from 'kestrum';
      const engine = await startEngine();
      const { bestmove } = await engine.bestMove({ moves: ['e2e4'], depth: 4 });
      const [line] = await engine.analyse({ depth: 3 });
      await engine.quit();
      console.log('esm', bestmove, line.pv.length > 0);
    `);
    writeFileSync(path.join(project, 'cjs.cjs'), `
      const { startEngine, KestrumError } = require('kestrum');
      startEngine().then(async (engine) => {
        const { bestmove } = await engine.bestMove({ movetime: 100 });
        const refused = await engine.bestMove({ depth: 0 }).catch((e) => e instanceof KestrumError);
        await engine.quit();
        console.log('cjs', bestmove, refused);
      });
    `);
    const esm = execFileSync(process.execPath, ['esm.mjs'], { cwd: project, encoding: 'utf8' });
    assert.match(esm, /^esm [a-h][1-8][a-h][1-8] true$/m);
    const cjs = execFileSync(process.execPath, ['cjs.cjs'], { cwd: project, encoding: 'utf8' });
    assert.match(cjs, /^cjs [a-h][1-8][a-h][1-8] true$/m);

    // The programs npm linked, as an interface starts them.
    const bin = path.join(project, 'node_modules/.bin');
    assert.ok(existsSync(path.join(bin, 'kestrum-uci')));
    const session = spawnSync(path.join(bin, 'kestrum-uci'), [], { input: 'uci\nisready\ngo depth 2\n', encoding: 'utf8' });
    assert.equal(session.status, 0);
    assert.match(session.stdout, /^uciok$[^]*^readyok$[^]*^bestmove [a-h][1-8][a-h][1-8]/m);
    const version = spawnSync(path.join(bin, 'kestrum'), ['--version'], { encoding: 'utf8' });
    assert.equal(version.stdout, 'Kestrum 1.0.0\n');

    // The README's examples, as a user pastes them into a file of this project:
    // each must print what its comments say, and end by itself.
    assert.ok(nodeExamples.length >= 4, 'the README has its Node examples');
    nodeExamples.forEach(({ code, module, expected }, i) => {
      const file = path.join(project, `example-${i + 1}.${module === 'cjs' ? 'cjs' : 'mjs'}`);
      writeFileSync(file, code);
      const result = spawnSync(process.execPath, [file], { cwd: project, encoding: 'utf8', timeout: 120000 });
      assert.equal(result.error, undefined, `README example ${i + 1} ended by itself`);
      assert.equal(result.status, 0, `README example ${i + 1}: ${result.stderr}`);
      assert.deepEqual(result.stdout.split('\n').slice(0, -1), expected, `README example ${i + 1}:\n${code}`);
    });
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

// What a page downloads, served as the package ships it: the wasm, the worker's
// glue and the API modules, compressed as a server would; or kestrum/inline with
// the engine's module. A network built into the engine (src/evaluation/network/kestrum.knet)
// comes on top of the 160 KB, as much as it takes compressed on its own (and 2 KB for its
// neighbours in the wasm), and the whole stays within 500 KB.
test('a page loads at most 160 KB of it, gzipped, and the built-in network', (t) => {
  const networkFile = path.join(packageDir, '..', 'src', 'evaluation', 'network', 'kestrum.knet');
  const network = existsSync(networkFile) ? gzipSync(readFileSync(networkFile), { level: 9 }).length + 2000 : 0;
  for (const files of [['kestrum.wasm', 'kestrum-worker.js', 'browser.mjs', 'web.mjs', 'engine.mjs'], ['inline.mjs', 'web.mjs', 'engine.mjs']]) {
    const sizes = files.map((file) => gzipSync(readFileSync(path.join(packageDir, 'dist', file)), { level: 9 }).length);
    const total = sizes.reduce((a, b) => a + b, 0);
    t.diagnostic(files.map((file, i) => `${file} ${(sizes[i] / 1000).toFixed(1)} KB`).join(', ') + `; ${(total / 1000).toFixed(1)} KB in all` +
      (network ? `, of which the network about ${(network / 1000).toFixed(1)} KB` : ''));
    assert.ok(total <= 160000 + network, `${files[0]}: ${total} bytes gzipped`);
    assert.ok(total <= 500000, `${files[0]}: ${total} bytes gzipped`);
  }
});

// The wasm a page loads goes without the functions' names; kestrum-debug.wasm is
// the same engine with them, for stack traces.
test('kestrum-debug.wasm: the same engine, with its functions named', () => {
  const read = (file) => new WebAssembly.Module(readFileSync(path.join(packageDir, 'dist', file)));
  const [plain, debug] = [read('kestrum.wasm'), read('kestrum-debug.wasm')];
  assert.equal(WebAssembly.Module.customSections(plain, 'name').length, 0);
  const names = Buffer.from(WebAssembly.Module.customSections(debug, 'name')[0]).toString('latin1');
  assert.match(names, /uci::ExecuteLine/);
  assert.deepEqual(WebAssembly.Module.exports(debug), WebAssembly.Module.exports(plain));
  assert.deepEqual(WebAssembly.Module.imports(debug), WebAssembly.Module.imports(plain));
});

// The worker's source map: each line of the worker's own half (the linker keeps
// the lines, drops the comments) leads back to the line of worker-entry.js it came from.
test("the worker's source map leads its own half back to worker-entry.js", () => {
  const worker = readFileSync(path.join(packageDir, 'dist/kestrum-worker.js'), 'utf8');
  assert.match(worker, /\n\/\/# sourceMappingURL=kestrum-worker\.js\.map\n$/);
  const map = JSON.parse(readFileSync(path.join(packageDir, 'dist/kestrum-worker.js.map'), 'utf8'));
  assert.equal(map.sourcesContent[0], readFileSync(path.join(packageDir, 'src/worker-entry.js'), 'utf8'));
  const digits = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const decode = (segment) => {
    const values = [];
    let value = 0;
    let shift = 0;
    for (const c of segment) {
      const digit = digits.indexOf(c);
      value += (digit & 31) << shift;
      if (digit & 32) shift += 5;
      else {
        values.push(value & 1 ? -(value >>> 1) : value >>> 1);
        value = 0;
        shift = 0;
      }
    }
    return values;
  };
  const flat = (line) => line.replace(/\s+/g, '').replaceAll("\\'", "'").replaceAll("'", '"');
  const generated = worker.split('\n');
  const source = map.sourcesContent[0].split('\n');
  let line = 0;
  let checked = 0;
  map.mappings.split(';').forEach((segment, i) => {
    if (!segment) return;
    line += decode(segment)[2];
    const text = flat(generated[i]);
    // Short lines ("}", "});") could be anywhere.
    if (text.length < 20) return;
    const from = flat(source[line]);
    assert.ok(from.includes(text) || text.includes(from), `line ${i + 1} "${generated[i].trim()}" from line ${line + 1} "${source[line]}"`);
    checked++;
  });
  assert.ok(checked >= 50, `${checked} lines checked`);
});
