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

// The same figures as the engine's own time manager test (tests/uci/time_manager_test.cpp).
test('the restated time manager plans as the engine does, and v1 as the old one did', () => {
  const rows = [
    // [time, inc, movestogo, gamePly, overhead, planned, hard]
    [10000, 100, 0, 0, 50, 310, 1550],
    [10000, 100, 0, 160, 50, 451, 2255],
    [10000, 0, 40, 0, 50, 235, 458],
    [30000, 0, 10, 0, 50, 2860, 5200],
    [4000, 0, 1, 78, 50, 3550, 3550],
    [500, 100, 0, 0, 50, 56, 112],
    [0, 0, 0, 0, 50, 0, 0],
  ];
  for (const [time, inc, toGo, ply, overhead, planned, hard] of rows) {
    assert.deepEqual(R.standardPlanMs(time, inc, toGo, ply, overhead), { planned, hard }, `${time}+${inc}`);
    assert.equal(R.standardHardMs(time, inc, toGo, ply, overhead), hard);
  }
  // Before: a plan past a fifth of the usable clock made the whole of it the hard maximum.
  assert.deepEqual(R.standardPlanMs(500, 100, 0, 0, 50, 'v1'), { planned: 82, hard: 282 });
  assert.deepEqual(R.standardPlanMs(10000, 100, 0, 0, 50, 'v1'), { planned: 310, hard: 1550 });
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
    '--stop-rate', '0.25', '--stop-margin', '300', '--ponder-rate=1', '--engine-b', 'y', '--engine-b-arg', '--old',
    '--depth-limit', '64']);
  assert.equal(o.depthLimit, 64);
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
  assert.equal(d.depthLimit, 120);
  for (const bad of [['--protocol', 'uci2'], ['--stop-rate', '1.5'], ['--ponder-rate', '-0.1'], ['--stop-rate', 'often'], ['--movetime', '0'], ['--depth-limit', '0']]) {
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

// A "go movetime 600000" of the stop traffic may end before "stop" once the search has
// proven a mate or reached the engine's depth limit; ending early otherwise is a fault.
for (const c of [
  { mode: 'exhausted', opts: {}, ok: true },
  { mode: 'earlymate', opts: {}, ok: true },
  { mode: 'exhausted', opts: { depthLimit: 121 }, ok: false },
  { mode: 'earlydepth', opts: {}, ok: false },
  { mode: 'earlydepth', opts: { depthLimit: 7 }, ok: true },
]) {
  test(`a long movetime search ending before "stop": ${c.mode}, depth limit ${c.opts.depthLimit ?? 120}`, async () => {
    const res = await run(c.mode, { maxPlies: 20, args: STANDARD,
      opts: { protocol: 'standard', stopRate: 1, seed: 11, ...c.opts } });
    if (c.ok) {
      assert.equal(res.ok, true, res.text);
      assert.ok(res.tally.traffic.stop >= 5, JSON.stringify(res.tally.traffic));
    } else {
      onlyFailure(res, 'protocol');
      assert.match(res.text, /before "stop"/);
    }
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

// ------------------------------------------------------------ repeating controls, two different sides

test('repeating time control: parsing, moves to go and the refill on the last move of a period', () => {
  assert.deepEqual(R.parseTc('40/10000+0'), { baseMs: 10000, incMs: 0, movesPerTc: 40 });
  assert.deepEqual(R.parseTc('40/10000'), { baseMs: 10000, incMs: 0, movesPerTc: 40 });
  assert.deepEqual(R.parseTc(' 3 / 500 + 5 '), { baseMs: 500, incMs: 5, movesPerTc: 3 });
  for (const bad of ['0/1000', '40/', '/1000', '40/0+1', '40/10s']) assert.throws(() => R.parseTc(bad), /time control/, bad);
  // [moves made, moves per control, movestogo]
  for (const [made, per, toGo] of [[0, 40, 40], [39, 40, 1], [40, 40, 40], [41, 40, 39], [0, 1, 1], [7, 1, 1], [5, 0, null]]) {
    assert.equal(R.movesToGo(made, per), toGo, `${made} of ${per}`);
  }
  assert.deepEqual(R.applyClock(1000, 300, 20, 10000), { flagged: false, remainingMs: 10720 });
  // The next period's time does not rescue a fallen flag either.
  assert.equal(R.applyClock(100, 150, 0, 10000).flagged, true);
  assert.equal(R.moveBudget(1000, 10, 4), 260);
});

test('argument parsing: per-side protocol and options, moves per control, openings, SPRT flags', () => {
  const o = R.parseArgs(['--engine-a', 'a', '--engine-a-arg', '--standard-uci', '--engine-a-protocol', 'standard',
    '--engine-b', 'b', '--engine-b-protocol=default', '--option', 'Hash=16', '--engine-a-option', 'Threads=1',
    '--engine-b-option', 'UCI_LimitStrength=true', '--engine-b-option', 'UCI_Elo=1500', '--moves-per-tc', '40',
    '--openings', 'x.epd', '--sprt', 'elo0=0,elo1=50', '--progress-every', '3']);
  assert.equal(o.engine, 'a');
  assert.deepEqual(o.engineArgs, ['--standard-uci']);
  assert.equal(o.protocolA, 'standard');
  assert.equal(o.protocolB, 'default');
  assert.deepEqual(o.optionsA, [['Threads', '1']]);
  assert.deepEqual(o.optionsB, [['UCI_LimitStrength', 'true'], ['UCI_Elo', '1500']]);
  assert.equal(o.movesPerTc, 40);
  assert.equal(o.openings, 'x.epd');
  assert.deepEqual(o.sprt, { elo0: 0, elo1: 50, alpha: 0.05, beta: 0.05 });
  assert.equal(o.games, 20000, 'with an SPRT --games is a maximum, large by default');
  assert.equal(o.progressEvery, 3);
  const sep = R.parseArgs(['--engine', 'a', '--engine-b', 'b', '--elo0', '-2.5', '--elo1=2.5', '--alpha', '0.1', '--beta', '0.02', '--games', '400']);
  assert.deepEqual(sep.sprt, { elo0: -2.5, elo1: 2.5, alpha: 0.1, beta: 0.02 });
  assert.equal(sep.games, 400);
  assert.deepEqual(R.parseSprt('elo0=-3,elo1=1,alpha=0.01,beta=0.2'), { elo0: -3, elo1: 1, alpha: 0.01, beta: 0.2 });
  const bad = [
    [['--engine-b', 'b', '--sprt', 'elo0=0'], /elo0 and elo1/],
    [['--engine-b', 'b', '--sprt', 'elo0=5,elo1=5'], /elo1 > elo0/],
    [['--engine-b', 'b', '--sprt', 'elo0=0,elo1=5,alpha=0.7'], /alpha/],
    [['--engine-b', 'b', '--sprt', 'elo0=0;elo1=5'], /--sprt wants/],
    [['--sprt', 'elo0=0,elo1=5'], /--engine-b/],
    [['--engine-b-protocol', 'xboard'], /default or standard/],
    [['--engine-b-option', 'UCI_Elo'], /NAME=VALUE/],
    [['--moves-per-tc', '0'], />= 1/],
  ];
  for (const [args, re] of bad) assert.throws(() => R.parseArgs(['--engine', 'a', ...args]), re, args.join(' '));
});

const tmpFile = (name) => path.join(require('node:os').tmpdir(), `referee-test-${process.pid}-${name}`);
const readLog = (file) => require('node:fs').readFileSync(file, 'utf8').trim().split('\n');

test('each side gets its own protocol and options; movestogo counts down and the clock refills', async () => {
  const fs = require('node:fs');
  const logA = tmpFile('a.log');
  const logB = tmpFile('b.log');
  for (const f of [logA, logB]) fs.rmSync(f, { force: true });
  const lines = [];
  const res = await R.runMatch({
    ...fakeOpts('good', { maxPlies: 14 }),
    games: 1,
    tc: R.parseTc('3/5000+0'),
    // A speaks the standard dialect and is held to its exact form; B answers
    // "bestmove  e2e4" (two spaces), which only its default protocol allows.
    engineArgs: [FAKE, '--mode', 'good', '--dialect', 'standard', '--log', logA],
    protocolA: 'standard',
    optionsA: [['Threads', '1']],
    engineB: process.execPath,
    engineBArgs: [FAKE, '--mode', 'good', '--log', logB],
    protocolB: 'default',
    optionsB: [['UCI_LimitStrength', 'true'], ['UCI_Elo', '1500']],
  }, (l) => lines.push(l));
  assert.equal(res.ok, true, lines.join('\n'));
  const a = readLog(logA);
  const b = readLog(logB);
  assert.deepEqual(a.filter((l) => l.startsWith('setoption')), ['setoption name Hash value 1', 'setoption name Threads value 1']);
  assert.deepEqual(b.filter((l) => l.startsWith('setoption')),
    ['setoption name Hash value 1', 'setoption name UCI_LimitStrength value true', 'setoption name UCI_Elo value 1500']);
  // A is White: 7 moves, movestogo 3 2 1 3 2 1 3; after its third move 5 s more.
  const goA = a.filter((l) => l.startsWith('go '));
  assert.deepEqual(goA.map((l) => Number(/movestogo (\d+)/.exec(l)[1])), [3, 2, 1, 3, 2, 1, 3]);
  const wtime = goA.map((l) => Number(/wtime (\d+)/.exec(l)[1]));
  assert.ok(wtime[3] > 5000 && wtime[3] <= 10000 && wtime[3] > wtime[2], `wtime ${wtime}`);
  assert.ok(wtime[2] <= 5000, `no refill before the period ends: ${wtime}`);
  const goB = b.filter((l) => l.startsWith('go '));
  assert.deepEqual(goB.map((l) => Number(/movestogo (\d+)/.exec(l)[1])), [3, 2, 1, 3, 2, 1, 3]);
  for (const f of [logA, logB]) fs.rmSync(f, { force: true });

  // Held to the standard form, B's two-space answer is a protocol failure.
  const strictB = await R.runMatch({
    ...fakeOpts('good', { maxPlies: 6 }), games: 1, protocolA: 'standard', protocolB: 'standard',
    engineArgs: [FAKE, '--mode', 'good', '--dialect', 'standard'],
    engineB: process.execPath, engineBArgs: [FAKE, '--mode', 'good'],
  }, () => {});
  assert.equal(strictB.tally.failures.protocol, 1);
  assert.equal(strictB.games[0].result, '1-0', 'B (Black) loses for it');
});

// ------------------------------------------------------------ openings file

test('opening files: FEN and EPD lines, comments, bad lines named by number, seeded shuffle', () => {
  const fens = R.parseOpenings([
    '# level positions',
    'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1',
    '',
    'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - c0 "open";',
    '  r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3  ',
  ].join('\n'));
  assert.deepEqual(fens, [
    'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1',
    'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1',
    'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
  ]);
  assert.throws(() => R.parseOpenings('8/8/8/8/8/8/8/8 w - - 0 1\n', 'f.epd'), /f\.epd:1: bad position/);
  assert.throws(() => R.parseOpenings('\n\nnot a fen\n', 'f.epd'), /f\.epd:3/);
  // Checkmated already: no game to play.
  assert.throws(() => R.parseOpenings('rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3'), /over/);
  assert.throws(() => R.parseOpenings('# nothing\n'), /no positions/);

  const list = Array.from({ length: 50 }, (_, i) => `p${i}`);
  const a = R.shuffled(list, 7);
  assert.deepEqual(R.shuffled(list, 7), a);
  assert.notDeepEqual(R.shuffled(list, 8), a);
  assert.notDeepEqual(a, list);
  assert.deepEqual(a.slice().sort(), list.slice().sort());
});

test('the committed balanced openings are legal, unique, not in check and not over', () => {
  const fs = require('node:fs');
  const file = path.join(__dirname, '..', 'openings', 'balanced.epd');
  const fens = R.parseOpenings(fs.readFileSync(file, 'utf8'), file);
  assert.ok(fens.length >= 2000, `${fens.length} positions`);
  const keys = new Set(fens.map((f) => f.split(' ').slice(0, 4).join(' ')));
  assert.equal(keys.size, fens.length, 'duplicates');
  for (const fen of fens) {
    const chess = new Chess(fen);
    assert.equal(chess.inCheck(), false, fen);
    // Six to ten plies from the start position.
    const fullmove = Number(fen.split(' ')[5]);
    const plies = 2 * (fullmove - 1) + (chess.turn() === 'b' ? 1 : 0);
    assert.ok(plies >= 6 && plies <= 10, `${plies} plies: ${fen}`);
  }
});

test('games from an opening file: each position twice with colours reversed, sent as "position fen"', async () => {
  const fs = require('node:fs');
  const file = tmpFile('openings.epd');
  const log = tmpFile('fen.log');
  fs.rmSync(log, { force: true });
  const positions = [
    'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1',
    'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2',
    'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
  ];
  fs.writeFileSync(file, positions.join('\n') + '\n');
  const lines = [];
  const res = await R.runMatch({
    ...fakeOpts('good', { maxPlies: 8 }), games: 6, openings: file, seed: 5,
    engineArgs: [FAKE, '--mode', 'good', '--log', log],
    engineB: process.execPath, engineBArgs: [FAKE, '--mode', 'good'],
  }, (l) => lines.push(l));
  const text = lines.join('\n');
  assert.equal(res.ok, true, text);
  const order = R.shuffled(positions, 5);
  for (let g = 0; g < 6; g++) {
    const game = res.games[g];
    assert.equal(game.startFen, order[Math.floor(g / 2)]);
    assert.equal(game.white, g % 2 === 0 ? 'A' : 'B');
    // Every move replays from the opening.
    const chess = new Chess(game.startFen);
    for (const m of game.moves) chess.move(m);
  }
  assert.match(text, new RegExp(`game 1/6 \\(white A, black B\\): .*opening fen ${order[0].replace(/[/\\-]/g, (c) => '\\' + c)}`));
  const positionsSent = readLog(log).filter((l) => l.startsWith('position'));
  assert.ok(positionsSent.length > 0 && positionsSent.every((l) => l.startsWith('position fen ')), positionsSent[0]);
  assert.deepEqual(res.pairs.counts.reduce((x, y) => x + y, 0), 3);
  fs.rmSync(file, { force: true });
  fs.rmSync(log, { force: true });
});

// ------------------------------------------------------------ pentanomial statistics and SPRT

// The normal approximation of the GSPRT: N (s1 - s0) (2 mean - s0 - s1) / (2 var).
function normalLlr(counts, elo0, elo1) {
  const n = counts.reduce((a, b) => a + b, 0);
  const mean = counts.reduce((a, c, k) => a + (c * k) / 4, 0) / n;
  const variance = counts.reduce((a, c, k) => a + c * (k / 4 - mean) ** 2, 0) / n;
  const s0 = R.logisticScore(elo0);
  const s1 = R.logisticScore(elo1);
  return (0.5 * n * (s1 - s0) * (2 * mean - s0 - s1)) / variance;
}

// [pair counts for 0, 1/2, 1, 3/2, 2 points, elo0, elo1, LLR of the exact
// mean-constrained likelihoods (worked out separately, by golden-section search
// on the dual), whether the normal approximation must agree within 5%]
const LLR_CASES = [
  [[0, 0, 0, 0, 0], 0, 50, 0, false],
  [[5, 20, 50, 20, 5], 0, 50, -4.849392, false],
  [[2, 10, 40, 30, 18], 0, 50, 9.559263, false],
  [[18, 30, 40, 10, 2], 0, 50, -13.598167, false],
  [[3, 40, 120, 60, 17], 0, 10, 3.313131, true],
  [[1, 6, 20, 9, 4], -10, 10, 1.206895, true],
  [[10, 60, 200, 70, 15], 0, 5, 0.663811, true],
  [[0, 3, 0, 0, 7], 0, 50, 1.271810, false],
  // Every pair drawn 1-1: mild evidence against +50, none from one pair won 2-0.
  [[0, 0, 10, 0, 0], 0, 50, -1.542313, false],
  [[0, 0, 0, 0, 1], 0, 50, 0.133592, false],
];

test('SPRT log-likelihood ratio: a table of pair counts', () => {
  for (const [counts, e0, e1, want, normal] of LLR_CASES) {
    const llr = R.sprtLlr(counts, e0, e1);
    assert.ok(Math.abs(llr - want) < 1e-5, `${counts} [${e0}, ${e1}]: ${llr} want ${want}`);
    if (normal) {
      const x = normalLlr(counts, e0, e1);
      assert.ok(Math.abs(llr - x) < 0.05 * Math.abs(x), `${counts}: ${llr} vs normal approximation ${x}`);
    }
  }
  // Closed forms: wins and losses of whole pairs only (a Bernoulli trial), and
  // 1-1 pairs only, for s0 = 1/2 < s1.
  const s = (e) => R.logisticScore(e);
  const bern = 9 * Math.log(s(30) / s(-20)) + 4 * Math.log((1 - s(30)) / (1 - s(-20)));
  assert.ok(Math.abs(R.sprtLlr([4, 0, 0, 0, 9], -20, 30) - bern) < 1e-9);
  assert.ok(Math.abs(R.sprtLlr([0, 0, 7, 0, 0], 0, 40) - 7 * Math.log(2 * (1 - s(40)))) < 1e-9);
  // Mirrored results with mirrored bounds give the opposite ratio.
  assert.ok(Math.abs(R.sprtLlr([18, 30, 40, 10, 2], -50, 0) + R.sprtLlr([2, 10, 40, 30, 18], 0, 50)) < 1e-9);
  // Symmetric results and symmetric bounds: no evidence either way.
  assert.ok(Math.abs(R.sprtLlr([3, 11, 25, 11, 3], -7, 7)) < 1e-9);
  // The ratio grows with the number of pairs at the same proportions.
  assert.ok(R.sprtLlr([6, 80, 240, 120, 34], 0, 10) > R.sprtLlr([3, 40, 120, 60, 17], 0, 10));
});

test('SPRT bounds and stop decisions', () => {
  const b = R.sprtBounds(0.05, 0.05);
  assert.ok(Math.abs(b.lower + 2.944439) < 1e-6 && Math.abs(b.upper - 2.944439) < 1e-6);
  const c = R.sprtBounds(0.05, 0.1);
  assert.ok(Math.abs(c.lower - Math.log(0.1 / 0.95)) < 1e-12 && Math.abs(c.upper - Math.log(0.9 / 0.05)) < 1e-12);
  for (const [llr, want] of [[2.95, 'H1'], [2.9444, null], [0, null], [-2.94, null], [-3, 'H0'], [100, 'H1']]) {
    assert.equal(R.sprtDecision(llr, b), want, String(llr));
  }
  // [counts, elo0, elo1, verdict at alpha = beta = 0.05]
  for (const [counts, e0, e1, want] of [
    [[2, 10, 40, 30, 18], 0, 50, 'H1'], [[5, 20, 50, 20, 5], 0, 50, 'H0'], [[3, 40, 120, 60, 17], 0, 10, 'H1'],
    [[1, 6, 20, 9, 4], -10, 10, null], [[0, 0, 0, 0, 1], 0, 50, null],
    // 0.133592 a 2-0 pair against 2.944439: 22 pairs fall short, 23 cross.
    [[0, 0, 0, 0, 22], 0, 50, null], [[0, 0, 0, 0, 23], 0, 50, 'H1'],
  ]) {
    assert.equal(R.sprtDecision(R.sprtLlr(counts, e0, e1), b), want, String(counts));
  }
});

test('pentanomial Elo: the interval comes from the pair variance and narrows as 1/sqrt(N)', () => {
  const e = R.pentanomialElo([2, 10, 40, 30, 18]);
  const m = R.pairMoments([2, 10, 40, 30, 18]);
  // mean 0.63, variance of the per-game pair score 0.0581
  assert.ok(Math.abs(m.mean - 0.63) < 1e-12 && Math.abs(m.variance - 0.0581) < 1e-12);
  assert.ok(Math.abs(e.elo - R.logisticElo(0.63)) < 1e-9);
  const margin = 1.96 * Math.sqrt(0.0581 / 100);
  assert.ok(Math.abs(e.lo - R.logisticElo(0.63 - margin)) < 1e-9 && Math.abs(e.hi - R.logisticElo(0.63 + margin)) < 1e-9);
  let width = Infinity;
  for (const k of [1, 4, 16, 64]) {
    const w = R.pentanomialElo([2, 10, 40, 30, 18].map((c) => c * k));
    assert.ok(Math.abs(w.elo - e.elo) < 1e-9, 'same proportions, same Elo');
    assert.ok(w.hi - w.lo < width, `narrower at x${k}`);
    if (k > 1) assert.ok((w.hi - w.lo) / width < 0.55 && (w.hi - w.lo) / width > 0.45, 'about half as wide for four times the pairs');
    width = w.hi - w.lo;
  }
  // Pairs that split 1-1 every time: the games vary, the pairs do not.
  const split = R.pentanomialElo([0, 0, 50, 0, 0]);
  assert.ok(split.elo === 0);
  assert.equal(split.hi - split.lo, 0);
  assert.equal(R.pentanomialElo([0, 0, 0, 0, 0]), null);
  // A single pair shows no spread: the interval stays open.
  const one = R.pentanomialElo([0, 0, 0, 1, 0]);
  assert.ok(Math.abs(one.elo - R.logisticElo(0.75)) < 1e-9);
  assert.deepEqual([one.lo, one.hi], [-Infinity, Infinity]);
});

test('pair tally: pairs complete in any order, aborted games leave their pair out, the first crossing decides', () => {
  const pt = new R.PairTally({ elo0: 0, elo1: 50, alpha: 0.05, beta: 0.05 });
  const g = (index, result) => ({ index, result, white: index % 2 === 0 ? 'A' : 'B', black: index % 2 === 0 ? 'B' : 'A' });
  assert.equal(pt.add(g(1, '0-1')), false); // A, Black, wins
  assert.equal(pt.add(g(3, '1/2-1/2')), false);
  assert.equal(pt.add(g(0, '1-0')), true); // A wins as White: pair 0 is 2 points
  assert.equal(pt.add(g(2, 'aborted')), false); // pair 1 has no result
  assert.equal(pt.add(g(4, '1/2-1/2')), false);
  assert.equal(pt.add(g(5, '1-0')), true); // draw, then a loss as Black: 1/2 point
  assert.deepEqual(pt.counts, [0, 1, 0, 0, 1]);
  assert.equal(pt.decision, null);
  for (let i = 6; i < 70; i++) pt.add(g(i, i % 2 === 0 ? '1-0' : '0-1'));
  assert.equal(pt.decision.verdict, 'H1');
  const at = pt.decision.pairs;
  for (let i = 70; i < 400; i++) pt.add(g(i, i % 2 === 0 ? '0-1' : '1-0'));
  assert.deepEqual(pt.decision.pairs, at, 'a later swing does not undo the decision');
  assert.ok(pt.llr() < pt.bounds.lower);
});

function sprtOpts(bMode, extra = {}) {
  return {
    ...fakeOpts('good', { maxPlies: 10 }),
    engineArgs: [FAKE, '--mode', 'good'],
    engineB: process.execPath,
    engineBArgs: [FAKE, '--mode', bMode, '--at', '3'],
    openingPlies: 2,
    progressEvery: 1,
    ...extra,
  };
}

test('SPRT run stops by itself on H1, on H0, and at the maximum without a decision', async () => {
  // Bounds ln(0.2/0.8) = -1.386 and ln(0.8/0.2) = 1.386, so runs decide in a few pairs.
  const wide = { elo0: 0, elo1: 400, alpha: 0.2, beta: 0.2 };
  const cases = [
    // B loses every game: each 2-0 pair adds ln(s1/s0) = 0.598, so H1 after 3 pairs.
    { b: 'loses', opts: { games: 20, sprt: wide }, verdict: 'H1', games: [6] },
    // Two games at once: the pair under way when the test decides is finished.
    { b: 'loses', opts: { games: 20, concurrency: 2, sprt: wide }, verdict: 'H1', games: [6, 8] },
    // A loses every game: each 0-2 pair adds ln((1-s1)/(1-s0)) = -1.705, so H0 after 1 pair.
    { b: 'good', a: 'loses', opts: { games: 20, sprt: wide }, verdict: 'H0', games: [2] },
    // Every game drawn by the ply cap, bounds either side of 0: no decision.
    { b: 'good', opts: { games: 4, maxPlies: 6, sprt: { elo0: -5, elo1: 5, alpha: 0.05, beta: 0.05 } }, verdict: null, games: [4] },
  ];
  for (const c of cases) {
    const opts = sprtOpts(c.b, c.opts);
    if (c.a) opts.engineArgs = [FAKE, '--mode', c.a, '--at', '3'];
    const lines = [];
    const res = await R.runMatch(opts, (l) => lines.push(l));
    const text = lines.join('\n');
    const played = res.games.filter(Boolean).length;
    assert.ok(c.games.includes(played), `${played} games:\n${text}`);
    assert.equal(res.pairs.pairs(), played / 2);
    if (c.verdict) {
      assert.equal(res.pairs.decision.verdict, c.verdict, text);
      assert.match(text, new RegExp(`SPRT: ${c.verdict} accepted`));
    } else {
      assert.equal(res.pairs.decision, null);
      assert.match(text, /SPRT: no decision \(maximum number of games reached\)/);
    }
    assert.match(text, /sprt: pairs 1, games 2, penta \[/);
    const bounds = c.verdict ? '-1\\.386, 1\\.386' : '-2\\.944, 2\\.944';
    assert.match(text, new RegExp(`LLR: +-?\\d+\\.\\d{3} \\(bounds ${bounds}\\)`));
    assert.match(text, new RegExp(`pentanomial: +${res.pairs.counts.join(' ')} `));
    assert.match(text, /Elo of A \(pairs\): Elo /);
  }
});

test('CLI: an SPRT run prints its progress, the LLR, the bounds and the verdict', () => {
  const r = spawnSync(process.execPath, [REFEREE, '--engine', process.execPath, '--engine-arg', FAKE,
    '--engine-arg', '--mode', '--engine-arg', 'good', '--engine-b', process.execPath, '--engine-b-arg', FAKE,
    '--engine-b-arg', '--mode', '--engine-b-arg', 'loses', '--engine-b-arg', '--at', '--engine-b-arg', '5',
    '--sprt', 'elo0=0,elo1=400,alpha=0.05,beta=0.1', '--games', '30', '--max-plies', '12', '--tc', '10/5000+0',
    '--progress-every', '1', '--seed', '3'], { encoding: 'utf8' });
  assert.equal(r.status, 1, 'B\'s illegal moves are failures' + r.stdout + r.stderr);
  assert.match(r.stdout, /^referee: SPRT elo0 0 elo1 400 alpha 0\.05 beta 0\.1, at most 30 game\(s\) of A .* \(protocol default\) vs B .* tc 10 moves in 5000\+0 ms/m);
  assert.match(r.stdout, /^sprt: pairs 1, games 2, penta \[0 0 0 0 1\], score 100\.0%, Elo \+inf \[\S+, \+inf\] \(95%\), LLR \d+\.\d\d \[-2\.25, 2\.89\]$/m);
  assert.match(r.stdout, /LLR: +\d+\.\d{3} \(bounds -2\.251, 2\.890\)/);
  // ln(s1/s0) = 0.598 a 2-0 pair: the fifth crosses 2.890.
  assert.match(r.stdout, /SPRT: H1 accepted: .* \(LLR 2\.989 crossed after 5 pairs\)/);
  assert.match(r.stdout, /games: +10\n/);
});

test('opening generator: Stockfish score lines and seeded candidate positions', () => {
  const G = require('../make-openings.js');
  for (const [line, want] of [
    ['info depth 10 seldepth 14 multipv 1 score cp -35 nodes 9120 nps 1 pv e2e4', { cp: -35 }],
    ['info depth 9 multipv 1 score mate -3 nodes 10 pv a1a2', { mate: -3 }],
    ['info depth 8 multipv 1 score cp 41 lowerbound nodes 10 pv e2e4', null],
    ['info depth 8 multipv 1 score cp 41 upperbound nodes 10', null],
    ['info string NNUE evaluation using nn.nnue enabled', null],
  ]) {
    assert.deepEqual(G.parseScore(line), want, line);
  }
  let made = 0;
  for (let i = 0; i < 60; i++) {
    const fen = G.candidate(7, i, 6, 10);
    assert.equal(G.candidate(7, i, 6, 10), fen, 'the same seed and index give the same position');
    if (fen === null) continue;
    made++;
    const chess = new Chess(fen);
    assert.equal(chess.inCheck() || chess.isGameOver(), false, fen);
    const plies = 2 * (Number(fen.split(' ')[5]) - 1) + (chess.turn() === 'b' ? 1 : 0);
    assert.ok(plies >= 6 && plies <= 10, `${plies} plies: ${fen}`);
  }
  assert.ok(made > 40, `${made} of 60 candidates usable`);
  assert.notEqual(G.candidate(7, 0, 6, 10), G.candidate(8, 0, 6, 10));
});
