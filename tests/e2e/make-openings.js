#!/usr/bin/env node
'use strict';
// Makes the balanced start positions in openings/balanced.epd: random legal
// plies from the start position, kept only where Stockfish calls the position
// about level, so that match results measure the engines and not the openings.
//
// The committed file was made with (about 6 minutes of CPU; 13.5 minutes of wall
// time with two workers at nice 10 on a busy two-core machine):
//   node tests/e2e/make-openings.js --seed 20261217 --count 3000 --min-plies 6 --max-plies 10 \
//     --depth 10 --max-cp 60 --workers 2 --out tests/e2e/openings/balanced.epd
// with Stockfish 15.1 from Debian (/usr/games/stockfish), Threads 1, Hash 16 and
// "ucinewgame" before every position, so the same command gives the same file.
//
// Each candidate i draws its plies from its own seeded stream, so the list of
// candidates does not depend on the number of workers; the first COUNT accepted
// candidates in candidate order are written, one FEN per line.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Chess } = require('chess.js');
const { makeRng } = require('./referee.js');

const USAGE = `usage: make-openings.js [options]
  --seed S          seed of the random plies (default 1)
  --count N         positions to write (default 3000)
  --min-plies N     fewest random plies from the start position (default 6)
  --max-plies N     most random plies (default 10)
  --depth D         Stockfish "go depth D" per position (default 10)
  --max-cp CP       keep |score| <= CP centipawns, no mate (default 60)
  --workers K       Stockfish processes at once (default 1)
  --nice N          run Stockfish under "nice -n N" (default 10; 0 for none)
  --stockfish PATH  Stockfish binary (default /usr/games/stockfish, else stockfish on PATH)
  --out FILE        output file (default: standard output)`;

function parseArgs(argv) {
  const o = { seed: 1, count: 3000, minPlies: 6, maxPlies: 10, depth: 10, maxCp: 60, workers: 1, nice: 10, stockfish: null, out: null };
  const int = (name, v) => {
    if (!/^\d+$/.test(String(v))) throw new Error(`${name} needs a non-negative integer, got "${v}"`);
    return Number(v);
  };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const take = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    switch (arg) {
      case '--seed': o.seed = int(arg, take()); break;
      case '--count': o.count = int(arg, take()); break;
      case '--min-plies': o.minPlies = int(arg, take()); break;
      case '--max-plies': o.maxPlies = int(arg, take()); break;
      case '--depth': o.depth = int(arg, take()); break;
      case '--max-cp': o.maxCp = int(arg, take()); break;
      case '--workers': o.workers = Math.max(1, int(arg, take())); break;
      case '--nice': o.nice = int(arg, take()); break;
      case '--stockfish': o.stockfish = take(); break;
      case '--out': o.out = take(); break;
      case '-h': case '--help': o.help = true; break;
      default: throw new Error(`unknown argument "${arg}"`);
    }
  }
  if (o.minPlies > o.maxPlies) throw new Error('--min-plies must not exceed --max-plies');
  return o;
}

// Candidate i: MIN..MAX random legal plies; null if the line ends the game or
// the final position is in check (an opening must leave a normal move to make).
function candidate(seed, index, minPlies, maxPlies) {
  const rng = makeRng((Math.imul(seed >>> 0, 0x2c1b3c6d) ^ Math.imul(index + 1, 0x297a2d39)) >>> 0);
  const plies = minPlies + Math.floor(rng() * (maxPlies - minPlies + 1));
  const chess = new Chess();
  for (let p = 0; p < plies; p++) {
    // Sorted so the pick does not depend on the library's generation order.
    const moves = chess.moves({ verbose: true }).map((m) => m.lan).sort();
    if (moves.length === 0) return null;
    const m = moves[Math.floor(rng() * moves.length)];
    chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
  }
  if (chess.isGameOver() || chess.inCheck()) return null;
  return chess.fen();
}

// Stockfish's score for the side to move: { cp } or { mate }.
function parseScore(line) {
  const m = /\bscore (cp|mate) (-?\d+)(?: (lowerbound|upperbound))?/.exec(line);
  if (!m || m[3]) return null;
  return m[1] === 'cp' ? { cp: Number(m[2]) } : { mate: Number(m[2]) };
}

class Stockfish {
  constructor(binary, nice) {
    const [cmd, args] = nice > 0 ? ['nice', ['-n', String(nice), binary]] : [binary, []];
    this.proc = spawn(cmd, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buf = '';
    this.waiter = null;
    this.lastScore = null;
    this.proc.stdout.on('data', (d) => {
      const lines = (this.buf + d.toString('utf8')).split('\n');
      this.buf = lines.pop();
      for (const line of lines) this.line(line.trim());
    });
    this.proc.on('exit', (code, signal) => {
      if (this.waiter) this.waiter.reject(new Error(`stockfish exited (code ${code}, signal ${signal})`));
    });
  }

  line(l) {
    if (l.startsWith('info') && / score /.test(l)) this.lastScore = parseScore(l) || this.lastScore;
    if (this.waiter && this.waiter.match(l)) {
      const w = this.waiter;
      this.waiter = null;
      w.resolve(l);
    }
  }

  ask(commands, match) {
    return new Promise((resolve, reject) => {
      this.waiter = { match, resolve, reject };
      this.proc.stdin.write(commands.map((c) => c + '\n').join(''));
    });
  }

  async start() {
    await this.ask(['uci'], (l) => l === 'uciok');
    await this.ask(['setoption name Threads value 1', 'setoption name Hash value 16', 'isready'], (l) => l === 'readyok');
  }

  async evaluate(fen, depth) {
    await this.ask(['ucinewgame', 'isready'], (l) => l === 'readyok');
    this.lastScore = null;
    await this.ask([`position fen ${fen}`, `go depth ${depth}`], (l) => l.startsWith('bestmove'));
    return this.lastScore;
  }

  quit() {
    this.proc.stdin.end('quit\n');
  }
}

async function main() {
  let o;
  try {
    o = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`make-openings: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (o.help) { console.log(USAGE); return; }
  const binary = o.stockfish || (fs.existsSync('/usr/games/stockfish') ? '/usr/games/stockfish' : 'stockfish');

  const seen = new Set();
  let next = 0; // next candidate index to draw
  let drawn = 0;
  let accepted = 0;
  const kept = []; // [index, fen]
  const stats = { gameOverOrCheck: 0, duplicate: 0, mate: 0, unbalanced: 0 };
  const t0 = Date.now();

  // Next fresh candidate, skipping finished games, checks and repeats early.
  const draw = () => {
    for (;;) {
      const index = next++;
      const fen = candidate(o.seed, index, o.minPlies, o.maxPlies);
      if (!fen) { stats.gameOverOrCheck++; continue; }
      const key = fen.split(' ').slice(0, 4).join(' ');
      if (seen.has(key)) { stats.duplicate++; continue; }
      seen.add(key);
      drawn++;
      return { index, fen };
    }
  };

  const worker = async () => {
    const sf = new Stockfish(binary, o.nice);
    await sf.start();
    while (accepted < o.count) {
      const c = draw();
      const score = await sf.evaluate(c.fen, o.depth);
      if (!score) throw new Error(`no score for ${c.fen}`);
      if (score.mate !== undefined) stats.mate++;
      else if (Math.abs(score.cp) > o.maxCp) stats.unbalanced++;
      else { kept.push([c.index, c.fen]); accepted++; }
      if (drawn % 500 === 0) {
        process.stderr.write(`make-openings: ${drawn} evaluated, ${accepted} kept, ${((Date.now() - t0) / 1000).toFixed(0)} s\n`);
      }
    }
    sf.quit();
  };
  await Promise.all(Array.from({ length: o.workers }, worker));

  // Every drawn candidate has been evaluated, so the first COUNT kept ones in
  // candidate order are the same whatever the number of workers.
  kept.sort((a, b) => a[0] - b[0]);
  const text = kept.slice(0, o.count).map(([, fen]) => fen).join('\n') + '\n';
  if (o.out) {
    fs.mkdirSync(path.dirname(o.out), { recursive: true });
    fs.writeFileSync(o.out, text);
  } else {
    process.stdout.write(text);
  }
  process.stderr.write(`make-openings: wrote ${Math.min(o.count, kept.length)} positions from ${drawn} evaluated ` +
    `(rejected: ${stats.unbalanced} over ${o.maxCp} cp, ${stats.mate} mate scores; skipped before evaluation: ` +
    `${stats.gameOverOrCheck} ended or in check, ${stats.duplicate} repeats) in ${((Date.now() - t0) / 1000).toFixed(0)} s\n`);
}

if (require.main === module) {
  main().catch((e) => {
    console.error(`make-openings: ${e.stack || e}`);
    process.exit(1);
  });
}

module.exports = { candidate, parseScore };
