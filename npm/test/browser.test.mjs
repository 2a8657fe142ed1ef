// The worker in a real browser: Debian's Chromium, headless, driven by
// playwright-core. The same page is served twice, once cross-origin isolated
// (COOP/COEP headers, SharedArrayBuffer there) and once as a plain static host
// serves it; the engine must work the same on both.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { browserPath, openPage, serve } from './page/serve.mjs';

const UCI_MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

for (const isolated of [false, true]) {
  test(`the worker in Chromium, ${isolated ? 'with' : 'without'} COOP/COEP headers`, async (t) => {
    assert.ok(existsSync(browserPath), `Chromium not found at ${browserPath} (set CHROMIUM)`);
    const server = await serve(isolated);
    const { page, problems, close } = await openPage(server);
    try {
      const result = await page.evaluate(() => window.kestrumResult);
      assert.equal(result.error, undefined, result.error);
      assert.deepEqual(problems, []);
      assert.equal(result.isolated, isolated, 'the page is isolated exactly when the headers say so');
      assert.equal(result.sharedMemory, isolated);

      // A bestmove from a depth the engine reported, answered while "go infinite" ran.
      const bestmove = result.lines.find((line) => line.startsWith('bestmove')).split(' ');
      assert.match(bestmove[1], UCI_MOVE);
      const depths = result.lines.filter((line) => line.startsWith('info depth '));
      assert.ok(depths.some((line) => line.split(' pv ')[1].split(' ')[0] === bestmove[1]));
      // Far below the time a search left to itself would take: answered at the next turn it gives.
      assert.ok(result.readyokMs < 1000, `readyok ${result.readyokMs} ms after isready`);
      assert.ok(result.stopMs < 1000, `bestmove ${result.stopMs} ms after stop`);

      assert.match(result.handleMove.bestmove, UCI_MOVE);
      assert.equal(result.handleMove.depth, 5);
      assert.match(result.handleError, /^KestrumError: depth must be a whole number/);
      t.diagnostic(`new Worker to uciok ${result.uciokMs.toFixed(0)} ms; readyok after ${result.readyokMs.toFixed(1)} ms; ` +
        `bestmove after stop ${result.stopMs.toFixed(1)} ms`);
    } finally {
      await close();
    }
  });
}

// Without application/wasm neither the page nor the worker can compile it as it
// streams in: both the raw worker and startEngine (whose page hands the work back
// to its worker) fall back to compiling the bytes.
test('the worker in Chromium, the wasm served as application/octet-stream', async () => {
  const server = await serve(false, { wasmType: 'application/octet-stream' });
  const { page, problems, close } = await openPage(server);
  try {
    const result = await page.evaluate(() => window.kestrumResult);
    assert.equal(result.error, undefined, result.error);
    assert.deepEqual(problems, []);
    assert.ok(result.lines.includes('uciok'));
    assert.match(result.lines.find((line) => line.startsWith('bestmove')), /^bestmove [a-h][1-8][a-h][1-8]/);
    assert.match(result.handleMove.bestmove, UCI_MOVE);
    assert.equal(result.handleMove.depth, 5);
    // Once each, by the raw worker and by startEngine, and no console error for it.
    assert.equal(server.requests.get('/dist/kestrum.wasm'), 2);
  } finally {
    await close();
  }
});
