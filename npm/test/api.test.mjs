// The promise API in Node, through the package's own entry points: the calls a
// program makes, the errors it gets for bad input, and no promise left hanging when
// the engine quits or its worker dies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEngine, KestrumError, parseInfo } from '../dist/node.mjs';

const UCI_MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
const dist = fileURLToPath(new URL('../dist/', import.meta.url));

test('bestMove, analyse, raw lines, stop and quit', async () => {
  const engine = await startEngine();
  try {
    const seen = [];
    const unlisten = engine.onLine((line) => seen.push(line));

    const move = await engine.bestMove({ moves: ['e2e4', 'e7e5'], depth: 5 });
    assert.match(move.bestmove, UCI_MOVE);
    assert.equal(move.depth, 5);
    assert.equal(move.pv[0], move.bestmove);
    assert.ok('cp' in move.score || 'mate' in move.score);

    // Mate in one: every line agrees, and a level still finds the only good move.
    const mateFen = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1';
    assert.deepEqual((await engine.bestMove({ fen: mateFen, movetime: 200 })).bestmove, 'd1d8');
    assert.match((await engine.bestMove({ fen: mateFen, depth: 3, elo: 800 })).bestmove, UCI_MOVE);

    const lines = await engine.analyse({ depth: 6, lines: 3 });
    assert.deepEqual(lines.map((l) => l.multipv), [1, 2, 3]);
    assert.equal(new Set(lines.map((l) => l.pv[0])).size, 3, 'three different first moves');
    for (const line of lines) assert.equal(line.depth, 6);
    const mate = await engine.analyse({ fen: mateFen, depth: 4 });
    assert.deepEqual(mate[0].score, { mate: 1 });
    assert.equal(mate[0].pv[0], 'd1d8');

    // Stalemate: no move to make.
    assert.equal((await engine.bestMove({ fen: '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', depth: 3 })).bestmove, '0000');

    // Raw lines: an infinite search answers stop with a bestmove from a searched depth.
    assert.equal(await engine.stop(), null, 'nothing to stop yet');
    engine.send('position startpos');
    engine.send('go infinite');
    await new Promise((resolve) => setTimeout(resolve, 300));
    const stopped = await engine.stop();
    assert.match(stopped, /^bestmove [a-h][1-8][a-h][1-8]/);
    const before = seen.slice(0, seen.indexOf(stopped));
    assert.ok(before.some((line) => parseInfo(line)?.pv[0] === stopped.split(' ')[1]), 'from a reported depth');
    unlisten();
    assert.ok(seen.includes('readyok'));
  } finally {
    await engine.quit();
  }
  await assert.rejects(engine.bestMove({ depth: 1 }), /the engine has quit/);
  assert.throws(() => engine.send('isready'), /the engine has quit/);
});

test('bad input is rejected with a message that says what was wrong', async () => {
  const engine = await startEngine();
  try {
    const cases = [
      [{}, /needs a limit/],
      [{ depth: 0 }, /depth must be a whole number from 1 to 254, not 0/],
      [{ depth: 2.5 }, /depth must be a whole number/],
      [{ movetime: '100' }, /movetime must be a whole number/],
      [{ depth: 2, elo: 3000 }, /elo must be a whole number from 800 to 1700/],
      [{ depth: 2, level: 3 }, /unknown option "level"/],
      [{ depth: 2, fen: 42 }, /fen must be a string/],
      [{ depth: 2, fen: 'not a fen' }, /fen must have 4 to 6 fields/],
      [{ depth: 2, fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1' }, /8 ranks/],
      [{ depth: 2, moves: 'e2e4' }, /moves must be an array/],
      [{ depth: 2, moves: ['e2-e4'] }, /"e2-e4" is not a move in UCI notation/],
      // Well formed but refused by the engine: its own reason comes back.
      [{ depth: 2, moves: ['e2e5'] }, /move 1 'e2e5' is not legal there/],
      [{ depth: 2, fen: '8/8/8/8/8/8/8/8 w - - 0 1' }, /position fen: .*king/i],
    ];
    for (const [options, message] of cases) {
      const error = await engine.bestMove(options).then(() => null, (e) => e);
      assert.ok(error instanceof KestrumError, `${JSON.stringify(options)} rejected with a KestrumError`);
      assert.match(error.message, message, JSON.stringify(options));
    }
    await assert.rejects(engine.analyse({ lines: 2 }), /analyse needs a depth/);
    await assert.rejects(engine.analyse({ depth: 3, lines: 300 }), /lines must be a whole number from 1 to 256/);
    assert.throws(() => engine.send(7), /send takes a string, not number/);
    assert.throws(() => engine.send('isready\ngo'), /one line/);
    assert.throws(() => engine.onLine('x'), /onLine takes a function/);
    // Still usable after all that.
    assert.match((await engine.bestMove({ depth: 2 })).bestmove, UCI_MOVE);
  } finally {
    await engine.quit();
  }
  await assert.rejects(startEngine({ dialect: 'xboard' }), /dialect must be "standard" or "default"/);
});

test('a worker that dies rejects what waits on it, and a crash is reported as an error', async () => {
  const engine = await startEngine();
  const errors = [];
  engine.onError((error) => errors.push(error));
  const thinking = engine.bestMove({ movetime: 60000 });
  await new Promise((resolve) => setTimeout(resolve, 200));
  engine.transport.terminate();
  await assert.rejects(thinking, /the engine has quit/);
  assert.equal(errors.length, 0, 'an ended worker is no crash');

  // A broken install: the wasm file is damaged, and the worker fails as it starts.
  const broken = mkdtempSync(path.join(tmpdir(), 'kestrum-broken-'));
  try {
    cpSync(dist, broken, { recursive: true });
    writeFileSync(path.join(broken, 'kestrum.wasm'), 'not wasm');
    const { startEngine: startBroken } = await import(path.join(broken, 'node.mjs'));
    const failure = await startBroken().then(() => null, (e) => e);
    assert.ok(failure instanceof Error);
    assert.match(failure.message, /could not load the engine's wasm: .*kestrum\.wasm: .*magic/i);
    // The CommonJS entry reports it the same way.
    const { startEngine: startBrokenCjs } = createRequire(import.meta.url)(path.join(broken, 'node.cjs'));
    await assert.rejects(startBrokenCjs(), /could not load the engine's wasm/);
  } finally {
    rmSync(broken, { recursive: true, force: true });
  }
});

test('the default dialect through raw lines', async () => {
  const engine = await startEngine({ dialect: 'default' });
  const lines = [];
  engine.onLine((line) => lines.push(line));
  const done = new Promise((resolve) => engine.onLine((line) => line.startsWith('bestmove') && resolve(line)));
  engine.send('position startpos moves e2e4');
  engine.send('go wtime 3000 btime 3000');
  assert.match(await done, /^bestmove +[a-h][1-8][a-h][1-8]/);
  assert.ok(!lines.some((line) => / seldepth /.test(line)), 'default-dialect info lines');
  await engine.quit();
});
