'use strict';
// The tuner as it is used: its command line on a real tuning build, through the
// referee, for two short pairs; and a normal build refused before any game.
// KESTRUM_TUNE_ENGINE names the tuning build (cmake -DKESTRUM_TUNE=ON),
// KESTRUM_ENGINE a normal one.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const tuneEngine = process.env.KESTRUM_TUNE_ENGINE;
const normalEngine = process.env.KESTRUM_ENGINE;
const CLI = path.join(__dirname, '..', 'spsa.js');

const config = {
  iterations: 50, seed: 3,
  params: [
    { name: 'razorMargin', start: 250, min: 50, max: 800, cEnd: 25 },
    { name: 'aspirationBase', start: 18, min: 5, max: 80, cEnd: 3 },
  ],
};

function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'spsa-engine-'));
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(config));
  return dir;
}

const cli = (args) => spawnSync(process.execPath, [CLI, ...args], { encoding: 'utf8', timeout: 120000 });

test('two pairs on a tuning build: logged with both sides\' values, and resumed', { skip: !tuneEngine && 'KESTRUM_TUNE_ENGINE not set' }, () => {
  const dir = scratch();
  const log = path.join(dir, 'run.log');
  const base = ['run', '--log', log, '--engine', tuneEngine, '--tc', '300+10', '--concurrency', '2'];
  const first = cli([...base, '--config', path.join(dir, 'config.json'), '--iterations-now', '2']);
  assert.equal(first.status, 0, first.stderr + first.stdout);
  const second = cli([...base, '--iterations-now', '1']);
  assert.equal(second.status, 0, second.stderr + second.stdout);
  assert.match(second.stdout, /resuming .* at iteration 3 of 50/);

  const lines = fs.readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  assert.equal(lines[0].type, 'spsa');
  const iterations = lines.slice(1);
  assert.deepEqual(iterations.map((r) => r.k).sort(), [0, 1, 2]);
  for (const r of iterations) {
    assert.equal(r.games, 2, JSON.stringify(r));
    assert.deepEqual(r.failures, []);
    // theta+ and theta- differ in every parameter at this iteration's perturbation.
    r.plus.forEach((v, i) => assert.notEqual(v, r.minus[i]));
  }
  const show = cli(['show', '--log', log]);
  assert.equal(show.status, 0);
  assert.match(show.stdout, /3 iterations finished of 50 planned, 6 games/);
  assert.match(show.stdout, /\| `razorMargin` \| 250 \|/);
});

test('a build without the options is refused before any game', { skip: !normalEngine && 'KESTRUM_ENGINE not set' }, () => {
  const dir = scratch();
  const log = path.join(dir, 'run.log');
  const run = cli(['run', '--log', log, '--engine', normalEngine, '--config', path.join(dir, 'config.json')]);
  assert.equal(run.status, 1);
  assert.match(run.stderr, /offers no option razorMargin, aspirationBase: is it a tuning build/);
  assert.ok(!fs.existsSync(log) || fs.readFileSync(log, 'utf8').trim().split('\n').length <= 1);
});
