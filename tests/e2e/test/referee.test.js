'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Chess } = require('chess.js');
const R = require('../referee.js');

const FAKE = path.join(__dirname, 'fake-engine.js');
const REFEREE = path.join(__dirname, '..', 'referee.js');

// ------------------------------------------------------------ pure logic

test('parseTc reads BASE+INC and BASE alone, rejects junk', () => {
  assert.deepEqual(R.parseTc('2000+20'), { baseMs: 2000, incMs: 20 });
  assert.deepEqual(R.parseTc('200+10'), { baseMs: 200, incMs: 10 });
  assert.deepEqual(R.parseTc('1500'), { baseMs: 1500, incMs: 0 });
  for (const bad of ['', '+20', '2s+1', '2000+', '0+10', '-5+1', '1.5+1']) {
    assert.throws(() => R.parseTc(bad), /time control/, bad);
  }
});

test('Fischer clock: elapsed is taken off, increment added only when not flagged', () => {
  assert.deepEqual(R.applyClock(1000, 300, 20), { flagged: false, remainingMs: 720 });
  // Exactly zero left is still on time.
  assert.deepEqual(R.applyClock(500, 500, 10), { flagged: false, remainingMs: 10 });
  const late = R.applyClock(100, 100.5, 50);
  assert.equal(late.flagged, true);
  assert.ok(late.remainingMs < 0);
  // The increment must not rescue a fallen flag.
  assert.equal(R.applyClock(10, 15, 1000).flagged, true);
});

test('move budget is increment plus a sixtieth of the clock', () => {
  assert.equal(R.moveBudget(6000, 100), 200);
  assert.equal(R.moveBudget(0, 10), 10);
  assert.equal(R.moveBudget(120, 0), 2);
});

test('bestmove parsing accepts one or many spaces, ponder, and null forms', () => {
  assert.deepEqual(R.parseBestmove('bestmove  e2e4'), { move: 'e2e4', ponder: null, isNull: false });
  assert.deepEqual(R.parseBestmove('bestmove e2e4 ponder e7e5'), { move: 'e2e4', ponder: 'e7e5', isNull: false });
  assert.deepEqual(R.parseBestmove('bestmove\te7e8q  \r'), { move: 'e7e8q', ponder: null, isNull: false });
  assert.deepEqual(R.parseBestmove('  bestmove   a7a8n   ponder   b2b1'), { move: 'a7a8n', ponder: 'b2b1', isNull: false });
  assert.equal(R.parseBestmove('bestmove 0000').isNull, true);
  assert.equal(R.parseBestmove('bestmove (none)').isNull, true);
  assert.equal(R.parseBestmove('bestmove').isNull, true);
  assert.equal(R.parseBestmove('bestmove   ').isNull, true);
  assert.equal(R.parseBestmove('info depth 3 pv e2e4'), null);
  assert.equal(R.parseBestmove('bestmoves e2e4'), null);
});

test('warning lines are recognised by their prefix only', () => {
  assert.ok(R.isWarningLine('Unknown command: foo'));
  assert.ok(R.isWarningLine('error: bad fen'));
  assert.ok(R.isWarningLine('Error in position'));
  assert.ok(!R.isWarningLine('info string no error here'));
  assert.ok(!R.isWarningLine('bestmove e2e4'));
});

test('legality check is exact: promotion letter required, castling as king move', () => {
  const promo = new Chess('8/4P3/8/8/8/8/k7/4K3 w - - 0 1');
  assert.equal(R.findLegalMove(promo, 'e7e8'), null);
  assert.equal(R.findLegalMove(promo, 'e7e8q').lan, 'e7e8q');
  assert.equal(R.findLegalMove(promo, 'e7e8n').lan, 'e7e8n');
  assert.equal(R.findLegalMove(promo, 'e7e8k'), null);
  assert.equal(R.findLegalMove(promo, 'E7E8Q'), null);

  const start = new Chess();
  assert.equal(R.findLegalMove(start, 'e2e4').lan, 'e2e4');
  assert.equal(R.findLegalMove(start, 'e2e5'), null);
  assert.equal(R.findLegalMove(start, 'e7e5'), null); // wrong side
  assert.equal(R.findLegalMove(start, 'e2e4q'), null); // promotion letter on a non-promotion
  assert.equal(R.findLegalMove(start, ''), null);
  assert.equal(R.findLegalMove(start, '0000'), null);

  const castle = new Chess('r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1');
  assert.equal(R.findLegalMove(castle, 'e1g1').lan, 'e1g1');
  assert.equal(R.findLegalMove(castle, 'e1c1').lan, 'e1c1');
  assert.equal(R.findLegalMove(castle, 'e1h1'), null);
});

test('seeded openings are deterministic, legal, bounded and never finish the game', () => {
  const seen = new Set();
  for (let seed = 0; seed < 20; seed++) {
    for (let g = 0; g < 10; g++) {
      const a = R.makeOpening(seed, g, 6);
      assert.deepEqual(R.makeOpening(seed, g, 6), a);
      assert.ok(a.length >= 0 && a.length <= 6);
      const chess = new Chess();
      for (const m of a) {
        assert.ok(R.findLegalMove(chess, m), `${m} legal`);
        chess.move(m);
      }
      assert.equal(chess.isGameOver(), false);
      seen.add(a.join(' '));
    }
  }
  // Different seeds and games must actually vary.
  assert.ok(seen.size > 100, `only ${seen.size} distinct openings`);
  assert.deepEqual(R.makeOpening(5, 0, 0), []);
});

test('the PRNG is reproducible and seed dependent', () => {
  const a = R.makeRng(42);
  const b = R.makeRng(42);
  const c = R.makeRng(43);
  const xs = Array.from({ length: 5 }, () => a());
  assert.deepEqual(Array.from({ length: 5 }, () => b()), xs);
  assert.notDeepEqual(Array.from({ length: 5 }, () => c()), xs);
  for (const x of xs) assert.ok(x >= 0 && x < 1);
});

test('argument parsing', () => {
  const o = R.parseArgs(['--engine', 'x', '--games=7', '--tc', '200+10', '--seed', '9', '--concurrency', '2',
    '--max-plies', '50', '--option', 'Hash=16', '--engine-arg', 'a']);
  assert.equal(o.engine, 'x');
  assert.equal(o.games, 7);
  assert.deepEqual(o.tc, { baseMs: 200, incMs: 10 });
  assert.equal(o.seed, 9);
  assert.equal(o.concurrency, 2);
  assert.equal(o.maxPlies, 50);
  assert.deepEqual(o.options, [['Hash', '16']]);
  assert.deepEqual(o.engineArgs, ['a']);
  assert.throws(() => R.parseArgs(['--games', '3']), /--engine/);
  assert.throws(() => R.parseArgs(['--engine', 'x', '--games', 'two']), /integer/);
  assert.throws(() => R.parseArgs(['--engine', 'x', '--bogus']), /unknown/);
});

// ------------------------------------------------------------ fake engine games

function fakeOpts(mode, extra = {}) {
  return {
    engine: process.execPath,
    engineArgs: [FAKE, '--mode', mode, '--at', String(extra.at ?? 5), ...(extra.args || [])],
    games: 1,
    tc: R.parseTc(extra.tc ?? '5000+50'),
    seed: 1,
    openingPlies: 0,
    concurrency: 1,
    maxPlies: extra.maxPlies ?? 30,
    options: [['Hash', '1']],
    hangMarginMs: extra.hangMarginMs ?? 5000,
    handshakeMs: 10000,
    quitGraceMs: extra.quitGraceMs ?? 2000,
    pgn: null,
    ...(extra.opts || {}),
  };
}

async function run(mode, extra) {
  const lines = [];
  const res = await R.runMatch(fakeOpts(mode, extra), (l) => lines.push(l));
  return { ...res, text: lines.join('\n'), game: res.games[0] };
}

function onlyFailure(res, kind) {
  const counts = res.tally.failures;
  for (const k of R.FAILURE_KINDS) assert.equal(counts[k], k === kind ? 1 : 0, `${k} count in:\n${res.text}`);
  assert.equal(res.ok, false);
}

test('a well-behaved engine passes, with the two-space bestmove form', async () => {
  const res = await run('good', { maxPlies: 24 });
  assert.equal(res.ok, true, res.text);
  assert.equal(res.game.failures.length, 0);
  assert.equal(res.game.moves.length, 24);
  assert.equal(res.game.result, '1/2-1/2');
  assert.equal(res.game.reason, 'ply cap');
  // Every recorded move must replay legally.
  const chess = new Chess();
  for (const m of res.game.moves) chess.move(m);
  assert.match(res.text, /RESULT: PASS/);
});

test('illegal move is caught and loses for the mover', async () => {
  const res = await run('illegal', { at: 5 });
  onlyFailure(res, 'illegal');
  assert.equal(res.game.moves.length, 4);
  assert.equal(res.game.result, '0-1'); // ply 5 is white's
  assert.match(res.text, /failure detail/);
  assert.match(res.text, /last lines of white engine/);
});

// Replays the fake engine's own move choice to find its first chance to promote.
function firstPromotionPly() {
  const chess = new Chess();
  const moves = [];
  for (let ply = 1; ply <= 400 && !chess.isGameOver(); ply++) {
    const list = chess.moves({ verbose: true }).map((m) => m.lan).sort();
    if (list.some((m) => m.length === 5)) return ply;
    const m = list[(moves.length * 7 + 3) % list.length];
    chess.move(m);
    moves.push(m);
  }
  return null;
}

test('promotion without its letter is illegal', async () => {
  const ply = firstPromotionPly();
  assert.ok(ply, 'the fake engine reaches a promotion');
  const res = await run('nopromo', { at: ply, maxPlies: 400 });
  onlyFailure(res, 'illegal');
  assert.equal(res.game.moves.length, ply - 1);
  assert.match(res.text, new RegExp(`ply ${ply}: (white|black) played "[a-h][27][a-h][18]"`));
});

test('"bestmove 0000" with legal moves available is a missing move', async () => {
  const res = await run('null', { at: 6 });
  onlyFailure(res, 'missing');
  assert.equal(res.game.result, '1-0'); // ply 6 is black's
});

test('a bare "bestmove" is a missing move', async () => {
  const res = await run('empty', { at: 3 });
  onlyFailure(res, 'missing');
});

test('using more than the clock is a time loss, not a hang', async () => {
  const res = await run('slow', { at: 4, tc: '300+0' });
  onlyFailure(res, 'time');
  assert.equal(res.game.reason, 'time forfeit');
  assert.equal(res.game.result, '1-0');
});

test('no reply within clock plus margin is a hang, and the engine is killed', async () => {
  const res = await run('hang', { at: 3, tc: '200+0', hangMarginMs: 300 });
  onlyFailure(res, 'hang');
  assert.match(res.text, /gave no "bestmove"/);
});

test('an engine exiting instead of answering is a crash', async () => {
  const res = await run('exit', { at: 5 });
  onlyFailure(res, 'crash');
  assert.match(res.text, /exited with code 0/);
});

test('an engine killed by a signal is a crash', async () => {
  const res = await run('segv', { at: 2 });
  onlyFailure(res, 'crash');
  assert.match(res.text, /SIGSEGV/);
});

test('an engine exiting while the other side thinks is a crash', async () => {
  const res = await run('exitafter', { at: 3 });
  onlyFailure(res, 'crash');
});

test('ignoring "quit" is caught after the grace period', async () => {
  const res = await run('noquit', { maxPlies: 6, quitGraceMs: 300 });
  // Both processes ignore quit.
  assert.equal(res.tally.failures.hang, 2, res.text);
  assert.match(res.text, /did not exit within 300 ms of "quit"/);
  assert.equal(res.ok, false);
});

test('a non-zero exit status on "quit" is a crash', async () => {
  const res = await run('badquit', { maxPlies: 4 });
  assert.equal(res.tally.failures.crash, 2, res.text);
});

test('"Unknown command"/"error" lines are warnings, not failures', async () => {
  const res = await run('warn', { at: 3, maxPlies: 8 });
  assert.equal(res.ok, true, res.text);
  // Each of the two processes says "Unknown command" once; only the mover at ply 3 says "error".
  assert.equal(res.tally.warnings, 3, res.text);
  assert.match(res.text, /warning game 1 white: Unknown command/);
  assert.match(res.text, /warning game 1 white: error: pretend complaint/);
});

test('a second bestmove for one "go" is flagged as a warning', async () => {
  const res = await run('double', { at: 3, maxPlies: 8 });
  assert.ok(res.tally.warnings >= 1, res.text);
  assert.match(res.text, /unexpected bestmove/);
});

test('a missing engine binary fails the run', async () => {
  const res = await R.runMatch({ ...fakeOpts('good'), engine: '/nonexistent/engine', engineArgs: [] }, () => {});
  assert.equal(res.ok, false);
  assert.ok(res.tally.failures.crash >= 1);
});

// ------------------------------------------------------------ standard dialect, traffic, two engines

test('strict bestmove form: one space, long algebraic, optional ponder', () => {
  const good = ['bestmove e2e4', 'bestmove e7e8q', 'bestmove e2e4 ponder e7e5', 'bestmove a7a8n ponder b2b1r', 'bestmove 0000'];
  const bad = ['bestmove  e2e4', 'bestmove e2e4 ', ' bestmove e2e4', 'bestmove e2e4  ponder e7e5', 'bestmove e2e4 ponder',
    'bestmove (none)', 'bestmove', 'bestmove e2e4 ponder 0000', 'bestmove E2E4', 'bestmove e2e4\tponder e7e5', 'bestmove e2e4 e7e5'];
  for (const l of good) assert.ok(R.isStrictBestmove(l), l);
  for (const l of bad) assert.ok(!R.isStrictBestmove(l), l);
});

test('Elo from results: even, lopsided, and one-sided scores', () => {
  const even = R.eloFromResults(10, 20, 10);
  assert.equal(even.score, 0.5);
  assert.ok(Math.abs(even.elo) < 1e-12);
  assert.ok(Math.abs(even.lo + even.hi) < 1e-9, 'symmetric interval');
  // 75%: 400 log10(3) Elo; per-game variance 0.1875, so +/- 1.96 sqrt(0.1875/100) in score.
  const r = R.eloFromResults(75, 0, 25);
  assert.ok(Math.abs(r.elo - 400 * Math.log10(3)) < 1e-9);
  const m = 1.96 * Math.sqrt(0.1875 / 100);
  const elo = (x) => -400 * Math.log10(1 / x - 1);
  assert.ok(Math.abs(r.lo - elo(0.75 - m)) < 1e-9 && Math.abs(r.hi - elo(0.75 + m)) < 1e-9);
  assert.ok(r.error > 75 && r.error < 90, `error ${r.error}`);
  assert.equal(R.eloFromResults(3, 0, 0).elo, Infinity);
  assert.equal(R.eloFromResults(0, 0, 0), null);
});

test('seating alternates colours and pairs openings only with a second engine', () => {
  assert.deepEqual(R.seating({}, 5), { w: 'A', b: 'A', openingIndex: 5 });
  const two = { engineB: 'b' };
  assert.deepEqual(R.seating(two, 0), { w: 'A', b: 'B', openingIndex: 0 });
  assert.deepEqual(R.seating(two, 1), { w: 'B', b: 'A', openingIndex: 0 });
  assert.deepEqual(R.seating(two, 6), { w: 'A', b: 'B', openingIndex: 3 });
});

test('argument parsing: protocol, movetime, traffic rates, second engine', () => {
  const o = R.parseArgs(['--engine', 'x', '--protocol', 'standard', '--movetime', '50', '--movetime-margin', '200',
    '--stop-rate', '0.25', '--stop-margin', '300', '--ponder-rate=1', '--engine-b', 'y', '--engine-b-arg', '--old']);
  assert.equal(o.protocol, 'standard');
  assert.equal(o.movetimeMs, 50);
  assert.equal(o.movetimeMarginMs, 200);
  assert.equal(o.stopRate, 0.25);
  assert.equal(o.stopMarginMs, 300);
  assert.equal(o.ponderRate, 1);
  assert.equal(o.engineB, 'y');
  assert.deepEqual(o.engineBArgs, ['--old']);
  const d = R.parseArgs(['--engine', 'x']);
  assert.equal(d.protocol, 'default');
  assert.equal(d.movetimeMs, 0);
  assert.equal(d.stopRate, 0);
  assert.equal(d.ponderRate, 0);
  assert.equal(d.engineB, null);
  for (const bad of [['--protocol', 'uci2'], ['--stop-rate', '1.5'], ['--ponder-rate', '-0.1'], ['--stop-rate', 'often'], ['--movetime', '0']]) {
    assert.throws(() => R.parseArgs(['--engine', 'x', ...bad]), /protocol|probability|>= 1/, bad.join(' '));
  }
});

const STANDARD = ['--dialect', 'standard'];

test('standard dialect with movetime, stop and ponder traffic: a good engine passes and every path is used', async () => {
  const res = await run('good', { maxPlies: 60, args: STANDARD,
    opts: { protocol: 'standard', movetimeMs: 30, stopRate: 0.3, ponderRate: 1, seed: 4 } });
  assert.equal(res.ok, true, res.text);
  const t = res.tally.traffic;
  assert.ok(t.stop > 0 && t.ponderhit > 0 && t.pondermiss > 0, JSON.stringify(t));
  assert.equal(res.game.moves.length, 60);
  const chess = new Chess();
  for (const m of res.game.moves) chess.move(m);
  assert.match(res.text, /traffic: +\d+ stop, \d+ ponderhit, \d+ ponder stopped/);
});

test('standard dialect with clocks and ponder hits only passes too', async () => {
  const res = await run('good', { maxPlies: 30, args: [...STANDARD, '--ponder-guess', 'right'],
    opts: { protocol: 'standard', ponderRate: 1 } });
  assert.equal(res.ok, true, res.text);
  // Every move after the first one per side comes from a ponder hit.
  assert.equal(res.tally.traffic.ponderhit, 28, JSON.stringify(res.tally.traffic));
});

// Each row: fake engine mode and flags, referee options, the one failure kind expected.
const STANDARD_FAULTS = [
  { name: 'two spaces after bestmove', mode: 'twospace', at: 4, opts: {}, kind: 'protocol', text: /not "bestmove <move> \[ponder <move>\]"/ },
  { name: 'illegal ponder move', mode: 'badponder', at: 3, opts: {}, kind: 'illegal', text: /ponder move/ },
  { name: 'bestmove while pondering', mode: 'earlyponder', opts: { ponderRate: 1 }, kind: 'protocol', text: /before "ponderhit"|before "stop" of a ponder search/ },
  { name: '"stop" never answered', mode: 'ignorestop', opts: { stopRate: 1, hangMarginMs: 300 }, kind: 'hang', text: /gave no "bestmove"/ },
  { name: '"stop" answered late', mode: 'slowstop', opts: { stopRate: 1, stopMarginMs: 300 }, kind: 'time', text: /answered "stop" after/ },
  { name: 'movetime overrun', mode: 'slow', at: 3, opts: { movetimeMs: 40, movetimeMarginMs: 100 }, kind: 'time', text: /movetime 40 ms/ },
];

for (const c of STANDARD_FAULTS) {
  test(`standard dialect fault is caught: ${c.name}`, async () => {
    const res = await run(c.mode, { at: c.at ?? 99, maxPlies: 20, args: STANDARD, opts: { protocol: 'standard', ...c.opts } });
    onlyFailure(res, c.kind);
    assert.match(res.text, c.text);
  });
}

test('the default protocol accepts the two-space form the standard one rejects', async () => {
  const res = await run('twospace', { at: 4, maxPlies: 10, args: STANDARD });
  assert.equal(res.ok, true, res.text);
});

test('two engines: colours alternate, openings pair up, and the tally scores A against B', async () => {
  const opts = {
    ...fakeOpts('good', { maxPlies: 12, args: STANDARD }),
    games: 2,
    openingPlies: 4,
    seed: 3,
    engineB: process.execPath,
    // B plays an illegal move at ply 4: as Black in game 1; as White in game 2 it never moves at ply 4.
    engineBArgs: [FAKE, '--mode', 'illegal', '--at', '4', '--dialect', 'standard'],
  };
  opts.engineArgs = [FAKE, '--mode', 'good', '--dialect', 'standard'];
  const lines = [];
  const res = await R.runMatch(opts, (l) => lines.push(l));
  const text = lines.join('\n');
  assert.deepEqual([res.games[0].white, res.games[0].black, res.games[1].white, res.games[1].black], ['A', 'B', 'B', 'A']);
  assert.deepEqual(res.games[0].opening, res.games[1].opening);
  assert.equal(res.games[0].result, '1-0', text);
  assert.equal(res.games[1].result, '1/2-1/2', text);
  assert.deepEqual(res.tally.match, { wins: 1, draws: 1, losses: 0 });
  assert.match(text, /game 1\/2 \(white A, black B\)/);
  assert.match(text, /A vs B: +\+1 =1 -0/);
  assert.match(text, /score of A: +75\.0% of 2 games, Elo \+190\.8/);
  assert.match(text, /illegal by black/);
});

// ------------------------------------------------------------ CLI

test('CLI: passing run exits 0 and prints per-game lines and a tally', () => {
  const r = spawnSync(process.execPath, [REFEREE, '--engine', process.execPath, '--engine-arg', FAKE,
    '--engine-arg', '--mode', '--engine-arg', 'good', '--games', '3', '--concurrency', '2', '--tc', '5000+50', '--max-plies', '20', '--seed', '7'], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  for (let g = 1; g <= 3; g++) assert.match(r.stdout, new RegExp(`game ${g}/3: `));
  assert.match(r.stdout, /games: +3/);
  assert.match(r.stdout, /slowest vs budget: /);
  assert.match(r.stdout, /RESULT: PASS/);
});

test('CLI: same seed gives the same openings', () => {
  const openings = (seed) => {
    const r = spawnSync(process.execPath, [REFEREE, '--engine', process.execPath, '--engine-arg', FAKE,
      '--engine-arg', '--mode', '--engine-arg', 'good', '--games', '3', '--max-plies', '10', '--seed', String(seed)], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    return r.stdout.split('\n').filter((l) => l.startsWith('game ')).map((l) => /opening \[([^\]]*)\]/.exec(l)[1]);
  };
  const a = openings(11);
  assert.deepEqual(openings(11), a);
  assert.deepEqual(a, [0, 1, 2].map((g) => R.makeOpening(11, g, 6).join(' ')));
});

test('CLI: a failing run exits non-zero and prints the move list', () => {
  const r = spawnSync(process.execPath, [REFEREE, '--engine', process.execPath, '--engine-arg', FAKE,
    '--engine-arg', '--mode', '--engine-arg', 'illegal', '--engine-arg', '--at', '--engine-arg', '4',
    '--games', '1', '--opening-plies', '0'], { encoding: 'utf8' });
  assert.equal(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /illegal moves: +1/);
  assert.match(r.stdout, /moves: \S+ \S+ \S+\n/);
  assert.match(r.stdout, /RESULT: FAIL/);
});

test('CLI: bad arguments exit with usage', () => {
  const r = spawnSync(process.execPath, [REFEREE, '--games', '2'], { encoding: 'utf8' });
  assert.equal(r.status, 2);
  assert.match(r.stderr, /usage:/);
});
