#!/usr/bin/env node
'use strict';
// Tunes the game search's constants in games: see "Tuning the search" in the
// README. Commands: run (start or resume a log), show (the values a log has
// reached), patch (parameters.h with them).

const fs = require('node:fs');
const path = require('node:path');
const spsa = require('./lib/spsa');
const { runSpsa } = require('./lib/runner');

const ROOT = path.join(__dirname, '..', '..');

const USAGE = `usage:
  node tools/spsa/spsa.js run --log FILE --engine PATH [--config FILE] [--tc BASE_MS+INC_MS]
        [--concurrency K] [--openings FILE] [--hash MB] [--until HH:MM] [--iterations-now N]
  node tools/spsa/spsa.js show --log FILE [--average-from SHARE] [--history N]
  node tools/spsa/spsa.js patch --log FILE [--header FILE] [--average-from SHARE] [--write]

run       starts the run FILE with --config (JSON, see tools/spsa/params.json), or
          resumes it from its last finished iteration without one; plays pairs of
          theta+ against theta- with a tuning build (cmake -DKESTRUM_TUNE=ON)
          until the planned iterations are done, --until (UTC) passes,
          --iterations-now more have started, or SIGINT
show      the start, current and averaged values as a table, and with --history N
          theta after every N-th finished iteration
patch     parameters.h with the values rounded (the average over the iterations
          from SHARE of the run on, 0..1, when given); --write replaces the file`;

function parseArgs(argv) {
  const opts = { command: argv[0], tc: '1000+10', concurrency: 1, hash: 16,
                 openings: path.join(ROOT, 'tests/e2e/openings/balanced.epd'),
                 header: path.join(ROOT, 'src/search/game/parameters.h'), write: false };
  for (let i = 1; i < argv.length; i++) {
    const arg = argv[i];
    const take = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    const int = (text, min) => {
      const v = Number(text);
      if (!Number.isInteger(v) || v < min) throw new Error(`${arg} takes an integer >= ${min}, not ${text}`);
      return v;
    };
    switch (arg) {
      case '--log': opts.log = take(); break;
      case '--config': opts.config = take(); break;
      case '--engine': opts.engine = take(); break;
      case '--tc': opts.tc = take(); break;
      case '--concurrency': opts.concurrency = int(take(), 1); break;
      case '--hash': opts.hash = int(take(), 1); break;
      case '--openings': opts.openings = take(); break;
      case '--iterations-now': opts.iterationsNow = int(take(), 1); break;
      case '--history': opts.history = int(take(), 1); break;
      case '--header': opts.header = take(); break;
      case '--write': opts.write = true; break;
      case '--until': {
        const text = take();
        const m = /^(\d\d?):(\d\d)$/.exec(text);
        if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) throw new Error(`--until takes HH:MM (UTC), not ${text}`);
        opts.until = { hours: Number(m[1]), minutes: Number(m[2]) };
        break;
      }
      case '--average-from': {
        const text = take();
        const v = Number(text);
        if (!(v >= 0 && v < 1)) throw new Error(`--average-from takes a share from 0 to below 1, not ${text}`);
        opts.averageFrom = v;
        break;
      }
      case '-h': case '--help': opts.command = 'help'; break;
      default: throw new Error(`unknown argument ${arg}`);
    }
  }
  if (!['run', 'show', 'patch', 'help'].includes(opts.command)) throw new Error(`unknown command ${opts.command}`);
  if (opts.command !== 'help' && !opts.log) throw new Error('--log FILE is required');
  if (opts.command === 'run' && !opts.engine) throw new Error('run needs --engine PATH (a tuning build)');
  return opts;
}

// The next moment the UTC clock reads hours:minutes.
function deadline({ hours, minutes }, now = new Date()) {
  const d = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), hours, minutes));
  if (d <= now) d.setUTCDate(d.getUTCDate() + 1);
  return d.getTime();
}

function showRun(run, averageFrom, history) {
  const lines = [`${run.iterations.length} iterations finished of ${run.config.iterations} planned,` +
    ` ${run.iterations.reduce((s, r) => s + r.games, 0)} games`];
  lines.push(spsa.valuesTable(run.config, run.theta));
  if (averageFrom !== undefined) {
    lines.push(`\naveraged over the iterations from ${averageFrom} of the run on:`);
    lines.push(spsa.valuesTable(run.config, spsa.averageTheta(run, averageFrom)));
  }
  if (history !== undefined) lines.push(`\ntheta every ${history} iterations:\n${spsa.historyTable(run, history)}`);
  return lines.join('\n');
}

// The tuning build offers each parameter as an option: one it lacks would be
// tuned in vain, so it is refused before any game.
function checkEngineOffers(engine, config) {
  const { execFileSync } = require('node:child_process');
  const answer = execFileSync(engine, ['--standard-uci'], { input: 'uci\nquit\n', encoding: 'utf8', timeout: 10000 });
  const missing = config.params.filter((p) => !answer.split('\n').some((l) => l.startsWith(`option name ${p.name} type spin`)));
  if (missing.length) {
    throw new Error(`${engine} offers no option ${missing.map((p) => p.name).join(', ')}: is it a tuning build (cmake -DKESTRUM_TUNE=ON)?`);
  }
}

async function run(opts) {
  const { parseTc, parseOpenings, shuffled } = require('../../tests/e2e/referee.js');
  const { makeRefereePlayer } = require('./lib/referee-player');
  const config = opts.config ? JSON.parse(fs.readFileSync(opts.config, 'utf8')) : null;
  const started = fs.existsSync(opts.log) && fs.statSync(opts.log).size > 0
    ? spsa.readLog(fs.readFileSync(opts.log, 'utf8')).config : spsa.normaliseConfig(config || {});
  checkEngineOffers(opts.engine, started);
  const openingFens = shuffled(parseOpenings(fs.readFileSync(opts.openings, 'utf8'), opts.openings), started.seed);
  const player = makeRefereePlayer({
    engine: path.resolve(opts.engine), tc: parseTc(opts.tc), openingFens, concurrency: opts.concurrency,
    options: [['Hash', String(opts.hash)]],
  });
  const until = opts.until ? deadline(opts.until) : Infinity;
  let interrupted = false;
  let startedNow = 0;
  const stop = () => { interrupted = true; };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  console.log(`spsa: ${opts.log}, ${started.params.length} parameters, ${started.iterations} iterations planned,` +
    ` tc ${opts.tc}, concurrency ${opts.concurrency}${opts.until ? `, until ${new Date(until).toISOString()}` : ''}`);
  try {
    const result = await runSpsa({
      logPath: opts.log, config, player, concurrency: opts.concurrency, openingCount: openingFens.length,
      shouldStop: () => {
        if (interrupted || Date.now() >= until) return true;
        if (opts.iterationsNow !== undefined && startedNow >= opts.iterationsNow) return true;
        startedNow++;
        return false;
      },
      log: (line) => console.log(line),
    });
    console.log(showRun(spsa.readLog(fs.readFileSync(opts.log, 'utf8'))));
    console.log(result.done ? 'spsa: all planned iterations done' : `spsa: stopped before iteration ${result.nextK + 1}; run again to resume`);
  } finally {
    player.close();
  }
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`spsa: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (opts.command === 'help') { console.log(USAGE); return; }
  if (opts.command === 'run') { await run(opts); return; }
  const logRun = spsa.readLog(fs.readFileSync(opts.log, 'utf8'));
  if (opts.command === 'show') { console.log(showRun(logRun, opts.averageFrom, opts.history)); return; }
  const theta = opts.averageFrom === undefined ? logRun.theta : spsa.averageTheta(logRun, opts.averageFrom);
  const patched = spsa.patchHeader(fs.readFileSync(opts.header, 'utf8'), logRun.config, theta);
  if (opts.write) {
    fs.writeFileSync(opts.header, patched);
    console.log(`spsa: wrote ${opts.header}`);
  } else {
    process.stdout.write(patched);
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(`spsa: ${e.message}`);
    process.exit(1);
  });
}

module.exports = { parseArgs, deadline, showRun };
