'use strict';
// The tuning loop: up to `concurrency` iterations in play at once, each with
// the theta of the moment it started; a finished pair updates the theta of the
// moment it ends, and its line goes to the log at once, so that a run stopped
// anywhere resumes from its last finished iteration.

const fs = require('node:fs');
const spsa = require('./spsa');

function sameConfig(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Opens the log at logPath: a new one gets the header of config; an existing
// one is resumed, and config, when given, must be the one it was started with.
function openRun(logPath, config) {
  if (fs.existsSync(logPath) && fs.statSync(logPath).size > 0) {
    const run = spsa.readLog(fs.readFileSync(logPath, 'utf8'));
    if (config && !sameConfig(spsa.normaliseConfig(config), run.config)) {
      throw new Error(`${logPath} was started with another configuration: resume it without one, or start a new log`);
    }
    // A line cut by a stop in the middle of a write is dropped before appending.
    const kept = [spsa.headerLine(run.config), ...run.iterations.map((r) => spsa.iterationLine(r))];
    fs.writeFileSync(logPath, kept.join('\n') + '\n');
    return { ...run, resumed: true };
  }
  if (!config) throw new Error(`${logPath} does not exist: give a configuration to start a run`);
  const normal = spsa.normaliseConfig(config);
  fs.writeFileSync(logPath, spsa.headerLine(normal) + '\n');
  return { config: normal, iterations: [], theta: spsa.startTheta(normal), nextK: 0, resumed: false };
}

const named = (config, values) => Object.fromEntries(config.params.map((p, i) => [p.name, values[i]]));

// player.playPair({ k, plus, minus, openingIndex }) -> { points, games, failures }:
// plus and minus map names to values; points are theta+'s over the games that
// have a result. shouldStop() is asked before each iteration starts.
async function runSpsa({ logPath, config, player, concurrency = 1, shouldStop = () => false,
                         openingCount = 1, log = () => {} }) {
  const run = openRun(logPath, config);
  const cfg = run.config;
  let theta = run.theta.slice();
  let next = run.nextK;
  let finished = 0;
  if (run.resumed) log(`resuming ${logPath} at iteration ${next + 1} of ${cfg.iterations}`);

  const one = async () => {
    while (next < cfg.iterations && !shouldStop()) {
      const k = next++;
      const delta = spsa.perturbation(cfg.seed, k, cfg.params.length);
      const { plus, minus } = spsa.sides(cfg, theta, k, delta);
      const opening = spsa.openingIndex(cfg.seed, k, openingCount);
      const outcome = await player.playPair({ k, plus: named(cfg, plus), minus: named(cfg, minus), openingIndex: opening });
      const y = spsa.scoreDifference(outcome.points, outcome.games);
      // A pair without a result (both games failed) measures nothing.
      if (y !== null) theta = spsa.update(cfg, theta, k, delta, y);
      const record = { k, delta, plus, minus, opening, points: outcome.points, games: outcome.games, y, theta,
                       failures: outcome.failures || [] };
      fs.appendFileSync(logPath, spsa.iterationLine(record) + '\n');
      finished++;
      log(formatIteration(cfg, record));
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, concurrency) }, one));
  return { config: cfg, theta, finished, nextK: next, done: next >= cfg.iterations };
}

function formatIteration(config, r) {
  const values = config.params.map((p, i) => `${p.name}=${r.theta[i].toFixed(1)}`).join(' ');
  const failures = r.failures.length ? ` FAILURES: ${r.failures.join('; ')}` : '';
  return `iteration ${r.k + 1}/${config.iterations}: theta+ ${r.points}/${r.games} y ${r.y === null ? '-' : r.y}` +
    ` -> ${values}${failures}`;
}

module.exports = { openRun, runSpsa, formatIteration };
