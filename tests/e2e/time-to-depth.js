#!/usr/bin/env node
// Time to depth: how long engines configured in different ways take to finish a
// fixed depth on the bench positions, run alternately so that a noisy machine
// treats them alike. Reports each configuration's total time per round, the
// median and fastest round, and the ratio of each median to the first's.
//
//   node tests/e2e/time-to-depth.js --depth 8 --rounds 3 \
//     --config 'T1=build/kestrum-uci' --config 'T2=build/kestrum-uci;Threads=2'
//
// A configuration is NAME=PROGRAM [ARGS][;OPTION=VALUE...]; ENV:NAME=VALUE sets an
// environment variable instead of an option.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');

function benchPositions() {
  const source = fs.readFileSync(path.join(__dirname, '../../src/search/bench.cpp'), 'utf8');
  const fens = [...source.matchAll(/"([1-8pnbrqkPNBRQK/]+ [wb] [-KQkq]+ [-a-h1-8]+ \d+ \d+)"/g)].map((m) => m[1]);
  if (fens.length === 0) throw new Error('no FEN found in src/search/bench.cpp');
  return fens;
}

function parseConfig(text) {
  const eq = text.indexOf('=');
  if (eq <= 0) throw new Error(`--config wants NAME=PROGRAM[;OPTION=VALUE...], got "${text}"`);
  const [command, ...settings] = text.slice(eq + 1).split(';');
  const [program, ...args] = command.trim().split(/\s+/);
  const options = [];
  const env = { ...process.env };
  for (const s of settings) {
    const at = s.indexOf('=');
    if (at <= 0) throw new Error(`bad setting "${s}" in "${text}"`);
    const name = s.slice(0, at);
    if (name.startsWith('ENV:')) env[name.slice(4)] = s.slice(at + 1);
    else options.push([name, s.slice(at + 1)]);
  }
  return { name: text.slice(0, eq), program, args, options, env };
}

// One engine process for one round: every position searched to depth, in order.
async function runRound(config, fens, depth) {
  const child = spawn(config.program, config.args, { env: config.env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  let waiter = null;
  lines.on('line', (line) => {
    if (waiter && waiter.test(line)) {
      const w = waiter;
      waiter = null;
      w.resolve(line);
    }
  });
  const expect = (test) => new Promise((resolve) => { waiter = { test, resolve }; });
  const send = (line) => child.stdin.write(`${line}\n`);

  send('uci');
  await expect((l) => l === 'uciok');
  for (const [n, v] of config.options) send(`setoption name ${n} value ${v}`);
  let total = 0;
  const perPosition = [];
  for (const fen of fens) {
    send('ucinewgame');
    send(`position fen ${fen}`);
    send('isready');
    await expect((l) => l === 'readyok');
    const done = expect((l) => l.startsWith('bestmove'));
    const t0 = performance.now();
    send(`go depth ${depth}`);
    await done;
    const ms = performance.now() - t0;
    perPosition.push(ms);
    total += ms;
  }
  send('quit');
  await new Promise((resolve) => child.on('exit', resolve));
  return { total, perPosition };
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const mid = Math.floor(v.length / 2);
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

async function main() {
  const args = process.argv.slice(2);
  let depth = 7;
  let rounds = 3;
  const configs = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--depth') depth = Number(args[++i]);
    else if (args[i] === '--rounds') rounds = Number(args[++i]);
    else if (args[i] === '--config') configs.push(parseConfig(args[++i]));
    else throw new Error(`unknown argument ${args[i]}`);
  }
  if (configs.length === 0) throw new Error('give at least one --config');
  const fens = benchPositions();
  const totals = configs.map(() => []);
  for (let r = 0; r < rounds; ++r) {
    // Alternate the order too, so neither configuration always runs first.
    const order = r % 2 ? [...configs.keys()].reverse() : [...configs.keys()];
    for (const k of order) {
      const { total } = await runRound(configs[k], fens, depth);
      totals[k].push(total);
      console.log(`round ${r + 1} ${configs[k].name}: ${(total / 1000).toFixed(2)} s`);
    }
  }
  const base = median(totals[0]);
  console.log(`=== time to depth ${depth}, ${fens.length} positions, ${rounds} rounds ===`);
  configs.forEach((c, k) => {
    const m = median(totals[k]);
    console.log(`${c.name}: median ${(m / 1000).toFixed(2)} s, fastest ${(Math.min(...totals[k]) / 1000).toFixed(2)} s,` +
      ` median ratio to ${configs[0].name} ${(m / base).toFixed(3)}`);
  });
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
