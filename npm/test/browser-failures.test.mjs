// What goes wrong in a real page, in Debian's Chromium: a wasm that cannot be
// loaded or never comes, quit, calls after it, an analysis never stopped, the
// engine's own dialect, the level's lines, the package on another origin. Every
// promise must settle, with a message that says why, and nothing may be left
// unhandled.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serve, serveFolder } from './page/serve.mjs';

let server;
let browser;
let origin;
// A second origin, as a CDN: the package's files with the header that lets other
// origins load them.
let cdn;
let cdnOrigin;

before(async () => {
  server = await serve(false);
  origin = `http://127.0.0.1:${server.address().port}`;
  cdn = await serve(false, { cors: true });
  cdnOrigin = `http://127.0.0.1:${cdn.address().port}`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  for (const each of [server, cdn]) {
    each?.closeAllConnections();
    each?.close();
  }
});

// Runs body(module) in a new tab of a blank page with the package's browser
// module; returns its result, with the page's errors and unhandled rejections.
async function inPage(body, arg, { module = '/dist/browser.mjs', clock = null, at = `${origin}/blank` } = {}) {
  // Playwright's clock is the whole context's: a browser of its own for it.
  const own = clock ? await launchChromium() : null;
  const page = own ? own.page : await browser.page.context().newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  try {
    if (clock) {
      // Paused: its time moves only by runFor().
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
    }
    await page.goto(at);
    await page.evaluate(() => {
      window.unhandled = [];
      window.addEventListener('unhandledrejection', (event) => window.unhandled.push(String(event.reason)));
    });
    const result = await page.evaluate(async ([source, value, from, clocked]) => {
      const kestrum = await import(from);
      // eslint-disable-next-line no-new-func
      const run = new Function('kestrum', 'arg', `return (${source})(kestrum, arg);`)(kestrum, value);
      if (!clocked) return run;
      window.running = run;
      return null;
    }, [body.toString(), arg, module, Boolean(clock)]);
    if (clock) return { result: await clock(page), problems, unhandled: [] };
    // A rejection is reported as unhandled only after a turn of the event loop.
    await page.waitForTimeout(200);
    return { result, problems, unhandled: await page.evaluate(() => window.unhandled) };
  } finally {
    await page.close();
    await own?.close();
  }
}

// A start that never settled would hang the page: the test's own limit catches it.
test('a wasm that cannot be loaded rejects the start, naming its URL and why', { timeout: 120000 }, async () => {
  const cases = [
    ['missing (HTTP 404)', '/nowhere/kestrum.wasm', /HTTP 404/],
    ['not wasm at all', '/dist/kestrum-worker.js', /CompileError|magic word/i],
    ['connection refused', 'http://127.0.0.1:9/kestrum.wasm', /Failed to fetch/],
  ];
  for (const [name, wasmUrl, why] of cases) {
    const { result, problems, unhandled } = await inPage(async ({ startEngine }, url) => {
      const started = performance.now();
      const error = await startEngine({ wasmUrl: url }).then(() => null, (e) => e);
      return { name: error?.name, message: error?.message, ms: performance.now() - started };
    }, wasmUrl);
    assert.equal(result.name, 'KestrumError', name);
    const url = new URL(wasmUrl, origin).href;
    assert.ok(result.message.startsWith(`could not load the engine's wasm: ${url}: `), `${name}: ${result.message}`);
    assert.match(result.message, why, name);
    // Far within the start's own limit of 30 s: as soon as it is known.
    assert.ok(result.ms < 10000, `${name}: rejected after ${result.ms} ms`);
    assert.deepEqual([problems, unhandled], [[], []], name);
  }
  // A worker script that is not there either (a build that left it out).
  const { result } = await inPage(({ startEngine }) =>
    startEngine({ workerUrl: '/nowhere/kestrum-worker.js', wasmUrl: '/dist/kestrum.wasm' }).then(() => null, (e) => e.message));
  assert.equal(result, `could not load the engine's worker from ${origin}/nowhere/kestrum-worker.js: HTTP 404 Not Found`);

  // The package's folder served as it is, the worker left out of it: the message
  // names the URL where it was looked for (no bundler gave it).
  const folder = mkdtempSync(path.join(tmpdir(), 'kestrum-no-worker-'));
  const host = await (async () => {
    cpSync(fileURLToPath(new URL('../dist/', import.meta.url)), folder, { recursive: true });
    rmSync(path.join(folder, 'kestrum-worker.js'));
    writeFileSync(path.join(folder, 'index.html'), '<!doctype html><title>blank</title>');
    return serveFolder(folder);
  })();
  try {
    const at = `http://127.0.0.1:${host.address().port}`;
    const { result: message } = await inPage(({ startEngine }) => startEngine().then(() => null, (e) => e.message), undefined,
      { module: '/browser.mjs', at: `${at}/` });
    assert.equal(message, `could not load the engine's worker from ${at}/kestrum-worker.js: HTTP 404 Not Found`);
  } finally {
    host.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

// Calls that never wait forever.

// The start's own limit when none is given (30 s), on the page's clock (Playwright's):
// a wasm request that is never answered.
test('startEngine without a timeout gives up after 30 s', { timeout: 120000 }, async () => {
  for (const options of [{}, { timeout: undefined }]) {
    const { result } = await inPage(({ startEngine }, given) => {
      window.settled = false;
      return startEngine({ ...given, wasmUrl: '/hang/kestrum.wasm' }).then(() => 'started', (e) => e.message)
        .finally(() => { window.settled = true; });
    }, options, {
      clock: async (page) => {
        await page.clock.runFor(29999);
        const early = await page.evaluate(() => window.settled);
        await page.clock.runFor(1);
        return { early, message: await page.evaluate(() => window.running) };
      },
    });
    assert.deepEqual(result, { early: false, message: 'starting the engine took longer than 30000 ms' }, JSON.stringify(options));
  }
});

test('a new search stops a running analysis, and its loop ends', { timeout: 120000 }, async () => {
  const { result, problems, unhandled } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine();
    const ended = [];
    const follow = [
      () => engine.analysis({ moves: ['e2e4'], depth: 3 }).done.then((r) => r.bestmove),
      () => engine.bestMove({ moves: ['e2e4'], depth: 3 }).then((r) => r.bestmove),
      () => engine.analyse({ moves: ['e2e4'], depth: 3 }).then((r) => r[0].pv[0]),
    ];
    for (const next of follow) {
      let first;
      await new Promise((resolve) => {
        first = engine.analysis({ onInfo: resolve });
      });
      const loop = (async () => {
        for await (const info of first) if (!info) break;
        return 'ended';
      })();
      ended.push([await next(), (await first.done).bestmove, await loop]);
    }
    await engine.quit();
    return ended;
  });
  for (const [next, first, loop] of result) {
    assert.match(next, /^[a-h][1-8][a-h][1-8]/);
    assert.match(first, /^[a-h][1-8][a-h][1-8]/);
    assert.equal(loop, 'ended');
  }
  assert.equal(result.length, 3);
  assert.deepEqual([problems, unhandled], [[], []]);
});

test('in the default dialect the promise helpers refuse at once', async () => {
  const { result } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine({ dialect: 'default' });
    const answers = [];
    for (const call of [() => engine.bestMove({ depth: 2 }), () => engine.analyse({ depth: 2 }),
      () => engine.analysis({ depth: 2 }).done, () => engine.setOptions({ Hash: 16 })]) {
      const answer = call().then(() => 'resolved', (e) => e.message);
      // Settled before any line could come back from the worker.
      answers.push(await Promise.race([answer, new Promise((resolve) => setTimeout(() => resolve('pending')))]));
    }
    await engine.ready();
    await engine.quit();
    return answers;
  });
  assert.equal(result.length, 4);
  for (const answer of result) assert.match(answer, /^(bestMove|analyse|analysis|setOptions) needs the standard dialect/);
});

test('quit is no crash, and every call after it rejects, handled', { timeout: 120000 }, async () => {
  const { result, problems, unhandled } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine();
    const errors = [];
    engine.onError((error) => errors.push(error.message));
    await engine.quit();
    const calls = () => [engine.stop(), engine.ready(), engine.bestMove({ depth: 1 }), engine.analysis({}).done,
      engine.setOptions({ MultiPV: 2 }), engine.analyse({ depth: 1 })];
    // Left without a catch: none may be reported as unhandled.
    calls();
    const after = [];
    for (const call of calls()) after.push(await call.then(() => 'resolved', (e) => e.message));
    let sent = null;
    try {
      engine.send('isready');
    } catch (error) {
      sent = error.message;
    }
    return { errors, after, sent };
  });
  assert.deepEqual(result.errors, []);
  assert.deepEqual(result.after, Array(6).fill('the engine has quit (exit code 0)'));
  assert.equal(result.sent, 'the engine has quit (exit code 0)');
  assert.deepEqual([problems, unhandled], [[], []]);
});

test('at a level, bestMove returns the line of the move it plays', async () => {
  const { result } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine();
    const moves = [];
    for (let i = 0; i < 10; i++) moves.push(await engine.bestMove({ moves: ['e2e4', 'c7c5'], movetime: 100, elo: 800 }));
    await engine.quit();
    return moves;
  });
  for (const move of result) {
    assert.equal(move.pv[0], move.bestmove, JSON.stringify(move));
    assert.ok(move.depth > 0 && move.score, JSON.stringify(move));
  }
});

test('streaming analysis in the page, and stop() answered at once', async (t) => {
  const { result, problems, unhandled } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine();
    const analysis = engine.analysis({ lines: 2 });
    const depths = [];
    for await (const info of analysis) {
      depths.push(info.depth);
      if (info.depth >= 5) break;
    }
    // Started again and stopped from outside: the time stop() takes.
    const again = engine.analysis({});
    await new Promise((resolve) => setTimeout(resolve, 300));
    const asked = performance.now();
    const stopped = await again.stop();
    const stopMs = performance.now() - asked;
    await engine.quit();
    return { depths, bestmove: (await analysis.done).bestmove, stopped: stopped.bestmove, stopMs };
  });
  assert.ok(result.depths.includes(5));
  assert.match(result.bestmove, /^[a-h][1-8][a-h][1-8]/);
  assert.match(result.stopped, /^[a-h][1-8][a-h][1-8]/);
  // A bound far above what it takes: the search gives way every few milliseconds.
  assert.ok(result.stopMs < 1000, `stop answered after ${result.stopMs} ms`);
  t.diagnostic(`stop() answered after ${result.stopMs.toFixed(1)} ms`);
  assert.deepEqual([problems, unhandled], [[], []]);
});

test('both dialects through startEngine in the page', async () => {
  const { result } = await inPage(async ({ startEngine }) => {
    const answers = {};
    for (const dialect of ['standard', 'default']) {
      const engine = await startEngine({ dialect });
      const lines = [];
      engine.onLine((line) => lines.push(line));
      engine.send('ucinewgame');
      await engine.ready();
      answers[dialect] = { options: engine.options.map((o) => o.name), lines };
      await engine.quit();
    }
    return answers;
  });
  assert.ok(result.standard.options.includes('MultiPV'));
  assert.deepEqual(result.standard.lines, ['readyok']);
  // The engine's own dialect offers no standard options and answers ucinewgame itself.
  assert.ok(!result.default.options.includes('MultiPV'), result.default.options.join());
  assert.deepEqual(result.default.lines, ['readyok', 'readyok']);
});

// The package loaded from another origin, as from a CDN: its module, the worker
// (started from a blob of the page's origin) and the wasm all come from there.
test('the package from another origin', async () => {
  const cases = [
    ['browser.mjs from the CDN', `${cdnOrigin}/dist/browser.mjs`, {}],
    ['workerUrl and wasmUrl on the CDN', '/dist/browser.mjs',
      { workerUrl: `${cdnOrigin}/dist/kestrum-worker.js`, wasmUrl: `${cdnOrigin}/dist/kestrum.wasm` }],
    ['a worker missing on the CDN', `${cdnOrigin}/dist/browser.mjs`,
      { workerUrl: `${cdnOrigin}/nowhere/kestrum-worker.js`, wasmUrl: `${cdnOrigin}/dist/kestrum.wasm` }],
  ];
  for (const [name, module, options] of cases) {
    const before = cdn.requests.get('/dist/kestrum-worker.js') ?? 0;
    const { result, problems, unhandled } = await inPage(async ({ startEngine }, given) => {
      try {
        const engine = await startEngine(given);
        const { bestmove } = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 3 });
        await engine.quit();
        return bestmove;
      } catch (error) {
        return error.message;
      }
    }, options, { module });
    if (name.includes('missing')) {
      assert.ok(result.startsWith(`could not load the engine's worker from ${cdnOrigin}/nowhere/kestrum-worker.js: HTTP 404 Not Found`),
        result);
      continue;
    }
    assert.equal(result, 'd1d8', name);
    assert.equal(cdn.requests.get('/dist/kestrum-worker.js'), before + 1, `${name}: the worker's script came from the CDN`);
    assert.deepEqual([problems, unhandled], [[], []], name);
  }
});

// kestrum/inline: no file of the package is fetched but the module itself.
test('kestrum/inline in the page, with nothing beside it', async () => {
  const before = ['/dist/kestrum-worker.js', '/dist/kestrum.wasm'].map((file) => server.requests.get(file) ?? 0);
  const { result, problems, unhandled } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine();
    const { bestmove } = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 3 });
    await engine.quit();
    return bestmove;
  }, undefined, { module: '/dist/inline.mjs' });
  assert.equal(result, 'd1d8');
  assert.deepEqual(['/dist/kestrum-worker.js', '/dist/kestrum.wasm'].map((file) => server.requests.get(file) ?? 0), before);
  assert.deepEqual([problems, unhandled], [[], []]);
});
