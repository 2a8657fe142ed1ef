'use strict';
// The engine driven through node-uci, a UCI client library from npm, with
// chess.js checking every move it reports. Needs KESTRUM_ENGINE.
//
// node-uci facts these tests lean on (from its own source):
// - it spawns its path with no arguments, so the standard dialect goes through
//   a launcher script (lib/client-kit.js);
// - go() waits for a line matching /^bestmove ([A-Za-z0-9()]+)(?: ponder (\w+))?$/,
//   exactly one space after the word;
// - setoption(), ucinewgame(), position() and ponderhit() each send their
//   command and then "isready", and resolve on "readyok";
// - stop() only ends a goInfinite(); stopping any other search is done with
//   its low-level write().

const test = require('node:test');
const { after } = require('node:test');
const assert = require('node:assert/strict');
const { Engine } = require('node-uci');
const K = require('../lib/client-kit');

const GUARD_MS = 15000; // hang guard for anything that must answer
const QUIET_MS = 1500; // how long we watch for something that must not happen

async function start(dialect) {
  const engine = new Engine(K.launcher(dialect));
  const init = engine.init(); // spawns synchronously, so the tap sees everything
  const proc = K.track(engine.proc);
  const tap = K.lineTap(proc.stdout);
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  await K.within(init, GUARD_MS, 'init (uci -> uciok)');
  return { engine, proc, tap, exited };
}

async function finish(h) {
  const r = await K.settle(h.engine.quit(), 5000);
  if (r.timedOut) {
    h.proc.kill('SIGKILL');
    assert.fail('engine still running 5 s after "quit"');
  }
  const { code, signal } = await h.exited;
  assert.equal(signal, null, 'engine killed by a signal');
  assert.equal(code, 0, 'engine exit status after quit');
}

// Runs body with a fresh engine and always quits it, also when body fails.
async function withEngine(dialect, body) {
  const h = await start(dialect);
  try {
    await body(h);
  } finally {
    if (h.engine.proc) {
      try { await finish(h); } catch (e) { h.proc.kill('SIGKILL'); throw e; }
    }
  }
}

function linesSince(tap, from) { return tap.lines.slice(from); }

async function waitForLine(tap, from, re, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    const hit = linesSince(tap, from).find((l) => re.test(l));
    if (hit) return hit;
    if (Date.now() > deadline) throw new Error(`${what}: no line matching ${re} within ${ms} ms`);
    await K.sleep(20);
  }
}

// Every pv the search reported must be a legal line from the searched position.
function assertInfoLegal(fen, moves, infos) {
  const root = K.chessAt(fen, moves).fen();
  for (const info of infos) {
    if (info.pv === undefined) continue;
    const line = info.pv.trim().split(/\s+/);
    const bad = K.firstIllegal(root, [], line);
    assert.equal(bad, null, `pv "${info.pv}" has illegal move ${bad && bad.move} at ${bad && bad.fen}`);
  }
}

function assertResultLegal(fen, moves, result) {
  assert.ok(result.bestmove, 'bestmove present');
  assert.ok(K.isLegal(fen, moves, result.bestmove), `bestmove ${result.bestmove} legal in ${K.chessAt(fen, moves).fen()}`);
  if (result.ponder) {
    assert.ok(K.isLegal(fen, [...moves, result.bestmove], result.ponder),
      `ponder ${result.ponder} legal after ${result.bestmove}`);
  }
  assertInfoLegal(fen, moves, result.info);
}

const maxDepth = (infos) => Math.max(0, ...infos.filter((i) => i.pv !== undefined).map((i) => i.depth || 0));

after(() => K.killAll());

// ------------------------------------------------------------ default dialect

const dialects = K.dialects();

test('node-uci, default dialect', { skip: !dialects.includes('default'), timeout: 300000 }, async (t) => {
  await t.test('handshake, isready, ucinewgame and setoption complete', async () => {
    await withEngine('default', async ({ engine, tap }) => {
      assert.deepEqual(engine.id, { name: 'Kestrum', author: 'Orvantel' });
      assert.equal(engine.options.size, 0, 'no options announced');
      await K.within(engine.isready(), GUARD_MS, 'isready');
      const from = tap.lines.length;
      await K.within(engine.ucinewgame(), GUARD_MS, 'ucinewgame');
      await K.within(engine.setoption('Hash', '16'), GUARD_MS, 'setoption');
      await K.within(engine.isready(), GUARD_MS, 'isready');
      // ucinewgame, isready, (setoption: Unknown command), isready, isready.
      // ucinewgame's own readyok resolves node-uci's promise for it, so every later
      // promise resolves one readyok early: the last one may still be on its way.
      const readyoks = () => linesSince(tap, from).filter((l) => l === 'readyok').length;
      const deadline = Date.now() + GUARD_MS;
      while (readyoks() < 4 && Date.now() < deadline) await K.sleep(20);
      await K.sleep(200); // and no fifth one follows
      const seen = linesSince(tap, from);
      assert.equal(readyoks(), 4, seen.join('\n'));
      assert.ok(seen.includes('Unknown command: setoption name Hash value 16'), seen.join('\n'));
    });
  });

  await t.test('a clocked go searches, but the two-space bestmove never resolves go()', async () => {
    await withEngine('default', async ({ engine, tap }) => {
      const moves = ['e2e4'];
      await K.within(engine.position('startpos', moves), GUARD_MS, 'position');
      const from = tap.lines.length;
      // Black to move: budget 0 + 2000/60 ms. This is the first move of a clocked game.
      const r = await K.settle(engine.go({ wtime: 2000, btime: 2000, winc: 0, binc: 0 }), 3000);
      assert.equal(r.timedOut, true, `go() settled: ${JSON.stringify(r)}`);
      const best = await waitForLine(tap, from, /^bestmove/, GUARD_MS, 'raw bestmove');
      const m = /^bestmove {2}([a-h][1-8][a-h][1-8][qrbn]?)$/.exec(best);
      assert.ok(m, `two-space bestmove form, got "${best}"`);
      assert.ok(K.isLegal('startpos', moves, m[1]), `${m[1]} legal`);
      const infos = linesSince(tap, from).filter((l) => l.startsWith('info '));
      assert.ok(infos.length >= 1, 'at least one info line');
      for (const l of infos) {
        const pv = /^info depth \d+ score (cp|lowerbound|upperbound) -?\d+ nodes \d+ time \d+ pv (\S+)$/.exec(l);
        assert.ok(pv, `info line shape: ${l}`);
        assert.ok(K.isLegal('startpos', moves, pv[2]), `info move ${pv[2]} legal`);
      }
      // The engine is still there for the next command.
      await K.within(engine.isready(), GUARD_MS, 'isready after search');
    });
  });

  await t.test('go depth, go movetime, go nodes and goInfinite start no search; stop() never resolves', async () => {
    await withEngine('default', async ({ engine, tap }) => {
      await K.within(engine.position('startpos'), GUARD_MS, 'position');
      const from = tap.lines.length;
      const pending = [
        K.settle(engine.go({ depth: 3 }), QUIET_MS),
        K.settle(engine.go({ movetime: 200 }), QUIET_MS),
        K.settle(engine.go({ nodes: 10000 }), QUIET_MS),
      ];
      for (const r of await Promise.all(pending)) assert.equal(r.timedOut, true);
      const emitted = [];
      engine.goInfinite().on('data', (d) => emitted.push(d));
      await K.sleep(300);
      const stopped = await K.settle(engine.stop(), QUIET_MS);
      assert.equal(stopped.timedOut, true, 'stop() resolved');
      assert.deepEqual(emitted, []);
      const out = linesSince(tap, from).filter((l) => /^(info|bestmove)/.test(l));
      assert.deepEqual(out, [], 'no search output');
      await K.within(engine.isready(), GUARD_MS, 'isready still answered');
    });
  });

  await t.test('go ponder with clocks is a plain timed search; ponderhit() is an unknown command', async () => {
    await withEngine('default', async ({ engine, tap }) => {
      await K.within(engine.position('startpos'), GUARD_MS, 'position');
      const from = tap.lines.length;
      const go = K.settle(engine.go({ ponder: true, wtime: 1200, btime: 1200 }), 3000);
      const best = await waitForLine(tap, from, /^bestmove/, GUARD_MS, 'bestmove of go ponder');
      const m = /^bestmove {2}(\S+)$/.exec(best);
      assert.ok(m && K.isLegal('startpos', [], m[1]), `legal two-space bestmove, got "${best}"`);
      await K.within(engine.ponderhit(), GUARD_MS, 'ponderhit (answered by readyok)');
      assert.ok(linesSince(tap, from).includes('Unknown command: ponderhit'));
      assert.equal((await go).timedOut, true, 'go() settled');
    });
  });
});

// ------------------------------------------------------------ standard dialect

const POSITIONS = [
  { name: 'start', fen: 'startpos', moves: [] },
  { name: 'Ruy Lopez', fen: 'startpos', moves: ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1b5'] },
  { name: 'castling both ways, pins', fen: 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1', moves: [] },
  { name: 'en passant available', fen: 'rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3', moves: [] },
  { name: 'promotions', fen: '8/1P4k1/8/8/8/8/4Kp2/8 w - - 0 1', moves: [] },
  { name: 'black to move after moves from a FEN', fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', moves: ['e1g1'] },
];

test('node-uci, standard dialect', { skip: !dialects.includes('standard'), timeout: 600000 }, async (t) => {
  await t.test('handshake: id, Ponder and MultiPV options, setoption, silent ucinewgame', async () => {
    await withEngine('standard', async ({ engine, tap }) => {
      assert.ok(engine.id.name && engine.id.name.length > 0, 'id name');
      assert.ok(engine.id.author && engine.id.author.length > 0, 'id author');
      assert.deepEqual(engine.options.get('Ponder'), { type: 'check', default: false });
      assert.deepEqual(engine.options.get('MultiPV'), { type: 'spin', default: 1, min: 1, max: 256 });
      const from = tap.lines.length;
      await K.within(engine.ucinewgame(), GUARD_MS, 'ucinewgame');
      await K.within(engine.setoption('MultiPV', '1'), GUARD_MS, 'setoption MultiPV');
      await K.within(engine.setoption('Ponder', 'true'), GUARD_MS, 'setoption Ponder');
      await K.within(engine.setoption('No Such Option', '7'), GUARD_MS, 'setoption unknown');
      await K.within(engine.isready(), GUARD_MS, 'isready');
      const seen = linesSince(tap, from);
      // One readyok per isready the library sent, none for ucinewgame itself.
      assert.equal(seen.filter((l) => l === 'readyok').length, 5, seen.join('\n'));
      for (const l of seen) assert.match(l, /^(readyok|info string .*)$/, 'only readyok or info string');
    });
  });

  await t.test('go depth reaches the depth with legal bestmove, ponder and pv', async () => {
    await withEngine('standard', async ({ engine }) => {
      for (const p of POSITIONS) {
        await K.within(engine.position(p.fen, p.moves), GUARD_MS, `position ${p.name}`);
        const result = await K.within(engine.go({ depth: 5 }), GUARD_MS * 4, `go depth 5 (${p.name})`);
        assertResultLegal(p.fen, p.moves, result);
        assert.equal(maxDepth(result.info), 5, `${p.name}: deepest completed depth`);
        for (const info of result.info.filter((i) => i.pv !== undefined)) {
          for (const key of ['depth', 'seldepth', 'nodes', 'nps', 'time']) {
            assert.equal(typeof info[key], 'number', `${p.name}: info has ${key}`);
          }
          assert.ok(['cp', 'mate'].includes(info.score && info.score.unit), `${p.name}: score kind`);
        }
      }
    });
  });

  await t.test('mate in one is found and scored; mated and stalemated roots answer 0000', async () => {
    await withEngine('standard', async ({ engine }) => {
      const mateIn1 = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1';
      await K.within(engine.position(mateIn1), GUARD_MS, 'position');
      const r = await K.within(engine.go({ depth: 4 }), GUARD_MS, 'go depth 4');
      assert.equal(r.bestmove, 'd1d8');
      const last = r.info.filter((i) => i.pv !== undefined).pop();
      assert.deepEqual(last.score, { unit: 'mate', value: 1 });
      // A root with no move: bestmove 0000, and any score reported is mate 0 or a draw.
      const ends = [
        ['checkmated', '3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1', { unit: 'mate', value: 0 }],
        ['stalemated', '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', { unit: 'cp', value: 0 }],
      ];
      for (const [name, fen, score] of ends) {
        await K.within(engine.position(fen), GUARD_MS, 'position');
        for (const go of [{ depth: 3 }, { movetime: 100 }, { wtime: 1000, btime: 1000 }]) {
          const res = await K.within(engine.go(go), GUARD_MS, `${name} go ${JSON.stringify(go)}`);
          assert.equal(res.bestmove, '0000', `${name} with ${JSON.stringify(go)}`);
          assert.equal(res.ponder, undefined);
          for (const info of res.info.filter((i) => i.score)) {
            assert.deepEqual(info.score, score, `${name}: score of a root with no move`);
            assert.equal(info.pv, undefined, `${name}: no pv`);
          }
        }
      }
    });
  });

  await t.test('MultiPV 3 reports three distinct legal lines per depth, best first', async () => {
    await withEngine('standard', async ({ engine }) => {
      await K.within(engine.setoption('MultiPV', '3'), GUARD_MS, 'setoption MultiPV 3');
      for (const p of [POSITIONS[0], POSITIONS[2]]) {
        await K.within(engine.position(p.fen, p.moves), GUARD_MS, 'position');
        const r = await K.within(engine.go({ depth: 4 }), GUARD_MS * 2, `go depth 4 (${p.name})`);
        assertResultLegal(p.fen, p.moves, r);
        for (let depth = 1; depth <= 4; depth++) {
          const lines = r.info.filter((i) => i.pv !== undefined && i.depth === depth);
          assert.deepEqual(lines.map((i) => i.multipv).sort(), [1, 2, 3], `${p.name} depth ${depth}: multipv 1..3`);
          const firsts = new Set(lines.map((i) => i.pv.split(' ')[0]));
          assert.equal(firsts.size, 3, `${p.name} depth ${depth}: three different first moves`);
          const byRank = lines.slice().sort((a, b) => a.multipv - b.multipv);
          for (let k = 1; k < byRank.length; k++) {
            if (byRank[k].score.unit === 'cp' && byRank[k - 1].score.unit === 'cp') {
              assert.ok(byRank[k - 1].score.value >= byRank[k].score.value, `${p.name} depth ${depth}: line ${k} not worse than line ${k + 1}`);
            }
          }
          if (depth === 4) assert.equal(r.bestmove, byRank[0].pv.split(' ')[0], 'bestmove is the first line\'s move');
        }
      }
      await K.within(engine.setoption('MultiPV', '1'), GUARD_MS, 'setoption MultiPV 1');
      await K.within(engine.position('startpos'), GUARD_MS, 'position');
      const single = await K.within(engine.go({ depth: 3 }), GUARD_MS, 'go depth 3');
      assert.ok(single.info.filter((i) => i.pv !== undefined).every((i) => i.multipv === undefined || i.multipv === 1),
        'back to one line');
    });
  });

  await t.test('Threads 2: legal moves, a found mate, nodes of both threads, stop', async () => {
    await withEngine('standard', async ({ engine }) => {
      await K.within(engine.setoption('Threads', '2'), GUARD_MS, 'setoption Threads 2');
      for (const p of POSITIONS) {
        await K.within(engine.position(p.fen, p.moves), GUARD_MS, 'position');
        const r = await K.within(engine.go({ depth: 6 }), GUARD_MS * 2, `go depth 6 (${p.name})`);
        assertResultLegal(p.fen, p.moves, r);
        const lines = r.info.filter((i) => i.pv !== undefined);
        assert.equal(lines[lines.length - 1].depth, 6, `${p.name}: depth 6 completed`);
        assert.equal(r.bestmove, lines[lines.length - 1].pv.split(' ')[0], `${p.name}: bestmove is the last line's move`);
      }
      await K.within(engine.position('r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1'), GUARD_MS, 'position');
      // The quiet knight check that starts the mate is a late, reduced move at the
      // root after the searches above filled the histories: depth 8 finds it always.
      const mate = await K.within(engine.go({ depth: 8 }), GUARD_MS, 'go depth 8 (mate in 2)');
      assert.equal(mate.bestmove, 'd5f6');
      assert.deepEqual(mate.info.filter((i) => i.score).pop().score, { unit: 'mate', value: 2 });
      await K.within(engine.position('startpos'), GUARD_MS, 'position');
      const events = [];
      engine.goInfinite().on('data', (d) => events.push(d));
      await K.sleep(300);
      const stopped = await K.within(engine.stop(), GUARD_MS, 'stop after go infinite');
      assertResultLegal('startpos', [], stopped);
      const counts = events.filter((i) => i.nodes !== undefined).map((i) => i.nodes);
      assert.ok(counts.length > 0, 'info lines with nodes');
      for (let k = 1; k < counts.length; k++) assert.ok(counts[k] >= counts[k - 1], 'node counts grow with the depths');
      await K.within(engine.isready(), GUARD_MS, 'isready after stop');
    });
  });

  await t.test('go movetime, nodes, clocks, movestogo and searchmoves give legal moves', async () => {
    await withEngine('standard', async ({ engine }) => {
      const p = POSITIONS[1];
      const cases = [
        { go: { movetime: 300 } },
        { go: { nodes: 20000 } },
        { go: { wtime: 3000, btime: 3000, winc: 30, binc: 30 } },
        { go: { wtime: 3000, btime: 3000, movestogo: 5 } },
        { go: { searchmoves: ['a7a6', 'd7d6'], depth: 4 }, only: ['a7a6', 'd7d6'] },
        { go: { searchmoves: ['g8f6'], movetime: 200 }, only: ['g8f6'] },
      ];
      for (const c of cases) {
        await K.within(engine.position(p.fen, p.moves), GUARD_MS, 'position');
        const r = await K.within(engine.go(c.go), GUARD_MS, `go ${JSON.stringify(c.go)}`);
        assertResultLegal(p.fen, p.moves, r);
        if (c.only) {
          assert.ok(c.only.includes(r.bestmove), `bestmove ${r.bestmove} within searchmoves ${c.only}`);
          for (const i of r.info.filter((x) => x.pv !== undefined)) {
            assert.ok(c.only.includes(i.pv.split(' ')[0]), `pv ${i.pv} starts within searchmoves`);
          }
        }
      }
    });
  });

  await t.test('goInfinite runs until stop(), which answers with a legal move', async () => {
    await withEngine('standard', async ({ engine, tap }) => {
      const p = POSITIONS[2];
      for (let round = 0; round < 2; round++) {
        await K.within(engine.position(p.fen, p.moves), GUARD_MS, 'position');
        const events = [];
        const from = tap.lines.length;
        engine.goInfinite().on('data', (d) => events.push(d));
        await waitForLine(tap, from, /^info .*\bdepth [2-9]/, GUARD_MS, 'infinite search progress');
        await K.sleep(400 * round); // one stop early, one later
        assert.equal(linesSince(tap, from).filter((l) => l.startsWith('bestmove')).length, 0, 'no bestmove before stop');
        const r = await K.within(engine.stop(), 5000, 'stop() after go infinite');
        assertResultLegal(p.fen, p.moves, r);
        assertInfoLegal(p.fen, p.moves, events.filter((e) => e.depth !== undefined && e.pv !== undefined));
        await K.within(engine.isready(), GUARD_MS, 'isready after stop');
      }
      // Still searches normally afterwards.
      const after = await K.within(engine.go({ depth: 3 }), GUARD_MS, 'go depth 3 after stop');
      assertResultLegal(p.fen, p.moves, after);
    });
  });

  await t.test('ponder cycle: hit with ponderhit(), miss with stop', async () => {
    await withEngine('standard', async ({ engine, tap }) => {
      await K.within(engine.setoption('Ponder', 'true'), GUARD_MS, 'setoption Ponder');
      // A clock long enough that the ponder stays within the planned time: past it the
      // bestmove would follow ponderhit's readyok at once, in the same chunk, which
      // node-uci's reader misses.
      const clocks = { wtime: 60000, btime: 60000, winc: 80, binc: 80 };
      const start = ['e2e4'];
      await K.within(engine.position('startpos', start), GUARD_MS, 'position');
      const first = await K.within(engine.go(clocks), GUARD_MS, 'go with clocks');
      assertResultLegal('startpos', start, first);
      assert.ok(first.ponder, `a ponder move comes with the bestmove (${first.bestmove})`);

      // Hit: the opponent plays the expected move.
      const hitLine = [...start, first.bestmove, first.ponder];
      await K.within(engine.position('startpos', hitLine), GUARD_MS, 'position for ponder');
      let from = tap.lines.length;
      const pondering = engine.go({ ponder: true, ...clocks });
      await waitForLine(tap, from, /^info .*\bdepth [3-9]/, GUARD_MS, 'ponder search progress');
      await K.sleep(300);
      assert.equal((await K.settle(pondering, 300)).timedOut, true, 'a ponder search waits for ponderhit');
      const hit = await K.settle(engine.ponderhit(), GUARD_MS);
      if (hit.timedOut && linesSince(tap, from).includes('readyok')) {
        assert.fail('node-uci missed the readyok after ponderhit (its reader checks only the last line of each chunk)');
      }
      assert.equal(hit.timedOut, false, 'ponderhit() answered');
      const afterHit = await K.within(pondering, GUARD_MS, 'bestmove after ponderhit');
      assertResultLegal('startpos', hitLine, afterHit);

      // Miss: ponder on a move the opponent then does not play.
      const expected = [...hitLine, afterHit.bestmove];
      const guess = afterHit.ponder || K.chessAt('startpos', expected).moves({ verbose: true })[0].lan;
      const ponderLine = [...expected, guess];
      await K.within(engine.position('startpos', ponderLine), GUARD_MS, 'position for ponder miss');
      from = tap.lines.length;
      const missed = engine.go({ ponder: true, ...clocks });
      await waitForLine(tap, from, /^info .*\bdepth [2-9]/, GUARD_MS, 'ponder search progress');
      engine.write('stop');
      const discarded = await K.within(missed, 5000, 'bestmove after stop of a ponder search');
      assertResultLegal('startpos', ponderLine, discarded);
      const real = K.chessAt('startpos', expected).moves({ verbose: true }).map((m) => m.lan).find((m) => m !== guess);
      const actual = [...expected, real];
      await K.within(engine.position('startpos', actual), GUARD_MS, 'position after miss');
      const next = await K.within(engine.go(clocks), GUARD_MS, 'go after ponder miss');
      assertResultLegal('startpos', actual, next);
    });
  });

  await t.test('a new user\'s session: searched answers, bad lines answered, state kept', async () => {
    await withEngine('standard', async ({ engine, tap, exited }) => {
      // No position yet: the start position.
      const first = await K.within(engine.go({ depth: 2 }), GUARD_MS, 'go before any position');
      assertResultLegal('startpos', [], first);

      // stop at once after go: depth 1 still completes, so the queen is taken.
      const hanging = 'rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3';
      await K.within(engine.position(hanging), GUARD_MS, 'position');
      for (let round = 0; round < 3; round++) {
        engine.goInfinite();
        const r = await K.within(engine.stop(), 5000, 'stop right after go infinite');
        assert.equal(r.bestmove, 'f3h4', 'the move of a completed depth');
        assert.ok(r.info.some((i) => i.depth >= 1 && i.pv !== undefined), 'its info line came first');
      }

      // ucinewgame goes back to the start position.
      await K.within(engine.ucinewgame(), GUARD_MS, 'ucinewgame');
      assertResultLegal('startpos', [], await K.within(engine.go({ depth: 2 }), GUARD_MS, 'go after ucinewgame'));

      // A FEN of four fields, its moves played.
      const short = '4k3/8/8/8/8/8/4P3/4K3 w - -';
      await K.within(engine.position(short, ['e2e4']), GUARD_MS, 'position with four fields');
      assertResultLegal(`${short} 0 1`, ['e2e4'], await K.within(engine.go({ depth: 3 }), GUARD_MS, 'go'));

      // A bad FEN and an illegal move: one info string each, the position kept.
      let from = tap.lines.length;
      await K.within(engine.position('8/8/8/8 w - - 0 1'), GUARD_MS, 'position with a bad FEN');
      await K.within(engine.position('4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1', ['e2d3']), GUARD_MS, 'illegal move');
      const notes = linesSince(tap, from).filter((l) => l.startsWith('info string'));
      assert.equal(notes.length, 2, notes.join('\n'));
      assert.match(notes[0], /placement/);
      assert.match(notes[1], /e2d3/);
      assertResultLegal(`${short} 0 1`, ['e2e4'], await K.within(engine.go({ depth: 3 }), GUARD_MS, 'go on the kept position'));

      // go mate ends by itself once the mate is proven.
      const mateIn2 = 'r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1';
      await K.within(engine.position(mateIn2), GUARD_MS, 'position');
      const mate = await K.within(engine.go({ mate: 2 }), GUARD_MS, 'go mate 2');
      assert.deepEqual(mate.info.filter((i) => i.pv !== undefined).pop().score, { unit: 'mate', value: 2 });

      // searchmoves: an illegal word is skipped aloud, the rest searched.
      await K.within(engine.position('startpos'), GUARD_MS, 'position');
      from = tap.lines.length;
      const only = await K.within(engine.go({ depth: 4, searchmoves: ['e2e5', 'a2a3'] }), GUARD_MS, 'searchmoves');
      assert.equal(only.bestmove, 'a2a3');
      assert.ok(linesSince(tap, from).some((l) => /^info string searchmoves: e2e5/.test(l)), 'the skipped move is named');

      // An option out of range is held at the end, and said so.
      from = tap.lines.length;
      await K.within(engine.setoption('MultiPV', '0'), GUARD_MS, 'setoption MultiPV 0');
      assert.ok(linesSince(tap, from).includes('info string MultiPV 0 is out of range 1..256: set to 1'));

      // quit during a search: its bestmove still comes before the process ends.
      from = tap.lines.length;
      engine.goInfinite();
      await waitForLine(tap, from, /^info depth/, GUARD_MS, 'search progress');
      await K.within(engine.quit(), GUARD_MS, 'quit during a search');
      assert.deepEqual(await exited, { code: 0, signal: null });
      const answer = linesSince(tap, from).filter((l) => l.startsWith('bestmove'));
      assert.equal(answer.length, 1, 'the search is answered before the process ends');
      assert.ok(K.isLegal('startpos', [], answer[0].split(' ')[1]), answer[0]);
    });
  });

  await t.test('a game on a clock, one process playing both sides', async () => {
    await withEngine('standard', async ({ engine }) => {
      await K.within(engine.ucinewgame(), GUARD_MS, 'ucinewgame');
      const inc = 40;
      const clocks = { w: 3000, b: 3000 };
      const moves = [];
      const chess = K.chessAt('startpos');
      let plies = 0;
      while (!chess.isGameOver() && plies < 60) {
        await K.within(engine.position('startpos', moves), GUARD_MS, 'position');
        const side = chess.turn();
        const t0 = Date.now();
        const r = await K.within(
          engine.go({ wtime: Math.max(1, Math.floor(clocks.w)), btime: Math.max(1, Math.floor(clocks.b)), winc: inc, binc: inc }),
          clocks[side] + GUARD_MS, `go at ply ${plies + 1}`);
        clocks[side] = Math.max(1, clocks[side] - (Date.now() - t0)) + inc;
        assertResultLegal('startpos', moves, r);
        chess.move(r.bestmove.length === 5
          ? { from: r.bestmove.slice(0, 2), to: r.bestmove.slice(2, 4), promotion: r.bestmove[4] }
          : { from: r.bestmove.slice(0, 2), to: r.bestmove.slice(2, 4) });
        moves.push(r.bestmove);
        plies++;
      }
      assert.ok(plies >= 1);
      t.diagnostic(`game: ${plies} plies, ${chess.isGameOver() ? 'game over' : 'ply cap'}: ${moves.join(' ')}`);
    });
  });

  await t.test('UCI_LimitStrength and UCI_Elo through setoption: a weak level plays legal moves', async () => {
    await withEngine('standard', async ({ engine, tap }) => {
      assert.deepEqual(engine.options.get('UCI_LimitStrength'), { type: 'check', default: false });
      assert.deepEqual(engine.options.get('UCI_Elo'), { type: 'spin', default: 2400, min: 800, max: 2400 });
      let from = tap.lines.length;
      await K.within(engine.setoption('UCI_LimitStrength', 'true'), GUARD_MS, 'setoption UCI_LimitStrength');
      await K.within(engine.setoption('UCI_Elo', '100'), GUARD_MS, 'setoption UCI_Elo 100');
      assert.deepEqual(linesSince(tap, from).filter((l) => l.startsWith('info string')),
        ['info string UCI_Elo 100 is out of range 800..2400: set to 800']);
      // Shown, all the lines the level searches (4 at 800): the drawn one among them.
      await K.within(engine.setoption('MultiPV', '4'), GUARD_MS, 'setoption MultiPV');
      await K.within(engine.ucinewgame(), GUARD_MS, 'ucinewgame');
      const moves = [];
      const chess = K.chessAt('startpos');
      const clocks = { wtime: 10000, btime: 10000, winc: 100, binc: 100 };
      for (let ply = 0; ply < 12 && !chess.isGameOver(); ply++) {
        await K.within(engine.position('startpos', moves), GUARD_MS, 'position');
        from = tap.lines.length;
        const r = await K.within(engine.go(clocks), GUARD_MS, `go at ply ${ply + 1}`);
        assertResultLegal('startpos', moves, r);
        // The move is drawn among the last completed depth's lines; the ponder move
        // is the second move of the drawn line.
        const shown = r.info.filter((i) => i.pv !== undefined);
        const drawn = shown.filter((i) => i.depth === shown.at(-1).depth && i.pv.split(' ')[0] === r.bestmove);
        assert.ok(drawn.length > 0, `${r.bestmove} leads a line of depth ${shown.at(-1).depth}`);
        if (r.ponder) {
          assert.ok(drawn.some((i) => i.pv.split(' ')[1] === r.ponder),
            `ponder ${r.ponder} follows ${r.bestmove} in ${drawn.map((i) => i.pv).join(' | ')}`);
        }
        chess.move({ from: r.bestmove.slice(0, 2), to: r.bestmove.slice(2, 4), promotion: r.bestmove[4] });
        moves.push(r.bestmove);
      }
      assert.ok(moves.length >= 1);
      t.diagnostic(`weak game: ${moves.join(' ')}`);
      // Back to full strength: the bestmove is line 1's move again.
      await K.within(engine.setoption('UCI_LimitStrength', 'false'), GUARD_MS, 'setoption off');
      await K.within(engine.setoption('MultiPV', '1'), GUARD_MS, 'setoption MultiPV 1');
      await K.within(engine.position('startpos', moves), GUARD_MS, 'position');
      const full = await K.within(engine.go({ depth: 4 }), GUARD_MS, 'go depth 4 at full strength');
      assert.equal(full.bestmove, full.info.filter((i) => i.pv !== undefined).at(-1).pv.split(' ')[0]);
    });
  });
});
