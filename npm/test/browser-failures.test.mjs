// What goes wrong in a real page, in Debian's Chromium: a wasm that cannot be
// loaded, quit, calls after it, and the level's lines. Every promise must settle,
// with a message that says why, and nothing may be left unhandled.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium, serve } from './page/serve.mjs';

let server;
let browser;
let origin;

before(async () => {
  server = await serve(false);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Runs body(module) in a new tab of a blank page with the package's browser
// module; returns its result, with the page's errors and unhandled rejections.
async function inPage(body, arg) {
  const page = await browser.page.context().newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  try {
    await page.goto(`${origin}/blank`);
    await page.evaluate(() => {
      window.unhandled = [];
      window.addEventListener('unhandledrejection', (event) => window.unhandled.push(String(event.reason)));
    });
    const result = await page.evaluate(async ([source, value]) => {
      const kestrum = await import('/dist/browser.mjs');
      // eslint-disable-next-line no-new-func
      return new Function('kestrum', 'arg', `return (${source})(kestrum, arg);`)(kestrum, value);
    }, [body.toString(), arg]);
    // A rejection is reported as unhandled only after a turn of the event loop.
    await page.waitForTimeout(200);
    return { result, problems, unhandled: await page.evaluate(() => window.unhandled) };
  } finally {
    await page.close();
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
  assert.equal(result, `could not load the engine's worker from ${origin}/nowhere/kestrum-worker.js`);
});

test('quit is no crash, and every call after it rejects, handled', { timeout: 120000 }, async () => {
  const { result, problems, unhandled } = await inPage(async ({ startEngine }) => {
    const engine = await startEngine();
    const errors = [];
    engine.onError((error) => errors.push(error.message));
    await engine.quit();
    const after = [];
    for (const call of [engine.stop(), engine.ready(), engine.bestMove({ depth: 1 }), engine.analysis({}).done])
      after.push(await call.then(() => 'resolved', (e) => e.message));
    let sent = null;
    try {
      engine.send('isready');
    } catch (error) {
      sent = error.message;
    }
    return { errors, after, sent };
  });
  assert.deepEqual(result.errors, []);
  assert.deepEqual(result.after, Array(4).fill('the engine has quit (exit code 0)'));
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
