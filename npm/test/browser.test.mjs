// The worker in a real browser: Debian's Chromium, headless, driven by
// playwright-core. The same page is served twice, once cross-origin isolated
// (COOP/COEP headers, SharedArrayBuffer there) and once as a plain static host
// serves it; the engine must work the same on both.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = fileURLToPath(new URL('..', import.meta.url));
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

function serve(isolated) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const file = url.pathname === '/' ? path.join(root, 'test/page/index.html')
      : url.pathname.startsWith('/dist/') ? path.join(root, 'dist', path.basename(url.pathname)) : null;
    if (!file || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers).end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const UCI_MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

for (const isolated of [false, true]) {
  test(`the worker in Chromium, ${isolated ? 'with' : 'without'} COOP/COEP headers`, async (t) => {
    assert.ok(existsSync(browserPath), `Chromium not found at ${browserPath} (set CHROMIUM)`);
    const server = await serve(isolated);
    const profile = mkdtempSync(path.join(tmpdir(), 'kestrum-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: browserPath,
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    try {
      const page = context.pages()[0] || (await context.newPage());
      const problems = [];
      page.on('pageerror', (error) => problems.push(String(error)));
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      await page.waitForFunction(() => window.kestrumResult, null, { timeout: 60000 });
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
      await context.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });
}
