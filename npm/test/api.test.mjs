// The promise API in Node, through the package's own entry points: the calls a
// program makes, the errors it gets for bad input, and no promise left hanging when
// the engine quits or its worker dies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, constants, cpSync, mkdtempSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { spawnSync } from 'node:child_process';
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
      [{ depth: 2, elo: 3000 }, /elo must be a whole number from 800 to 2400/],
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

test('a wasm that cannot be loaded rejects the start at once, naming the file', async () => {
  const cases = [
    ['missing', (file) => rmSync(file), /kestrum\.wasm: .*ENOENT/],
    ['corrupt', (file) => writeFileSync(file, Buffer.from('0061736d01000000ffff', 'hex')), /kestrum\.wasm: .*(CompileError|section|WebAssembly)/i],
  ];
  for (const [name, damage, reason] of cases) {
    const broken = mkdtempSync(path.join(tmpdir(), `kestrum-${name}-`));
    try {
      cpSync(dist, broken, { recursive: true });
      damage(path.join(broken, 'kestrum.wasm'));
      const { startEngine: startBroken } = await import(path.join(broken, 'node.mjs'));
      const started = Date.now();
      const failure = await startBroken().then(() => null, (e) => e);
      // That copy's own KestrumError class.
      assert.equal(failure?.name, 'KestrumError', name);
      assert.match(failure.message, /^could not load the engine's wasm: /, name);
      assert.ok(failure.message.includes(path.join(broken, 'kestrum.wasm')), `${name}: ${failure.message}`);
      assert.match(failure.message, reason, name);
      // Well within its own 30 s limit: the worker says so as soon as it knows.
      assert.ok(Date.now() - started < 10000, `${name}: rejected after ${Date.now() - started} ms`);
    } finally {
      rmSync(broken, { recursive: true, force: true });
    }
  }
});

test('streaming analysis: every report as it comes, through a loop or a callback', async () => {
  const engine = await startEngine();
  try {
    // Left to itself it would run until stop: leaving the loop stops it.
    const seen = [];
    const deepening = engine.analysis({ moves: ['e2e4'], lines: 2, onInfo: (info) => seen.push(info) });
    const iterated = [];
    for await (const info of deepening) {
      iterated.push(info);
      if (info.depth >= 6 && info.multipv === 2) break;
    }
    const result = await deepening.done;
    assert.match(result.bestmove, UCI_MOVE);
    assert.deepEqual(result.lines.map((l) => l.multipv), [1, 2]);
    assert.ok(result.lines.every((l) => l.depth >= 6), 'the lines of the last depth reached');
    assert.ok(iterated.length >= 12, `${iterated.length} reports, two for each depth`);
    assert.deepEqual(iterated, seen.slice(0, iterated.length), 'the loop and the callback see the same reports');
    for (let i = 1; i < iterated.length; i++) assert.ok(iterated[i].depth >= iterated[i - 1].depth, 'deepening');

    // stop() ends it from outside, with the line reached; then the engine is free.
    const running = engine.analysis({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1' });
    await new Promise((resolve) => setTimeout(resolve, 200));
    const stopped = await running.stop();
    assert.equal(stopped.bestmove, 'd1d8');
    assert.deepEqual(stopped.lines[0].score, { mate: 1 });
    const after = [];
    for await (const info of running) after.push(info);
    assert.ok(after.length > 0, 'reports not yet read are still there after it ended');

    // With a limit it ends by itself, and a bad position fails the loop.
    const limited = [];
    for await (const info of engine.analysis({ depth: 4 })) limited.push(info.depth);
    assert.equal(Math.max(...limited), 4);
    await assert.rejects(async () => {
      for await (const info of engine.analysis({ moves: ['e2e5'] })) assert.fail(`no report expected, got ${info}`);
    }, /not legal/);
    // Bad options reach the loop too, as a rejection.
    await assert.rejects(engine.analysis({ depth: 0 }).done, /depth must be a whole number from 1 to 254/);
    await assert.rejects(engine.analysis({ onInfo: 'x' }).done, /onInfo must be a function/);
  } finally {
    await engine.quit();
  }
});

test('a clock search, and any call given up by an AbortSignal or a timeout', async () => {
  const engine = await startEngine();
  try {
    const clock = await engine.bestMove({ moves: ['e2e4'], wtime: 3000, btime: 3000, winc: 30, binc: 30, movestogo: 20 });
    assert.match(clock.bestmove, UCI_MOVE);
    assert.equal(clock.pv[0], clock.bestmove);

    // A search of a minute, given up after 200 ms: rejected with the signal's own
    // reason at once, and the engine free for the next call.
    const controller = new AbortController();
    const long = engine.bestMove({ movetime: 60000, signal: controller.signal });
    setTimeout(() => controller.abort(), 200);
    const started = Date.now();
    await assert.rejects(long, { name: 'AbortError' });
    assert.ok(Date.now() - started < 10000);
    assert.match((await engine.bestMove({ depth: 3 })).bestmove, UCI_MOVE);

    await assert.rejects(engine.bestMove({ movetime: 60000, timeout: 300 }), /^KestrumError: bestMove took longer than 300 ms$/);
    await assert.rejects(engine.analyse({ depth: 99, timeout: 200 }), /analyse took longer than 200 ms/);
    await assert.rejects(engine.bestMove({ depth: 2, signal: AbortSignal.abort() }), { name: 'AbortError' });
    // A call queued behind a search and given up never searches.
    const first = engine.bestMove({ movetime: 500 });
    const queued = new AbortController();
    const second = engine.bestMove({ movetime: 60000, signal: queued.signal });
    queued.abort(new Error('not wanted'));
    await assert.rejects(second, /not wanted/);
    assert.match((await first).bestmove, UCI_MOVE);
    await engine.ready({ timeout: 5000 });
    assert.equal(await engine.stop(), null, 'nothing left running');

    const cases = [
      [{ winc: 100 }, /winc, binc and movestogo go with a clock/],
      [{ wtime: -5, btime: 100 }, /wtime must be a whole number from 0/],
      [{ depth: 2, timeout: 0 }, /timeout must be a whole number from 1/],
      [{ depth: 2, signal: 'stop' }, /signal must be an AbortSignal/],
    ];
    for (const [options, message] of cases) await assert.rejects(engine.bestMove(options), message, JSON.stringify(options));
  } finally {
    await engine.quit();
  }
});

test('options: the ones the engine offers, checked before they are sent', async () => {
  const engine = await startEngine();
  try {
    const byName = Object.fromEntries(engine.options.map((o) => [o.name, o]));
    assert.deepEqual(byName.MultiPV, { name: 'MultiPV', type: 'spin', default: 1, min: 1, max: 256 });
    assert.deepEqual(byName.UCI_Chess960, { name: 'UCI_Chess960', type: 'check', default: false });
    // One thread and no shared memory here: no more is offered, and the engine refuses more.
    assert.deepEqual(byName.Threads, { name: 'Threads', type: 'spin', default: 1, min: 1, max: 1 });
    const answer = [];
    const unlisten = engine.onLine((line) => answer.push(line));
    engine.send('setoption name Threads value 4');
    await engine.ready();
    unlisten();
    assert.deepEqual(answer, ['info string Threads 4 is out of range 1..1: set to 1', 'readyok']);

    const cases = [
      [{ Threads: 4 }, /Threads must be a whole number from 1 to 1, not 4/],
      [{ 'Skill Level': 10 }, /the engine has no option "Skill Level" \(it offers: Ponder, MultiPV, Threads/],
      [{ Hash: 4096 }, /Hash must be a whole number from 1 to 1024, not 4096/],
      [{ 'Clear Hash': 1 }, /Clear Hash is a button: set it to true to press it/],
      [{ UCI_Chess960: 'yes' }, /UCI_Chess960 takes true or false, not "yes"/],
      [{ 'Move Overhead': 10.5 }, /Move Overhead must be a whole number from 0 to 5000/],
    ];
    for (const [values, message] of cases) await assert.rejects(engine.setOptions(values), message, JSON.stringify(values));
    await assert.rejects(engine.setOptions('MultiPV=2'), /setOptions takes an object/);

    // Chess960: castling written as the king taking its rook.
    await engine.setOptions({ UCI_Chess960: true, 'move overhead': 10, Hash: 32, 'Clear Hash': true });
    const castle = await engine.bestMove({ fen: '1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1', depth: 1, moves: ['e1h1'] });
    assert.match(castle.bestmove, UCI_MOVE);
    await assert.rejects(engine.bestMove({ fen: '1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1', depth: 1, moves: ['e1g1'] }), /not legal/);
  } finally {
    await engine.quit();
  }
});

// The move played at a level is often not the best line's: what bestMove returns
// with it must be its own line, with that line's score and depth.
test('at a level, bestMove returns the line of the move it plays', async () => {
  const engine = await startEngine();
  const reports = [];
  engine.onLine((line) => reports.push(line));
  try {
    for (const elo of [800, 1200, 1600]) {
      for (let i = 0; i < 8; i++) {
        reports.length = 0;
        const move = await engine.bestMove({ moves: ['e2e4', 'c7c5'], movetime: 100, elo });
        assert.equal(move.pv[0], move.bestmove, `elo ${elo}: ${JSON.stringify(move)}`);
        assert.equal(move.pv[1] ?? null, move.ponder, `elo ${elo}`);
        const own = reports.map(parseInfo).filter((info) => info && info.pv.join(' ') === move.pv.join(' '));
        assert.ok(own.some((info) => info.depth === move.depth && JSON.stringify(info.score) === JSON.stringify(move.score)),
          `elo ${elo}: the score and depth are the line's own`);
      }
    }
  } finally {
    await engine.quit();
  }
});

// In a program of its own: an unhandled rejection ends Node with exit code 1.
const runScript = (code) =>
  spawnSync(process.execPath, ['--input-type=module', '-e', code.replaceAll('KESTRUM', pathToFileURL(path.join(dist, 'node.mjs')).href)],
    { encoding: 'utf8', timeout: 60000 });

// One behaviour for every call after quit: rejected with an error whose stack is the
// caller's, never an unhandled rejection (which would end the program), awaited or not.
test('after quit, every call rejects and nothing is left unhandled', () => {
  const result = runScript(`
    import { startEngine } from 'KESTRUM';
    const engine = await startEngine();
    const errors = [];
    engine.onError((error) => errors.push(error));
    await engine.quit();
    const calls = () => [engine.stop(), engine.ready(), engine.bestMove({ depth: 1 }), engine.analysis({}).done,
      engine.setOptions({ MultiPV: 2 }), engine.analyse({ depth: 1 })];
    calls();
    await new Promise((resolve) => setTimeout(resolve));
    for (const call of calls()) {
      const error = await call.then(() => null, (e) => e);
      console.log(error.message, /\[eval1\]/.test(error.stack));
    }
    try {
      for await (const info of engine.analysis({})) console.log('a report', info);
    } catch (error) {
      console.log('the loop:', error.message);
    }
  `);
  assert.equal(result.stderr, '');
  assert.equal(result.status, 0);
  assert.equal(result.stdout, `${'the engine has quit (exit code 0) true\n'.repeat(6)}the loop: the engine has quit (exit code 0)\n`);
});

test('a crashed worker rejects every waiting call, the queued ones too', async () => {
  const engine = await startEngine();
  const errors = [];
  engine.onError((error) => errors.push(error.message));
  const waiting = [engine.bestMove({ movetime: 60000 }), engine.analyse({ depth: 5 }), engine.analysis({ depth: 3 }).done];
  await new Promise((resolve) => setTimeout(resolve, 200));
  engine.transport.onCrash(new Error('out of memory'));
  for (const call of waiting) await assert.rejects(call, /^KestrumError: the engine's worker crashed: out of memory$/);
  assert.deepEqual(errors, ["the engine's worker crashed: out of memory"]);
  engine.transport.terminate();
});

test('a script that never calls quit() ends once nothing waits on the engine', () => {
  const result = runScript(`
    import { startEngine } from 'KESTRUM';
    const engine = await startEngine();
    const { bestmove } = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 3 });
    console.log(bestmove);
  `);
  assert.equal(result.error, undefined, 'it ended by itself');
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stdout, 'd1d8\n');
});

test("a line listener that throws is the caller's error, and the calls go on", () => {
  const result = runScript(`
    import { startEngine } from 'KESTRUM';
    process.on('uncaughtException', (error) => console.log('uncaught:', error.message));
    const engine = await startEngine();
    const unlisten = engine.onLine((line) => {
      if (line.startsWith('bestmove')) throw new Error('a bug of the page');
    });
    console.log((await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 2 })).bestmove);
    unlisten();
    await engine.quit();
  `);
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(result.stdout.split('\n').sort(), ['', 'd1d8', 'uncaught: a bug of the page']);
});

// Calls that never wait forever. Each would hang before its fix: a test that hangs
// fails by its own limit.

// The start's own limit when none is given (30 s), on a clock of the test's own: the
// wasm is a FIFO that nothing writes, which never finishes loading.
test('startEngine without a timeout gives up after 30 s', { timeout: 60000 }, async (t) => {
  const broken = mkdtempSync(path.join(tmpdir(), 'kestrum-fifo-'));
  const fifo = path.join(broken, 'kestrum.wasm');
  try {
    cpSync(dist, broken, { recursive: true });
    rmSync(fifo);
    assert.equal(spawnSync('mkfifo', [fifo]).status, 0, 'mkfifo');
    const { startEngine: startStuck } = await import(path.join(broken, 'node.mjs'));
    const turns = async () => {
      for (let i = 0; i < 50; i++) await new Promise((resolve) => setImmediate(resolve));
    };
    t.mock.timers.enable({ apis: ['setTimeout'] });
    for (const options of [undefined, {}, { timeout: undefined }, { dialect: 'default' }]) {
      let settled = false;
      const starting = startStuck(options).then(() => 'started', (error) => error.message);
      starting.then(() => {
        settled = true;
      });
      await turns();
      t.mock.timers.tick(29999);
      await turns();
      assert.equal(settled, false, `${JSON.stringify(options)}: still waiting at 29999 ms`);
      t.mock.timers.tick(1);
      assert.equal(await starting, 'starting the engine took longer than 30000 ms', JSON.stringify(options));
    }
  } finally {
    t.mock.timers.reset();
    // The reads still blocked on the FIFO (off the workers' threads) end with it.
    try {
      closeSync(openSync(fifo, constants.O_WRONLY | constants.O_NONBLOCK));
    } catch {
      // No reader left.
    }
    rmSync(broken, { recursive: true, force: true });
  }
});

// An analysis board starts a new analysis on every move, with no limit: each new
// search stops the one before it, whose loop then ends.
test('a new search stops a running analysis, and its loop ends', { timeout: 60000 }, async () => {
  const engine = await startEngine();
  try {
    const followers = [
      ['analysis', () => engine.analysis({ moves: ['e2e4'], depth: 3 }).done, (r) => r.bestmove],
      ['bestMove', () => engine.bestMove({ moves: ['e2e4'], depth: 3 }), (r) => r.bestmove],
      ['analyse', () => engine.analyse({ moves: ['e2e4'], depth: 3 }), (r) => r[0].pv[0]],
    ];
    for (const [name, follow, move] of followers) {
      for (const reported of [true, false]) {
        let first;
        const reporting = new Promise((resolve) => {
          first = engine.analysis({ onInfo: resolve });
        });
        const loop = (async () => {
          let count = 0;
          for await (const info of first) count += info.depth > 0 ? 1 : 0;
          return count;
        })();
        if (reported) await reporting;
        assert.match(move(await follow()), UCI_MOVE, name);
        assert.match((await first.done).bestmove, UCI_MOVE, `${name}: the first analysis ended with a move`);
        assert.ok((await loop) >= 1, `${name}: its loop ended`);
      }
    }
    // Three moves on the board in a row, each starting an analysis: the last one runs
    // until stop(), the others end.
    const board = ['e2e4', 'e7e5', 'g1f3'].map((_, i, moves) => engine.analysis({ moves: moves.slice(0, i + 1) }));
    for (const analysis of board.slice(0, 2)) assert.match((await analysis.done).bestmove, UCI_MOVE);
    for await (const info of board[2]) if (info.depth >= 2) break;
    assert.match((await board[2].done).bestmove, UCI_MOVE);
    assert.equal(await engine.stop(), null, 'nothing left running');
  } finally {
    await engine.quit();
  }
});

test('in the default dialect the promise helpers refuse at once; raw lines, ready and stop work', async () => {
  const engine = await startEngine({ dialect: 'default' });
  try {
    const calls = [
      ['bestMove', () => engine.bestMove({ depth: 2 })],
      ['analyse', () => engine.analyse({ depth: 2 })],
      ['analysis', () => engine.analysis({ depth: 2 }).done],
      ['setOptions', () => engine.setOptions({ Hash: 16 })],
    ];
    for (const [name, call] of calls) {
      const answer = call().then(() => 'resolved', (error) => error.message);
      // Settled before any line could come back from the engine.
      const first = await Promise.race([answer, new Promise((resolve) => setImmediate(() => resolve('pending')))]);
      assert.equal(first, `${name} needs the standard dialect: this engine was started with dialect "default", ` +
        'for raw lines through send() and onLine()');
    }
    await engine.ready();
    assert.equal(await engine.stop(), null);
  } finally {
    await engine.quit();
  }
});

test('the chances of a win, a draw and a loss (UCI_ShowWDL) in every report', async () => {
  const cases = [
    ['info depth 3 seldepth 4 multipv 1 score cp 31 wdl 470 129 401 nodes 99 pv e2e4 e7e5',
      { depth: 3, seldepth: 4, multipv: 1, score: { cp: 31 }, wdl: { win: 470, draw: 129, loss: 401 }, nodes: 99, pv: ['e2e4', 'e7e5'] }],
    ['info depth 9 score mate 2 lowerbound wdl 1000 0 0 pv d1d8',
      { depth: 9, multipv: 1, score: { mate: 2, bound: 'lowerbound' }, wdl: { win: 1000, draw: 0, loss: 0 }, nodes: 0, pv: ['d1d8'] }],
    ['info depth 2 score cp 0 nodes 5 pv g1f3', { depth: 2, multipv: 1, score: { cp: 0 }, nodes: 5, pv: ['g1f3'] }],
  ];
  for (const [line, info] of cases) assert.deepEqual(parseInfo(line), info, line);

  const engine = await startEngine();
  try {
    const sums = (wdl) => wdl.win + wdl.draw + wdl.loss;
    assert.equal((await engine.bestMove({ depth: 3 })).wdl, undefined, 'off by default');
    await engine.setOptions({ UCI_ShowWDL: true });
    const move = await engine.bestMove({ moves: ['e2e4'], depth: 4 });
    assert.equal(sums(move.wdl), 1000, JSON.stringify(move));
    const lines = await engine.analyse({ depth: 3, lines: 2 });
    assert.deepEqual(lines.map((line) => sums(line.wdl)), [1000, 1000]);
    const infos = [];
    const { lines: last } = await engine.analysis({ depth: 3, onInfo: (info) => infos.push(info) }).done;
    assert.ok(infos.length > 0 && infos.every((info) => sums(info.wdl) === 1000));
    assert.equal(sums(last[0].wdl), 1000);
    // At a level, the move played often is not the best line's: its own chances.
    for (let i = 0; i < 6; i++) {
      const weak = await engine.bestMove({ moves: ['e2e4'], depth: 4, elo: 1200 });
      assert.equal(sums(weak.wdl), 1000, JSON.stringify(weak));
    }
  } finally {
    await engine.quit();
  }
});

// What the handle sends the engine for each search, after a level was set.
test('a level set with setOptions is kept by bestMove without elo', async () => {
  const engine = await startEngine();
  const sent = [];
  const post = engine.transport.post;
  engine.transport.post = (line) => {
    if (/^setoption name UCI_(LimitStrength|Elo) /.test(line)) sent.push(line.replace('setoption name ', ''));
    post(line);
  };
  const searched = async (call) => {
    sent.length = 0;
    await call();
    return [...sent];
  };
  try {
    await engine.setOptions({ UCI_LimitStrength: true, UCI_Elo: 900 });
    const cases = [
      ['bestMove at the level set', () => engine.bestMove({ depth: 2 }), ['UCI_LimitStrength value true', 'UCI_Elo value 900']],
      ['analyse at full strength', () => engine.analyse({ depth: 2 }), ['UCI_LimitStrength value false']],
      ['bestMove at the level again', () => engine.bestMove({ depth: 2 }), ['UCI_LimitStrength value true', 'UCI_Elo value 900']],
      ['elo of its own', () => engine.bestMove({ depth: 2, elo: 1500 }), ['UCI_LimitStrength value true', 'UCI_Elo value 1500']],
      ['then the level set', () => engine.bestMove({ depth: 2 }), ['UCI_LimitStrength value true', 'UCI_Elo value 900']],
      ['no level', async () => {
        await engine.setOptions({ UCI_LimitStrength: false });
        sent.length = 0;
        await engine.bestMove({ depth: 2 });
      }, ['UCI_LimitStrength value false']],
    ];
    for (const [name, call, lines] of cases) assert.deepEqual(await searched(call), lines, name);
    // On again: with the UCI_Elo set before.
    await engine.setOptions({ UCI_LimitStrength: true });
    assert.deepEqual(await searched(() => engine.bestMove({ depth: 2 })), ['UCI_LimitStrength value true', 'UCI_Elo value 900']);
  } finally {
    await engine.quit();
  }
});
