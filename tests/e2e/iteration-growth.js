#!/usr/bin/env node
// How the standard dialect's iterations grow, measured on game positions: each
// game of a PGN file is replayed in one engine process (the table stays warm from
// move to move, as in a game), and every STEP-th position from ply FROM on is
// searched to a node limit. Records each completed depth's nodes and time, then
// scores ways of predicting the next iteration's nodes from the ones before:
// how often the next iteration took more than the prediction, and by how much.
//
//   node tests/e2e/iteration-growth.js --engine build/kestrum --pgn games.pgn \
//     --positions 300 --nodes 3000000 [--step 2] [--from 8] [--save data.json]
//   node tests/e2e/iteration-growth.js --load data.json
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const readline = require('node:readline');
const { Chess } = require('chess.js');

function parseArgs(argv) {
  const opts = { positions: 300, nodes: 3000000, step: 2, from: 8 };
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '');
    const value = argv[++i];
    if (['positions', 'nodes', 'step', 'from'].includes(key)) opts[key] = Number(value);
    else opts[key] = value;
  }
  return opts;
}

// The positions of every game, in order, as FEN lists, one per game.
function gamesOf(pgnText) {
  const games = pgnText.split(/\n(?=\[Event )/).filter((g) => g.trim());
  return games.map((text) => {
    const chess = new Chess();
    chess.loadPgn(text);
    const moves = chess.history({ verbose: true });
    return moves.map((m) => m.before);
  });
}

async function measure(opts) {
  const games = gamesOf(fs.readFileSync(opts.pgn, 'utf8'));
  const child = spawn(opts.engine, ['--standard-uci'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  let collect = null;
  lines.on('line', (line) => collect && collect(line));
  const send = (line) => child.stdin.write(`${line}\n`);
  const until = (test, onLine = () => {}) =>
    new Promise((resolve) => {
      collect = (line) => {
        onLine(line);
        if (test(line)) {
          collect = null;
          resolve(line);
        }
      };
    });
  send('uci');
  await until((l) => l === 'uciok');
  const records = [];
  for (const fens of games) {
    send('ucinewgame');
    for (let ply = opts.from; ply < fens.length && records.length < opts.positions; ply += opts.step) {
      const iterations = [];
      send(`position fen ${fens[ply]}`);
      send(`go nodes ${opts.nodes}`);
      await until((l) => l.startsWith('bestmove'), (l) => {
        const m = /^info depth (\d+) .*?(?:multipv 1 )?.*score .* nodes (\d+) .* time (\d+)/.exec(l);
        if (m && !/ lowerbound| upperbound/.test(l)) iterations.push({ depth: +m[1], nodes: +m[2], time: +m[3] });
      });
      // The last line may be a cut depth's answer: keep one record per depth.
      const byDepth = [];
      for (const it of iterations) byDepth[it.depth] = it;
      records.push({ fen: fens[ply], iterations: byDepth.filter(Boolean) });
    }
    if (records.length >= opts.positions) break;
  }
  send('quit');
  return records;
}

// Each iteration's own nodes: the growth of the count from the depth before.
function ownNodes(iterations) {
  return iterations.map((it, i) => it.nodes - (i > 0 ? iterations[i - 1].nodes : 0));
}

// Predictors of the next iteration's own nodes from the ones so far (n: own nodes of
// depths 1..d, d = n.length). Each returns a number, or null when it will not guess.
const predictors = {
  // The rule main uses (on times): the ratio of the last two, held to 2..12.
  'last ratio, 2..12': (n) => {
    const d = n.length;
    if (d < 2) return null;
    return n[d - 1] * Math.min(Math.max(Math.floor(n[d - 1] / Math.max(n[d - 2], 1)), 2), 12);
  },
  // The growth two depths back: odd and even depths grow alike.
  'ratio two depths back': (n) => {
    const d = n.length;
    if (d < 3) return null;
    return n[d - 1] * (n[d - 2] / Math.max(n[d - 3], 1));
  },
  // The engine's: like 'ratio two depths back' (held to 1..60), or the geometric mean
  // of it and the same step two depths further back when that is larger.
  'two depths back, two pairs': (n) => {
    const d = n.length;
    if (d < 5) return d >= 3 ? n[d - 1] * Math.min(Math.max(n[d - 2] / Math.max(n[d - 3], 1), 1), 60) : null;
    const held = (x) => Math.min(Math.max(x, 1), 60);
    const a = held(n[d - 2] / Math.max(n[d - 3], 1));
    const b = held(n[d - 4] / Math.max(n[d - 5], 1));
    return n[d - 1] * Math.max(a, Math.sqrt(a * b));
  },
  // The game search's: its depths grow by a factor that wanders from depth to depth
  // (no odd/even pattern), so the geometric mean of the last four steps (each held
  // to 1..60), taken halfway towards the typical growth of 1.7.
  'game search: four steps, 1.7': (n) => {
    const d = n.length;
    if (d < 3) return null;
    const steps = Math.min(d - 1, 4);
    let logs = 0;
    for (let k = 1; k <= steps; k++) logs += Math.log(Math.min(Math.max(n[d - k] / Math.max(n[d - k - 1], 1), 1), 60));
    return n[d - 1] * Math.sqrt(Math.exp(logs / steps) * 1.7);
  },
};

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// For each predictor: the actual/predicted ratios of every depth from minNodes of
// own nodes on (the tiny depths take no time worth planning).
function score(records, minNodes = 20000) {
  const out = {};
  for (const [name, predict] of Object.entries(predictors)) {
    const ratios = [];
    for (const r of records) {
      const n = ownNodes(r.iterations);
      for (let d = 1; d < n.length; d++) {
        if (n[d - 1] < minNodes) continue;
        const guess = predict(n.slice(0, d));
        if (guess) ratios.push(n[d] / guess);
      }
    }
    ratios.sort((a, b) => a - b);
    const over = (k) => ratios.filter((x) => x > k).length / ratios.length;
    out[name] = {
      predictions: ratios.length,
      median: quantile(ratios, 0.5),
      p90: quantile(ratios, 0.9),
      p97: quantile(ratios, 0.97),
      over1: over(1),
      over2: over(2),
      over3: over(3),
    };
  }
  return out;
}

// Plays the decision of when to start another depth on each record, in nodes instead
// of milliseconds (a move's time follows its nodes): a plan of planNodes, a hard
// maximum of hardTimes plans. rule(elapsed, predicted) says whether to start. A depth
// the record lacks was cut by the measurement's node limit, so starting it passes
// the hard maximum when that lies below the limit. Returns the share of moves that
// reach the hard maximum, the mean of used / plan, and the mean depth completed.
function simulate(records, predict, rule, planNodes, hardTimes, limitNodes) {
  const hard = planNodes * hardTimes;
  let hits = 0, used = 0, depthSum = 0;
  for (const r of records) {
    const n = ownNodes(r.iterations);
    let elapsed = 0, d = 0, hit = false;
    while (true) {
      if (d < n.length) {
        elapsed += n[d];
        d++;
      }
      const p = d >= 2 ? predict(n.slice(0, d)) || n[d - 1] * 8 : n[d - 1] * 8;
      if (!rule(elapsed, p, planNodes, hard, n.slice(0, d))) break;
      const next = d < n.length ? n[d] : Math.max(limitNodes - elapsed, 0) + 1;
      if (elapsed + next > hard) {
        hit = true;
        elapsed = hard;
        break;
      }
    }
    hits += hit ? 1 : 0;
    used += elapsed / planNodes;
    depthSum += d;
  }
  return { hits: hits / records.length, used: used / records.length, depth: depthSum / records.length };
}

const rules = {
  // main: none past 60% of the plan; the ratio of the last two (2..12) must fit the hard maximum.
  main: (elapsed, p, plan, hard, n) => {
    if (elapsed >= 0.6 * plan) return false;
    const d = n.length;
    const growth = d >= 2 ? Math.min(Math.max(Math.floor(n[d - 1] / Math.max(n[d - 2], 1)), 2), 12) : 3;
    return elapsed + n[d - 1] * growth <= hard;
  },
};
for (const stretch of [1.6, 2, 2.5, 3]) {
  for (const err of [1.5, 2]) {
    rules[`end by ${stretch} plan, ${err}x fits hard`] = (elapsed, p, plan, hard) =>
      elapsed < plan && elapsed + p <= stretch * plan && elapsed + err * p <= hard;
  }
}

// The growth of each depth's own nodes over the depth before, by depth.
function growthByDepth(records) {
  const byDepth = {};
  for (const r of records) {
    const n = ownNodes(r.iterations);
    for (let d = 1; d < n.length; d++) {
      if (n[d - 1] < 1000) continue;
      (byDepth[d + 1] = byDepth[d + 1] || []).push(n[d] / n[d - 1]);
    }
  }
  const rows = [];
  for (const [depth, values] of Object.entries(byDepth)) {
    values.sort((a, b) => a - b);
    rows.push(`depth ${depth}: ${values.length} growths, median x${quantile(values, 0.5).toFixed(1)}` +
      ` p10 x${quantile(values, 0.1).toFixed(1)} p90 x${quantile(values, 0.9).toFixed(1)}`);
  }
  return rows;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  let records;
  if (opts.load) records = JSON.parse(fs.readFileSync(opts.load, 'utf8'));
  else {
    if (!opts.engine || !opts.pgn) {
      throw new Error('--engine and --pgn, or --load, are needed:\n' +
        '  node tests/e2e/iteration-growth.js --engine build/kestrum --pgn games.pgn [--positions 300] ' +
        '[--nodes 3000000] [--step 2] [--from 8] [--save data.json]\n' +
        '  node tests/e2e/iteration-growth.js --load data.json\n' +
        'games.pgn: e.g. from the referee, as tests/e2e/README.md shows');
    }
    records = await measure(opts);
    if (opts.save) fs.writeFileSync(opts.save, JSON.stringify(records));
  }
  console.log(`${records.length} positions`);
  for (const row of growthByDepth(records)) console.log(row);
  console.log('actual / predicted own nodes of the next depth (depths after one of 20000+ nodes):');
  for (const [name, s] of Object.entries(score(records))) {
    console.log(`${name.padEnd(28)} n ${s.predictions}  median ${s.median.toFixed(2)}  p90 ${s.p90.toFixed(2)}` +
      `  p97 ${s.p97.toFixed(2)}  >1x ${(100 * s.over1).toFixed(0)}%  >2x ${(100 * s.over2).toFixed(0)}%` +
      `  >3x ${(100 * s.over3).toFixed(0)}%`);
  }
  const limit = opts.nodes || Math.max(...records.map((r) => r.iterations[r.iterations.length - 1].nodes));
  for (const plan of [limit / 12, limit / 6]) {
    for (const predictor of ['two depths back, two pairs', 'game search: four steps, 1.7']) {
      console.log(`a plan of ${Math.round(plan)} nodes, hard maximum 5 plans (predictor: ${predictor}):`);
      for (const [name, rule] of Object.entries(rules)) {
        const predict = name === 'main' ? predictors['last ratio, 2..12'] : predictors[predictor];
        const s = simulate(records, predict, rule, plan, 5, limit);
        console.log(`  ${name.padEnd(34)} at hard max ${(100 * s.hits).toFixed(1)}%  used/plan ${s.used.toFixed(2)}` +
          `  depth ${s.depth.toFixed(2)}`);
      }
    }
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e.message);
    process.exit(1);
  });
}

module.exports = { predictors, ownNodes, score };
