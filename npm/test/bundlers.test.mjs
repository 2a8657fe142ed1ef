// The package as a web developer gets it: npm pack, installed into a new project
// (test/bundlers: its bundlers pinned by its own lock file, installed by npm ci),
// whose page (the README's web app example) is built by Vite, webpack, Parcel,
// esbuild (as a script and as a module) and Rollup with no settings but those
// npm/README.md gives, and served by Vite's dev server; each loaded in Debian's
// Chromium, where it must play the mate in one. Every build must be free of
// warnings. Then the types, as TypeScript and a checker of packages read them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium, serveFolder } from './page/serve.mjs';
import { webExample } from './readme.mjs';

const packageDir = fileURLToPath(new URL('..', import.meta.url));
const template = fileURLToPath(new URL('./bundlers/', import.meta.url));
const quiet = ['--no-audit', '--no-fund', '--loglevel=error'];
const readme = readFileSync(path.join(packageDir, 'README.md'), 'utf8');
// A command's output (standard output, then error), or an error that shows it.
function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  if (result.status !== 0) throw new Error(`${path.basename(command)} ${args.join(' ')} failed:\n${result.stdout}${result.stderr}`);
  return { stdout: result.stdout, output: result.stdout + result.stderr };
}

let project;
let browser;
let tarball;

before(async () => {
  project = mkdtempSync(path.join(tmpdir(), 'kestrum-bundlers-'));
  for (const file of ['package.json', 'package-lock.json', 'index.html']) cpSync(path.join(template, file), path.join(project, file));
  // The page's code is the README's web app example.
  mkdirSync(path.join(project, 'src'));
  writeFileSync(path.join(project, 'src/index.js'), webExample.code);
  run('npm', ['ci', ...quiet], project);
  const [packed] = JSON.parse(run('npm', ['pack', '--json', '--pack-destination', project, ...quiet], packageDir).stdout);
  tarball = path.join(project, packed.filename);
  run('npm', ['install', '--no-save', '--offline', ...quiet, tarball], project);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  if (project) rmSync(project, { recursive: true, force: true });
});

// Loads url and returns what the page shows once it has an answer, with the errors
// it logged.
async function played(url) {
  const page = await browser.page.context().newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  try {
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('move')?.textContent !== 'thinking', null, { timeout: 60000 });
    return { shown: await page.textContent('#move'), problems };
  } finally {
    await page.close();
  }
}

async function expectMate(folder) {
  const server = await serveFolder(folder);
  try {
    const { shown, problems } = await played(`http://127.0.0.1:${server.address().port}/`);
    assert.equal(shown, webExample.shown);
    assert.deepEqual(problems, []);
  } finally {
    server.close();
  }
}

test('vite build', async () => {
  const built = run(process.execPath, [path.join(project, 'node_modules/vite/bin/vite.js'), 'build', '--logLevel', 'warn'], project);
  assert.equal(built.output, '', 'no warning');
  await expectMate(path.join(project, 'dist'));
});

test('the vite dev server', async () => {
  const { createServer } = await import(pathToFileURL(path.join(project, 'node_modules/vite/dist/node/index.js')));
  const server = await createServer({ root: project, logLevel: 'silent', server: { host: '127.0.0.1', port: 0 } });
  await server.listen();
  try {
    const { shown, problems } = await played(server.resolvedUrls.local[0]);
    assert.equal(shown, webExample.shown);
    assert.deepEqual(problems, []);
  } finally {
    await server.close();
  }
});

test('webpack 5, its defaults (src/index.js to dist/main.js)', async () => {
  const out = path.join(project, 'dist-webpack');
  const script = `
    const webpack = require('webpack');
    webpack({ mode: 'production', context: ${JSON.stringify(project)}, output: { path: ${JSON.stringify(out)} } }, (error, stats) => {
      // Its hint that the wasm is over 244 KiB before compression is no fault.
      const warnings = stats ? stats.compilation.warnings.filter((w) => !/size limit/.test(w.message)) : [];
      if (error || stats.hasErrors() || warnings.length) {
        console.error(error || stats.toString('errors-warnings'));
        process.exit(1);
      }
    });`;
  run(process.execPath, ['-e', script], project);
  writeFileSync(path.join(out, 'index.html'), readFileSync(path.join(project, 'index.html'), 'utf8')
    .replace('<script type="module" src="/src/index.js">', '<script src="main.js">'));
  await expectMate(out);
});

// The README's esbuild command: its default format for a page (iife), the worker
// and the wasm as entry points of their own beside the bundle; and the same as an
// ES module (whose worker must still be a plain script, with no export).
for (const format of ['iife', 'esm']) {
  test(`esbuild, as the README says, --format=${format}`, async () => {
    const out = path.join(project, `dist-esbuild-${format}`);
    const command = readme.match(/^npx esbuild .*$/m)[0];
    const args = command.split(/\s+/).slice(2).map((arg) => arg.replace(/^--outdir=.*/, `--outdir=${out}`));
    const built = run(path.join(project, 'node_modules/.bin/esbuild'), [...args, `--format=${format}`, '--log-level=warning'], project);
    assert.equal(built.output, '', 'no warning');
    writeFileSync(path.join(out, 'index.html'), readFileSync(path.join(project, 'index.html'), 'utf8')
      .replace('<script type="module" src="/src/index.js">', format === 'esm' ? '<script type="module" src="index.js">' : '<script src="index.js">'));
    await expectMate(out);
  });
}

// Parcel 2 builds the page from its HTML, with no configuration.
test('parcel 2, from index.html', async () => {
  const out = path.join(project, 'dist-parcel');
  const built = run(process.execPath, [path.join(project, 'node_modules/parcel/lib/bin.js'), 'build', 'index.html',
    '--dist-dir', out, '--no-cache', '--log-level', 'warn'], project);
  assert.equal(built.output, '', 'no warning');
  await expectMate(out);
});

// Rollup with the resolver every project has and nothing that emits or copies
// files: the README's config, and the import it names (the files inside the module).
test('rollup, as the README says', async () => {
  const config = readme.match(/^```js\n(\/\/ rollup\.config\.mjs\n[^]*?)^```$/m)[1];
  const module = readme.match(/^import \{ startEngine \} from '(kestrum\/[a-z]+)';\s+\/\/ with Rollup$/m)[1];
  writeFileSync(path.join(project, 'rollup.config.mjs'), config);
  writeFileSync(path.join(project, 'src/rollup.js'), webExample.code.replace("from 'kestrum';", `from '${module}';`));
  const built = run(process.execPath, [path.join(project, 'node_modules/rollup/dist/bin/rollup'), '-c', '--input', 'src/rollup.js',
    '--dir', 'dist-rollup'], project);
  assert.doesNotMatch(built.output, /\(!\)|warning/i, 'no warning');
  const out = path.join(project, 'dist-rollup');
  writeFileSync(path.join(out, 'index.html'), readFileSync(path.join(project, 'index.html'), 'utf8')
    .replace('/src/index.js', 'rollup.js'));
  await expectMate(out);
});

// The types as TypeScript reads them from the installed package: the calls of the
// README type-check, and misuses are caught (each @ts-expect-error must meet an error).
test('the types, in TypeScript', () => {
  writeFileSync(path.join(project, 'check.ts'), `
    import { startEngine, KestrumError, parseInfo, type BestMove, type EngineOption, type Info } from 'kestrum';

    export async function play(signal: AbortSignal): Promise<string> {
      const engine = await startEngine({ timeout: 10000, wasmUrl: new URL('https://example.com/kestrum.wasm') });
      const move: BestMove = await engine.bestMove({ moves: ['e2e4'], wtime: 60000, btime: 60000, winc: 1000, binc: 1000, signal });
      const weak = await engine.bestMove({ movetime: 500, elo: 1200, timeout: 1000 });
      for await (const info of engine.analysis({ lines: 2, onInfo: (i: Info) => i.pv })) if (info.depth > 8) break;
      const analysis = engine.analysis({ depth: 4 });
      const { bestmove, lines } = await analysis.done;
      await engine.setOptions({ UCI_Chess960: true, 'Move Overhead': 100, MultiPV: 2 }, { timeout: 500 });
      const most = engine.options.map((o: EngineOption) => (o.type === 'spin' ? o.max : 0));
      const stopped: string | null = await engine.stop();
      const error = await engine.ready().catch((e: unknown) => e instanceof KestrumError);
      await engine.quit();
      return [move.pv[0], weak.score?.cp, bestmove, lines[0]?.score.mate, most, stopped, error, parseInfo('x')?.depth].join();
    }

    export async function misuse(): Promise<void> {
      const engine = await startEngine();
      // @ts-expect-error elo is a number
      await engine.bestMove({ depth: 2, elo: '1200' });
      // @ts-expect-error no such option of a call
      await engine.analyse({ depth: 2, level: 3 });
      // @ts-expect-error analyse needs a depth
      await engine.analyse({ lines: 2 });
      // @ts-expect-error UCI_Chess960 is true or false
      await engine.setOptions({ UCI_Chess960: 'yes' });
      // @ts-expect-error the dialects are "standard" and "default"
      await startEngine({ dialect: 'xboard' });
    }
  `);
  run(process.execPath, [path.join(project, 'node_modules/typescript/bin/tsc'), '--noEmit', '--strict', '--target', 'es2022',
    '--module', 'nodenext', '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', 'check.ts'], project);
});

// An ES module project under strict TypeScript: the names it imports exist at run
// time too, and a default import, which Node's ESM would refuse, does not compile.
test('the types of an ES module project, in TypeScript with nodenext', () => {
  const esm = path.join(project, 'esm');
  mkdirSync(esm);
  writeFileSync(path.join(esm, 'package.json'), JSON.stringify({ name: 'esm-app', private: true, type: 'module' }));
  writeFileSync(path.join(esm, 'good.ts'), `
    import { startEngine, parseInfo, type Wdl } from 'kestrum';
    import { startEngine as startInline } from 'kestrum/inline';
    const wdl: Wdl | undefined = parseInfo('info depth 1 score cp 3 wdl 500 300 200 pv e2e4')?.wdl;
    export const started: Promise<unknown>[] = [startEngine({ timeout: 1000 }), startInline()];
    console.log(wdl?.win);
  `);
  writeFileSync(path.join(esm, 'bad.ts'), `
    import kestrum from 'kestrum';
    console.log(kestrum);
  `);
  // One run over both: the only error is the default import's.
  const checked = spawnSync(process.execPath, [path.join(project, 'node_modules/typescript/bin/tsc'), '--noEmit', '--strict',
    '--module', 'nodenext', '--moduleResolution', 'nodenext', '--target', 'es2022', '--lib', 'es2022,dom', 'good.ts', 'bad.ts'],
  { cwd: esm, encoding: 'utf8' });
  assert.notEqual(checked.status, 0);
  const errors = checked.stdout.split('\n').filter((line) => /error TS/.test(line));
  assert.equal(errors.length, 1, checked.stdout);
  assert.match(errors[0], /^bad\.ts\(2,\d+\): error TS1192: Module '".*kestrum"' has no default export/);
});

// A checker of packages (arethetypeswrong) on the tarball: each entry's types are
// of the kind of module each condition loads, in every resolution mode.
test('the types of every entry and condition, by arethetypeswrong', () => {
  const checked = spawnSync(process.execPath, [path.join(project, 'node_modules/@arethetypeswrong/cli/dist/index.js'), tarball,
    '--format', 'ascii', '--entrypoints', '.', './inline'], { cwd: project, encoding: 'utf8' });
  assert.equal(checked.status, 0, checked.stdout + checked.stderr);
  assert.match(checked.stdout, /No problems found/);
});
