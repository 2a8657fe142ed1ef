'use strict';
// The tuner's parts with a fake game player: the gain schedules, the signs, the
// sides and the update, the log and resuming it, the patch of parameters.h, and
// whole runs that must find a known optimum.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const spsa = require('../lib/spsa');
const { runSpsa, openRun } = require('../lib/runner');
const { parseArgs, deadline } = require('../spsa.js');

const twoParams = (extra = {}) => spsa.normaliseConfig({
  iterations: 100, seed: 7, rEnd: 0.2,
  params: [
    { name: 'margin', start: 100, min: 0, max: 300, cEnd: 10 },
    { name: 'divisor', start: 20, min: 1, max: 60, cEnd: 2, rEnd: 0.5 },
  ],
  ...extra,
});

const tmpLog = () => path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'spsa-test-')), 'run.log');

// A deterministic player: each side's strength falls with its squared distance
// from a hidden optimum (in Elo, weight per parameter), and the pair's two games
// are drawn from the logistic model with a stream seeded by k alone.
function fakePlayer(optimum, weights, { delayMs = 0 } = {}) {
  const elo = (side) => -Object.keys(optimum).reduce((s, n) => s + weights[n] * (side[n] - optimum[n]) ** 2, 0);
  const calls = [];
  return {
    calls,
    async playPair({ k, plus, minus, openingIndex }) {
      calls.push({ k, plus, minus, openingIndex });
      if (delayMs) await new Promise((r) => setTimeout(r, delayMs * ((k * 7) % 3)));
      const p = 1 / (1 + 10 ** (-(elo(plus) - elo(minus)) / 400));
      let state = (k * 2654435761 + 12345) >>> 0;
      const random = () => {
        state = (Math.imul(state ^ (state >>> 15), 0x2c1b3c6d) + 0x6d2b79f5) >>> 0;
        return state / 2 ** 32;
      };
      let points = 0;
      for (let g = 0; g < 2; g++) {
        const r = random();
        // A third of the games drawn, the rest decided by the model.
        points += r < 1 / 3 ? 0.5 : random() < p ? 1 : 0;
      }
      return { points, games: 2, failures: [] };
    },
  };
}

test('the gains fall from their first values to c_end and r_end c_end^2 at the last planned iteration', () => {
  const config = twoParams();
  const n = config.iterations;
  const big = spsa.stabilityConstant(config);
  assert.equal(big, 10);
  const last = spsa.gains(config, n - 1);
  assert.ok(Math.abs(last[0].c - 10) < 1e-9);
  assert.ok(Math.abs(last[1].c - 2) < 1e-9);
  assert.ok(Math.abs(last[0].a - 0.2 * 100) < 1e-9);
  assert.ok(Math.abs(last[1].a - 0.5 * 4) < 1e-9);
  // The closed forms at k = 0: c_end N^gamma and r_end c_end^2 ((A + N) / (A + 1))^alpha.
  const first = spsa.gains(config, 0);
  assert.ok(Math.abs(first[0].c - 10 * n ** 0.101) < 1e-9);
  assert.ok(Math.abs(first[0].a - 0.2 * 100 * ((big + n) / (big + 1)) ** 0.602) < 1e-9);
  for (let k = 1; k < n; k++) {
    const [before, now] = [spsa.gains(config, k - 1), spsa.gains(config, k)];
    for (let i = 0; i < 2; i++) {
      assert.ok(now[i].c < before[i].c && now[i].a < before[i].a, `gains fall at k ${k}`);
    }
  }
});

test('each iteration draws its own signs from the seed and its number alone, about as many of each', () => {
  assert.deepEqual(spsa.perturbation(3, 41, 8), spsa.perturbation(3, 41, 8));
  let differ = 0;
  const sums = new Array(8).fill(0);
  for (let k = 0; k < 1000; k++) {
    const d = spsa.perturbation(3, k, 8);
    assert.ok(d.every((s) => s === 1 || s === -1));
    d.forEach((s, i) => { sums[i] += s; });
    if (k > 0 && JSON.stringify(d) !== JSON.stringify(spsa.perturbation(3, k - 1, 8))) differ++;
  }
  for (const s of sums) assert.ok(Math.abs(s) < 100, `signs balanced: ${sums}`);
  assert.ok(differ > 900);
  assert.notDeepEqual([0, 1, 2, 3].map((k) => spsa.perturbation(3, k, 8)), [0, 1, 2, 3].map((k) => spsa.perturbation(4, k, 8)));
  for (let k = 0; k < 50; k++) {
    const i = spsa.openingIndex(3, k, 17);
    assert.ok(Number.isInteger(i) && i >= 0 && i < 17);
  }
});

test('the two sides are theta +- c_k delta, rounded and kept within range', () => {
  const config = twoParams();
  const k = config.iterations - 1; // c_k is c_end here: 10 and 2
  const cases = [
    { theta: [100, 20], delta: [1, -1], plus: [110, 18], minus: [90, 22] },
    { theta: [100.4, 20.6], delta: [-1, 1], plus: [90, 23], minus: [110, 19] },
    { theta: [295, 1.5], delta: [1, 1], plus: [300, 4], minus: [285, 1] },    // at the maximum, at the minimum
    { theta: [3, 59], delta: [-1, 1], plus: [0, 60], minus: [13, 57] },
  ];
  for (const c of cases) {
    assert.deepEqual(spsa.sides(config, c.theta, k, c.delta), { plus: c.plus, minus: c.minus }, JSON.stringify(c));
  }
});

test('the update moves theta by a_k y / (c_k delta), toward the side that scored, within range', () => {
  const config = twoParams();
  const k = config.iterations - 1; // a_k / c_k is r_end c_end: 2 and 1
  const cases = [
    { theta: [100, 20], delta: [1, -1], y: 1, after: [102, 19] },
    { theta: [100, 20], delta: [1, -1], y: -0.5, after: [99, 20.5] },
    { theta: [100, 20], delta: [-1, -1], y: 0, after: [100, 20] },
    { theta: [299, 1.5], delta: [1, -1], y: 1, after: [300, 1] },
  ];
  for (const c of cases) {
    const after = spsa.update(config, c.theta, k, c.delta, c.y);
    after.forEach((v, i) => assert.ok(Math.abs(v - c.after[i]) < 1e-9, `${JSON.stringify(c)} gave ${after}`));
  }
  for (const bad of [1.5, -2, NaN, null]) assert.throws(() => spsa.update(config, [100, 20], 0, [1, 1], bad), /within -1\.\.1/);
  assert.deepEqual([[2, 2], [1, 2], [0, 2], [1.5, 2], [0, 0]].map(([p, g]) => spsa.scoreDifference(p, g)), [1, 0, -1, 0.5, null]);
});

test('a bad configuration is refused with the reason', () => {
  const good = { iterations: 10, params: [{ name: 'x', start: 5, min: 0, max: 10, cEnd: 1 }] };
  const withParam = (p) => ({ ...good, params: [{ ...good.params[0], ...p }] });
  const cases = [
    [null, /must be an object/],
    [{ ...good, iterations: 0 }, /iterations must be a positive integer/],
    [{ ...good, iterations: 2.5 }, /iterations must be a positive integer/],
    [{ ...good, alpha: -1 }, /alpha must be a positive number/],
    [{ ...good, params: [] }, /params must be a non-empty list/],
    [{ ...good, params: [good.params[0], good.params[0]] }, /given twice/],
    [withParam({ name: 'a b' }), /bad parameter name/],
    [withParam({ start: 11 }), /start 11 is outside 0\.\.10/],
    [withParam({ min: 0.5 }), /min must be an integer/],
    [withParam({ cEnd: 0 }), /cEnd must be a positive number/],
    [withParam({ cEnd: 0.2 }), /cEnd must be at least 0\.5/],
    [withParam({ rEnd: 'fast' }), /rEnd must be a positive number/],
  ];
  for (const [config, message] of cases) assert.throws(() => spsa.normaliseConfig(config), message, JSON.stringify(config));
  assert.deepEqual(spsa.normaliseConfig(good).params[0].rEnd, spsa.DEFAULTS.rEnd);
});

test('runs find a known optimum with the fake player, from either side', async () => {
  // Steep enough for 600 pairs: 200 and 300 Elo lost at the starts.
  const weights = { margin: 0.02, divisor: 0.5 };
  const optimum = { margin: 160, divisor: 35 };
  for (const start of [{ margin: 60, divisor: 10 }, { margin: 260, divisor: 55 }]) {
    const config = spsa.normaliseConfig({
      iterations: 600, seed: 11, rEnd: 0.3,
      params: [
        { name: 'margin', start: start.margin, min: 0, max: 300, cEnd: 10 },
        { name: 'divisor', start: start.divisor, min: 1, max: 60, cEnd: 2 },
      ],
    });
    const logPath = tmpLog();
    const { theta, done } = await runSpsa({ logPath, config, player: fakePlayer(optimum, weights) });
    assert.ok(done);
    // Each parameter ends far nearer its optimum than it started.
    assert.ok(Math.abs(theta[0] - 160) < 0.4 * Math.abs(start.margin - 160), `margin ${theta[0]}`);
    assert.ok(Math.abs(theta[1] - 35) < 0.4 * Math.abs(start.divisor - 35), `divisor ${theta[1]}`);
  }
});

test('a run stopped and resumed writes the log that one run without a stop writes', async () => {
  const optimum = { margin: 150, divisor: 30 };
  const weights = { margin: 0.01, divisor: 0.2 };
  const whole = tmpLog();
  await runSpsa({ logPath: whole, config: twoParams({ iterations: 30 }), player: fakePlayer(optimum, weights) });

  const parts = tmpLog();
  let started = 0;
  const first = await runSpsa({ logPath: parts, config: twoParams({ iterations: 30 }), player: fakePlayer(optimum, weights),
    shouldStop: () => started++ >= 12 });
  assert.equal(first.finished, 12);
  assert.equal(first.done, false);
  // Cut in the middle of writing a line, as a kill can leave it.
  fs.appendFileSync(parts, '{"type":"iteration","k":12,"del');
  const player = fakePlayer(optimum, weights);
  const second = await runSpsa({ logPath: parts, player });
  assert.equal(second.finished, 18);
  assert.equal(player.calls[0].k, 12);
  assert.equal(fs.readFileSync(parts, 'utf8'), fs.readFileSync(whole, 'utf8'));
  const run = spsa.readLog(fs.readFileSync(whole, 'utf8'));
  assert.equal(run.iterations.length, 30);
  assert.equal(run.nextK, 30);

  // Resuming with another configuration would mix two runs.
  assert.throws(() => openRun(parts, twoParams({ iterations: 31 })), /another configuration/);
  assert.throws(() => openRun(tmpLog()), /does not exist/);
});

test('several pairs at once: every iteration played once, logged once, with the theta of its start', async () => {
  const player = fakePlayer({ margin: 150, divisor: 30 }, { margin: 0.01, divisor: 0.2 }, { delayMs: 5 });
  const logPath = tmpLog();
  const result = await runSpsa({ logPath, config: twoParams({ iterations: 24 }), player, concurrency: 3, openingCount: 5 });
  assert.equal(result.finished, 24);
  const run = spsa.readLog(fs.readFileSync(logPath, 'utf8'));
  assert.deepEqual(run.iterations.map((r) => r.k).sort((a, b) => a - b), [...Array(24).keys()]);
  assert.deepEqual(player.calls.map((c) => c.k), [...Array(24).keys()]);
  // Out of order: the delays finish later pairs first.
  assert.notDeepEqual(run.iterations.map((r) => r.k), [...Array(24).keys()]);
  for (const r of run.iterations) {
    const call = player.calls.find((c) => c.k === r.k);
    assert.deepEqual(Object.values(call.plus), r.plus);
    assert.ok(r.opening >= 0 && r.opening < 5);
  }
  assert.deepEqual(result.theta, run.theta);
});

test('the log: a cut last line is left out, any other bad line refused', () => {
  const config = twoParams();
  const header = spsa.headerLine(config);
  const line = (k) => spsa.iterationLine({ k, delta: [1, 1], plus: [1, 1], minus: [1, 1], points: 1, games: 2, y: 0,
    theta: [100 + k, 20] });
  assert.deepEqual(spsa.readLog(`${header}\n`).theta, [100, 20]);
  assert.deepEqual(spsa.readLog(`${header}\n${line(0)}\n${line(1)}\n{"type":"it`).theta, [101, 20]);
  const cases = [
    ['', /empty/],
    ['{"type":"other"}\n', /not an SPSA header/],
    [`${header}\nnot json\n${line(0)}\n`, /line 2 is not JSON/],
    [`${header}\n{"type":"iteration","k":0,"theta":[1]}\n`, /line 2 is not an iteration of this run/],
  ];
  for (const [text, message] of cases) assert.throws(() => spsa.readLog(text), message);
  const run = spsa.readLog([header, line(0), line(1), line(2), line(3)].join('\n'));
  assert.deepEqual(spsa.averageTheta(run, 0.5), [102.5, 20]);
  assert.deepEqual(spsa.averageTheta(run, 0), [101.5, 20]);
  assert.equal(spsa.historyTable(run, 3), [
    '| iterations | margin | divisor |', '| --- | --- | --- |', '| 0 | 100 | 20 |',
    '| 3 | 102.0 | 20.0 |', '| 4 | 103.0 | 20.0 |'].join('\n'));
});

test('the patch rewrites the tuned constants of parameters.h and nothing else', () => {
  const header = [
    'KESTRUM_TUNABLE int margin = 100;',
    'inline constexpr int marginDepth = 8;',
    'inline constexpr int divisor = 20;  // a comment stays',
    'KESTRUM_TUNABLE int otherMargin = 100;',
  ].join('\n');
  const patched = spsa.patchHeader(header, twoParams(), [123.6, 17.2]);
  assert.equal(patched, [
    'KESTRUM_TUNABLE int margin = 124;',
    'inline constexpr int marginDepth = 8;',
    'inline constexpr int divisor = 17;  // a comment stays',
    'KESTRUM_TUNABLE int otherMargin = 100;',
  ].join('\n'));
  assert.throws(() => spsa.patchHeader('inline constexpr double margin = 1.0;', twoParams(), [1, 2]), /no integer constant margin/);
  // The real file declares every parameter of the shipped configuration.
  const real = fs.readFileSync(path.join(__dirname, '../../../src/search/game/parameters.h'), 'utf8');
  const shipped = spsa.normaliseConfig(JSON.parse(fs.readFileSync(path.join(__dirname, '../params.json'), 'utf8')));
  const patchedReal = spsa.patchHeader(real, shipped, shipped.params.map((p) => p.max)).split('\n');
  const realLines = real.split('\n');
  const changed = patchedReal.filter((line, i) => line !== realLines[i]);
  assert.equal(changed.length, shipped.params.length);
  for (const p of shipped.params) assert.ok(changed.some((line) => line.includes(`int ${p.name} = ${p.max};`)), p.name);
  const table = spsa.valuesTable(twoParams(), [123.6, 17.2]);
  assert.match(table, /\| `margin` \| 100 \| 124 \| 123\.60 \|/);
});

test('the command line: what each command needs, and --until as the next such UTC time', () => {
  assert.equal(parseArgs(['show', '--log', 'x']).command, 'show');
  assert.equal(parseArgs(['run', '--log', 'x', '--engine', 'e', '--concurrency', '3']).concurrency, 3);
  const cases = [
    [['run', '--log', 'x'], /needs --engine/],
    [['show'], /--log FILE is required/],
    [['go', '--log', 'x'], /unknown command/],
    [['show', '--log', 'x', '--until', '25:00'], /HH:MM/],
    [['show', '--log', 'x', '--average-from', '1'], /share from 0/],
    [['run', '--log', 'x', '--engine', 'e', '--concurrency', '0'], /integer >= 1/],
    [['show', '--log'], /needs a value/],
    [['show', '--log', 'x', '--bogus'], /unknown argument/],
  ];
  for (const [argv, message] of cases) assert.throws(() => parseArgs(argv), message, argv.join(' '));
  const now = new Date(Date.UTC(2027, 0, 4, 5, 30));
  assert.equal(deadline({ hours: 6, minutes: 5 }, now), Date.UTC(2027, 0, 4, 6, 5));
  assert.equal(deadline({ hours: 5, minutes: 0 }, now), Date.UTC(2027, 0, 5, 5, 0));
});
