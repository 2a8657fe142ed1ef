#!/usr/bin/env node
'use strict';
// Chess960 self-play: the engine plays both sides from random start positions, and
// Stockfish (UCI_Chess960, "go perft 1") is the rules oracle for every move, since
// chess.js knows no Chess960. Fails on an illegal move, a crash or a hang.
//
//   node tests/e2e/chess960-selfplay.js --engine build/kestrum --games 40 --seed 1 \
//     [--nodes 3000] [--max-plies 160] [--concurrency 2] [--option Name=Value ...]
//     [--ponder-rate 0.3] [--stockfish /usr/games/stockfish]

const { spawn } = require('node:child_process');
const fs = require('node:fs');

function parseArgs(argv) {
  const a = { engine: null, games: 10, seed: 1, nodes: 3000, maxPlies: 160, concurrency: 1, options: [],
              ponderRate: 0, stockfish: null, moveTimeoutMs: 20000 };
  for (let i = 0; i < argv.length; ++i) {
    const k = argv[i], v = argv[i + 1];
    if (k === '--engine') a.engine = v;
    else if (k === '--games') a.games = Number(v);
    else if (k === '--seed') a.seed = Number(v);
    else if (k === '--nodes') a.nodes = Number(v);
    else if (k === '--max-plies') a.maxPlies = Number(v);
    else if (k === '--concurrency') a.concurrency = Number(v);
    else if (k === '--option') a.options.push(v);
    else if (k === '--ponder-rate') a.ponderRate = Number(v);
    else if (k === '--stockfish') a.stockfish = v;
    else throw new Error(`unknown argument ${k}`);
    ++i;
  }
  if (!a.engine) throw new Error('--engine PATH is required');
  a.stockfish = a.stockfish || ['/usr/games/stockfish', '/usr/bin/stockfish'].find((p) => fs.existsSync(p));
  if (!a.stockfish) throw new Error('stockfish not found (Debian package stockfish): it judges the moves');
  return a;
}

// mulberry32: a small seeded generator, so a seed replays the same games.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Start position n (0..959) in the usual numbering, X-FEN castling.
function startFen(n) {
  const rank = Array(8).fill(null);
  rank[2 * (n % 4) + 1] = 'b'; n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'b'; n = Math.floor(n / 4);
  const place = (index, piece) => {
    for (let i = 0; i < 8; ++i) if (rank[i] === null && index-- === 0) { rank[i] = piece; return; }
  };
  place(n % 6, 'q'); n = Math.floor(n / 6);
  const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][n];
  place(knights[1], 'n'); place(knights[0], 'n');
  place(0, 'r'); place(0, 'k'); place(0, 'r');
  const black = rank.join('');
  return `${black}/pppppppp/8/8/8/8/PPPPPPPP/${black.toUpperCase()} w KQkq - 0 1`;
}

// A UCI process read line by line.
class Uci {
  constructor(path, args, name) {
    this.name = name;
    this.lines = [];
    this.waiters = [];
    this.exited = null;
    this.proc = spawn(path, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    let buffer = '';
    this.proc.stdout.on('data', (d) => {
      buffer += d;
      let at;
      while ((at = buffer.indexOf('\n')) >= 0) {
        this.lines.push(buffer.slice(0, at).replace(/\r$/, ''));
        buffer = buffer.slice(at + 1);
      }
      this.wake();
    });
    this.stderr = '';
    this.proc.stderr.on('data', (d) => { this.stderr += d; });
    this.proc.on('exit', (code, signal) => { this.exited = { code, signal }; this.wake(); });
    this.proc.stdin.on('error', () => {});
  }
  wake() { const w = this.waiters; this.waiters = []; w.forEach((f) => f()); }
  send(line) { this.proc.stdin.write(line + '\n'); }
  // Lines up to and including the first that satisfies done.
  async until(done, timeoutMs) {
    const start = Date.now();
    const got = [];
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift();
        got.push(line);
        if (done(line)) return got;
      }
      if (this.exited) throw new Error(`${this.name} ended (${JSON.stringify(this.exited)}): ${this.stderr}`);
      const left = timeoutMs - (Date.now() - start);
      if (left <= 0) throw new Error(`${this.name} hung: no answer in ${timeoutMs} ms after ${got.slice(-3).join(' | ')}`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => { clearTimeout(timer); resolve(); });
      });
    }
  }
  quit() { try { this.send('quit'); } catch (e) { /* already gone */ } setTimeout(() => this.proc.kill(), 2000).unref(); }
}

// The board as 64 letters, to tell castlings apart: the king taking its own rook.
function boardOf(fen) {
  const squares = [];
  for (const row of fen.split(' ')[0].split('/').reverse()) {
    for (const c of row) {
      if (c >= '1' && c <= '8') for (let i = 0; i < Number(c); ++i) squares.push(null);
      else squares.push(c);
    }
  }
  return squares;
}
function play(squares, text) {
  const sq = (s) => (s.charCodeAt(0) - 97) + 8 * (s.charCodeAt(1) - 49);
  const from = sq(text.slice(0, 2)), to = sq(text.slice(2, 4));
  const piece = squares[from], target = squares[to];
  const white = piece === piece.toUpperCase();
  if ((piece === 'K' && target === 'R') || (piece === 'k' && target === 'r')) {
    const base = white ? 0 : 56, short = to > from;
    squares[from] = null; squares[to] = null;
    squares[base + (short ? 6 : 2)] = piece; squares[base + (short ? 5 : 3)] = target;
    return true;
  }
  if ((piece === 'P' || piece === 'p') && from % 8 !== to % 8 && target === null) squares[white ? to - 8 : to + 8] = null;
  squares[to] = text.length === 5 ? (white ? text[4].toUpperCase() : text[4]) : piece;
  squares[from] = null;
  return false;
}

async function legalMoves(oracle, position) {
  oracle.send(position);
  oracle.send('go perft 1');
  const lines = await oracle.until((l) => l.startsWith('Nodes searched'), 20000);
  return new Set(lines.filter((l) => /^[a-h][1-8][a-h][1-8][qrbn]?: /.test(l)).map((l) => l.split(':')[0]));
}

async function playGame(args, index, rand) {
  const n = Math.floor(rand() * 960);
  const fen = startFen(n);
  const engines = [0, 1].map((side) => new Uci(args.engine, ['--standard-uci'], `engine ${side ? 'black' : 'white'}`));
  const oracle = new Uci(args.stockfish, [], 'stockfish');
  const moves = [];
  const squares = boardOf(fen);
  let castlings = 0;
  try {
    oracle.send('setoption name UCI_Chess960 value true');
    for (const e of engines) {
      e.send('uci');
      e.send('setoption name UCI_Chess960 value true');
      for (const o of args.options) {
        const [name, value] = o.split('=');
        e.send(`setoption name ${name} value ${value}`);
      }
      e.send('ucinewgame');
      e.send('isready');
      await e.until((l) => l === 'readyok', args.moveTimeoutMs);
    }
    for (let ply = 0; ply < args.maxPlies; ++ply) {
      const position = `position fen ${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}`;
      const legal = await legalMoves(oracle, position);
      if (legal.size === 0) return { n, plies: ply, castlings, end: 'no legal move' };
      const engine = engines[ply % 2];
      engine.send(position);
      const ponder = rand() < args.ponderRate;
      engine.send(ponder ? `go ponder nodes ${args.nodes}` : `go nodes ${args.nodes}`);
      if (ponder) engine.send('ponderhit');
      const lines = await engine.until((l) => l.startsWith('bestmove'), args.moveTimeoutMs);
      for (const l of lines)
        if (l.startsWith('info string')) throw new Error(`${engine.name}: ${l} after ${position}`);
      const words = lines[lines.length - 1].split(/\s+/);
      const best = words[1];
      if (!legal.has(best))
        throw new Error(`illegal move ${best} by ${engine.name} in game ${index} (start ${n}) after ${position}; legal: ${[...legal].join(' ')}`);
      if (play(squares, best)) ++castlings;
      moves.push(best);
    }
    return { n, plies: args.maxPlies, castlings, end: 'ply cap' };
  } finally {
    engines.forEach((e) => e.quit());
    oracle.quit();
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const rand = random(args.seed);
  // Each game's generator is drawn up front, so concurrency does not change the games.
  const seeds = Array.from({ length: args.games }, () => Math.floor(rand() * 4294967296));
  let next = 0, plies = 0, castlings = 0, failures = 0;
  const ends = {};
  async function worker() {
    while (next < args.games) {
      const index = next++;
      try {
        const r = await playGame(args, index, random(seeds[index]));
        plies += r.plies;
        castlings += r.castlings;
        ends[r.end] = (ends[r.end] || 0) + 1;
      } catch (e) {
        ++failures;
        console.error(`game ${index}: ${e.message}`);
      }
    }
  }
  await Promise.all(Array.from({ length: Math.max(1, args.concurrency) }, worker));
  console.log(`chess960 self-play: ${args.games} games, ${plies} plies, ${castlings} castlings, ` +
              `${failures} failed; endings ${JSON.stringify(ends)}`);
  process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.error(e.message); process.exit(2); });
