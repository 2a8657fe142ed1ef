#!/usr/bin/env node
'use strict';
// Independent UCI referee: plays an engine against itself, checking every
// move, clock and process with rules that do not come from the engine.

const { spawn, fork } = require('node:child_process');
const { performance } = require('node:perf_hooks');
const fs = require('node:fs');
const { Chess } = require('chess.js');

// ---------------------------------------------------------------- helpers

// BASE_MS+INC_MS, or MOVES/BASE_MS[+INC_MS] for a control that gives BASE_MS
// again every MOVES moves (the number of moves first, as in PGN's "40/600").
function parseTc(text) {
  const m = /^\s*(?:(\d+)\s*\/\s*)?(\d+)\s*(?:\+\s*(\d+)\s*)?$/.exec(String(text));
  if (!m) throw new Error(`bad time control "${text}" (want BASE_MS+INC_MS or MOVES/BASE_MS+INC_MS)`);
  const baseMs = Number(m[2]);
  const incMs = m[3] === undefined ? 0 : Number(m[3]);
  if (baseMs <= 0) throw new Error(`time control base must be > 0 ms: "${text}"`);
  if (m[1] === undefined) return { baseMs, incMs };
  const movesPerTc = Number(m[1]);
  if (movesPerTc <= 0) throw new Error(`moves per time control must be > 0: "${text}"`);
  return { baseMs, incMs, movesPerTc };
}

// Moves left in the current period for a side that has made movesMade moves
// (null without a repeating control): what "go ... movestogo N" tells it.
function movesToGo(movesMade, movesPerTc) {
  if (!movesPerTc) return null;
  return movesPerTc - (movesMade % movesPerTc);
}

// Fischer clock: the increment, and the next period's time when this move
// completes one, are only credited if the flag has not fallen.
function applyClock(remainingMs, elapsedMs, incMs, periodMs = 0) {
  const left = remainingMs - elapsedMs;
  if (left < 0) return { flagged: true, remainingMs: left };
  return { flagged: false, remainingMs: left + incMs + periodMs };
}

// What a sane engine might plan to spend on one move.
function moveBudget(remainingMs, incMs, toGo = null) {
  return incMs + remainingMs / (toGo || 60);
}

// What the standard dialect's time manager plans for one clock move, restated here
// so that the referee checks the engine against the plan, not against itself: the
// overhead off the clock, a reserve of 150 ms + 1/25 (a tenth before a control),
// the rest over the moves to go plus 3/4 of the increment. In sudden death the plan
// is at most a fifth of that rest, and the hard maximum five plans but at most a
// quarter of what the plan leaves; with a control ahead, two shares at most.
// rules 'v1' is the time manager before it predicted its iterations (no fifth, and
// the whole rest as hard maximum once the plan passed a fifth of it), for baselines.
function standardPlanMs(timeMs, incMs, toGo, gamePly, overheadMs, rules = 'v2') {
  const time = Math.floor(timeMs);
  const left = time - Math.max(overheadMs, 0);
  if (left <= 0) return { planned: 0, hard: 0 };
  const inc = Math.min(Math.max(incMs, 0), left);
  let reserve = Math.min(left, 150 + Math.floor(left / 25));
  if (toGo === 1 || toGo === 2) reserve = Math.max(reserve, Math.floor(time / 10));
  const usable = Math.max(left - reserve, 0);
  const horizon = toGo > 0 ? Math.min(toGo, 50) : Math.min(Math.max(40 - Math.floor(gamePly / 8), 25), 40);
  let planned = Math.min(usable, Math.floor(usable / horizon) + Math.floor(inc / 4) * 3);
  let hard;
  if (rules === 'v1') {
    hard = planned > Math.floor(usable / 5) ? usable : planned * 5;
  } else {
    if (!toGo) planned = Math.min(planned, Math.floor(usable / 5));
    hard = Math.min(planned * 5, planned + Math.floor((usable - planned) / 4));
  }
  if (toGo > 0) hard = Math.max(planned, Math.min(hard, Math.floor(usable / (horizon + 1)) * 2));
  return { planned, hard };
}

function standardHardMs(timeMs, incMs, toGo, gamePly, overheadMs, rules = 'v2') {
  return standardPlanMs(timeMs, incMs, toGo, gamePly, overheadMs, rules).hard;
}

// Plies since the game began, as a FEN's move number and side to move say.
function gamePlyOf(fen) {
  const fields = fen.split(' ');
  return Math.max(0, (Number(fields[5]) || 1) - 1) * 2 + (fields[1] === 'b' ? 1 : 0);
}

// min, 10th percentile, median, 90th percentile and max of a list of numbers.
function spread(values) {
  if (!values.length) return null;
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * (v.length - 1) + 0.5))];
  return { min: v[0], p10: at(0.1), median: at(0.5), p90: at(0.9), max: v[v.length - 1], count: v.length };
}

// Engines write "bestmove  e2e4", "bestmove e2e4 ponder e7e5", "bestmove 0000"
// or even a bare "bestmove"; runs of whitespace separate the fields.
function parseBestmove(line) {
  const tokens = String(line).trim().split(/\s+/);
  if (tokens[0] !== 'bestmove') return null;
  const move = tokens[1] === undefined ? '' : tokens[1];
  let ponder = null;
  if (tokens[2] === 'ponder' && tokens[3] !== undefined) ponder = tokens[3];
  return { move, ponder, isNull: move === '' || move === '0000' || move === '(none)' };
}

// The standard dialect's exact form: one space between fields, a move in long
// algebraic form (or 0000), an optional ponder move, nothing else.
const STRICT_BESTMOVE = /^bestmove (0000|[a-h][1-8][a-h][1-8][qrbn]?)( ponder [a-h][1-8][a-h][1-8][qrbn]?)?$/;

function isStrictBestmove(line) {
  return STRICT_BESTMOVE.test(line);
}

// Match score and Elo difference with a 95% interval from the per-game score
// variance (trinomial: win 1, draw 1/2, loss 0).
function eloFromResults(wins, draws, losses) {
  const n = wins + draws + losses;
  if (n === 0) return null;
  const score = (wins + draws / 2) / n;
  const elo = (s) => (s <= 0 ? -Infinity : s >= 1 ? Infinity : -400 * Math.log10(1 / s - 1));
  const variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n;
  const margin = 1.96 * Math.sqrt(variance / n);
  const lo = elo(score - margin);
  const hi = elo(score + margin);
  return { games: n, score, elo: elo(score), lo, hi, error: (hi - lo) / 2 };
}

// ---------------------------------------------------------------- pairs and SPRT
//
// Each opening is played twice with colours reversed, so the unit of the test is
// the pair: A scores 0, 1/2, 1, 3/2 or 2 points in it (pentanomial counts
// n[0..4], index = twice the points). Pairs are independent; the two games of a
// pair are not (same opening), and the pair variance accounts for that.

// Expected score of a side that is elo stronger (logistic Elo).
function logisticScore(elo) {
  return 1 / (1 + 10 ** (-elo / 400));
}

function logisticElo(score) {
  if (score <= 0) return -Infinity;
  if (score >= 1) return Infinity;
  return -400 * Math.log10(1 / score - 1);
}

// Mean and variance of the per-game score of a pair (points / 2).
function pairMoments(counts) {
  const n = counts.reduce((a, b) => a + b, 0);
  if (n <= 0) return null;
  let mean = 0;
  for (let k = 0; k < 5; k++) mean += (counts[k] * k) / 4;
  mean /= n;
  let variance = 0;
  for (let k = 0; k < 5; k++) variance += counts[k] * (k / 4 - mean) ** 2;
  return { n, mean, variance: variance / n };
}

// Elo of A with a 95% interval from the pair variance.
function pentanomialElo(counts) {
  const m = pairMoments(counts);
  if (!m) return null;
  // One pair has no spread to measure: no interval yet.
  const margin = m.n < 2 ? Infinity : 1.96 * Math.sqrt(m.variance / m.n);
  const lo = logisticElo(m.mean - margin);
  const hi = logisticElo(m.mean + margin);
  return { pairs: m.n, games: 2 * m.n, score: m.mean, elo: logisticElo(m.mean), lo, hi, error: (hi - lo) / 2 };
}

// Wald's bounds on the log-likelihood ratio: below lower accept H0, above upper H1.
function sprtBounds(alpha, beta) {
  return { lower: Math.log(beta / (1 - alpha)), upper: Math.log((1 - beta) / alpha) };
}

// Generalized SPRT: the log-likelihood ratio of the best pentanomial
// distribution with mean score s1 against the best one with mean s0, both fitted
// to the observed pairs (maximum likelihood under a mean constraint). For a
// narrow [elo0, elo1] it is about N (s1 - s0) (2 mean - s0 - s1) / (2 var), but
// unlike that normal approximation it stays sane on a handful of pairs, where
// the sample variance can be near zero.
function sprtLlr(counts, elo0, elo1) {
  const n = counts.reduce((a, b) => a + b, 0);
  if (n <= 0) return 0;
  return n * (meanConstrainedLogLik(counts, logisticScore(elo1)) - meanConstrainedLogLik(counts, logisticScore(elo0)));
}

// Per pair: max over distributions q on {0, 1/4, .., 1} with mean s of
// sum p_k log q_k, less the unconstrained maximum. The optimum is
// q_k = p_k / (1 + l (x_k - s)), where l maximises the concave
// sum p_k log(1 + l (x_k - s)) over [-1/(1-s), 1/s] (where every q_k >= 0);
// its derivative falls with l, so bisection finds the root or the edge.
function meanConstrainedLogLik(counts, s) {
  const n = counts.reduce((a, b) => a + b, 0);
  const terms = [];
  for (let k = 0; k < 5; k++) if (counts[k] > 0) terms.push([counts[k] / n, k / 4 - s]);
  const slope = (l) => terms.reduce((acc, [p, d]) => acc + (p * d) / (1 + l * d), 0);
  let lo = -1 / (1 - s);
  let hi = 1 / s;
  for (let i = 0; i < 200 && hi - lo > 1e-15 * Math.max(1, Math.abs(lo)); i++) {
    const mid = (lo + hi) / 2;
    if (slope(mid) > 0) lo = mid; else hi = mid;
  }
  const l = (lo + hi) / 2;
  return -terms.reduce((acc, [p, d]) => acc + p * Math.log(1 + l * d), 0);
}

function sprtDecision(llr, bounds) {
  if (llr >= bounds.upper) return 'H1';
  if (llr <= bounds.lower) return 'H0';
  return null;
}

// "elo0=0,elo1=50,alpha=0.05,beta=0.05"; alpha and beta default to 0.05.
function parseSprt(text) {
  const sprt = { elo0: null, elo1: null, alpha: 0.05, beta: 0.05 };
  for (const part of String(text).split(',')) {
    const m = /^\s*(elo0|elo1|alpha|beta)\s*=\s*(-?\d*\.?\d+)\s*$/.exec(part);
    if (!m) throw new Error(`--sprt wants elo0=E0,elo1=E1[,alpha=A,beta=B], got "${text}"`);
    sprt[m[1]] = Number(m[2]);
  }
  return checkSprt(sprt);
}

function checkSprt(sprt) {
  if (sprt.elo0 === null || sprt.elo1 === null) throw new Error('SPRT needs both elo0 and elo1');
  if (!(sprt.elo1 > sprt.elo0)) throw new Error(`SPRT needs elo1 > elo0, got elo0=${sprt.elo0} elo1=${sprt.elo1}`);
  for (const k of ['alpha', 'beta']) {
    if (!(sprt[k] > 0 && sprt[k] < 0.5)) throw new Error(`SPRT ${k} must be between 0 and 0.5, got ${sprt[k]}`);
  }
  return sprt;
}

// Pair results as games finish, in any order; a pair counts once both its games
// have a result (an aborted game leaves its pair out).
class PairTally {
  constructor(sprt) {
    this.sprt = sprt;
    this.bounds = sprt ? sprtBounds(sprt.alpha, sprt.beta) : null;
    this.counts = [0, 0, 0, 0, 0];
    this.halves = new Map();
    this.decision = null; // { verdict, llr, pairs } at the first crossing
  }

  // A's points in a finished game, or null if it has no result.
  static pointsOfA(game) {
    const aWhite = game.white === 'A';
    if (game.result === '1/2-1/2') return 0.5;
    if (game.result === '1-0') return aWhite ? 1 : 0;
    if (game.result === '0-1') return aWhite ? 0 : 1;
    return null;
  }

  // Returns true when this game completed a pair.
  add(game) {
    const pair = Math.floor(game.index / 2);
    const points = PairTally.pointsOfA(game);
    if (!this.halves.has(pair)) { this.halves.set(pair, points); return false; }
    const other = this.halves.get(pair);
    this.halves.delete(pair);
    if (points === null || other === null) return false;
    this.counts[Math.round(2 * (points + other))]++;
    if (this.sprt && !this.decision) {
      const llr = this.llr();
      const verdict = sprtDecision(llr, this.bounds);
      if (verdict) this.decision = { verdict, llr, pairs: this.pairs() };
    }
    return true;
  }

  pairs() { return this.counts.reduce((a, b) => a + b, 0); }

  llr() { return this.sprt ? sprtLlr(this.counts, this.sprt.elo0, this.sprt.elo1) : null; }
}

const signed = (x, digits = 1) => (Number.isFinite(x) ? `${x >= 0 ? '+' : ''}${x.toFixed(digits)}` : (x > 0 ? '+inf' : '-inf'));

function formatEloInterval(e) {
  const err = Number.isFinite(e.error) ? ` +/- ${e.error.toFixed(1)}` : '';
  return `Elo ${signed(e.elo)}${err} [${signed(e.lo)}, ${signed(e.hi)}] (95%)`;
}

// One line that a watcher of a long run (or "tail -f" of its log) can read.
function formatPairProgress(pt, games) {
  const parts = [`pairs ${pt.pairs()}`, `games ${games}`, `penta [${pt.counts.join(' ')}]`];
  const e = pentanomialElo(pt.counts);
  if (e) parts.push(`score ${(100 * e.score).toFixed(1)}%`, formatEloInterval(e));
  if (pt.sprt) parts.push(`LLR ${pt.llr().toFixed(2)} [${pt.bounds.lower.toFixed(2)}, ${pt.bounds.upper.toFixed(2)}]`);
  return `${pt.sprt ? 'sprt' : 'pairs'}: ${parts.join(', ')}`;
}

function formatSprtSummary(pt) {
  const s = pt.sprt;
  const lines = [];
  lines.push('=== SPRT ===');
  lines.push(`hypotheses:       H0 elo ${s.elo0}, H1 elo ${s.elo1} (logistic Elo of A over B), alpha ${s.alpha}, beta ${s.beta}`);
  lines.push(`LLR:              ${pt.llr().toFixed(3)} (bounds ${pt.bounds.lower.toFixed(3)}, ${pt.bounds.upper.toFixed(3)})`);
  lines.push(`pentanomial:      ${pt.counts.join(' ')} (A scored 0, 1/2, 1, 3/2, 2 points in a pair; ${pt.pairs()} pairs)`);
  const e = pentanomialElo(pt.counts);
  if (e) lines.push(`Elo of A (pairs): ${formatEloInterval(e)}, score ${(100 * e.score).toFixed(1)}%`);
  const d = pt.decision;
  if (!d) lines.push('SPRT: no decision (maximum number of games reached)');
  else {
    const what = d.verdict === 'H1' ? `H1 accepted: A is stronger by about ${s.elo1} Elo rather than ${s.elo0}`
      : `H0 accepted: A is not stronger by ${s.elo1} Elo (closer to ${s.elo0})`;
    lines.push(`SPRT: ${what} (LLR ${d.llr.toFixed(3)} crossed after ${d.pairs} pairs)`);
  }
  return lines.join('\n');
}

function isWarningLine(line) {
  return /^\s*(Unknown command|error|Error)/.test(line);
}

// Strict check: UCI long algebraic must match a legal move exactly, so a
// missing or unneeded promotion letter is illegal too.
function findLegalMove(chess, text, legalMoves = chess.moves({ verbose: true })) {
  if (!/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(text)) return null;
  for (const m of legalMoves) {
    if (m.lan === text) return m;
  }
  return null;
}

// mulberry32: tiny, well-mixed, and reproducible across Node versions.
function makeRng(seed) {
  let a = (Number(seed) >>> 0) || 0;
  return function rng() {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Random legal plies that never finish the game by themselves.
function makeOpening(seed, gameIndex, maxPlies = 6) {
  const rng = makeRng((Math.imul(Number(seed) >>> 0, 0x9e3779b1) ^ Math.imul(gameIndex + 1, 0x85ebca6b)) >>> 0);
  const count = Math.floor(rng() * (maxPlies + 1));
  const chess = new Chess();
  const moves = [];
  for (let i = 0; i < count; i++) {
    // Sort so the choice does not depend on the library's generation order.
    const candidates = chess.moves({ verbose: true }).sort((x, y) => (x.lan < y.lan ? -1 : 1));
    let picked = null;
    while (candidates.length && !picked) {
      const [m] = candidates.splice(Math.floor(rng() * candidates.length), 1);
      chess.move({ from: m.from, to: m.to, promotion: m.promotion });
      if (chess.isGameOver()) chess.undo();
      else picked = m.lan;
    }
    if (!picked) break;
    moves.push(picked);
  }
  return moves;
}

// An opening file: one FEN (or EPD: four fields and operations) a line; blank
// lines and lines starting with "#" are skipped.
function parseOpenings(text, name = 'openings') {
  const fens = [];
  String(text).split('\n').forEach((raw, i) => {
    const line = raw.trim();
    if (!line || line.startsWith('#')) return;
    const f = line.split(/\s+/);
    const counters = /^\d+$/.test(f[4] || '') && /^\d+$/.test(f[5] || '') ? f.slice(4, 6) : ['0', '1'];
    const fen = [...f.slice(0, 4), ...counters].join(' ');
    try {
      const chess = new Chess(fen);
      if (chess.isGameOver()) throw new Error('the game is already over');
    } catch (e) {
      throw new Error(`${name}:${i + 1}: bad position "${line}": ${e.message}`);
    }
    fens.push(fen);
  });
  if (fens.length === 0) throw new Error(`${name}: no positions`);
  return fens;
}

// Fisher-Yates with the match seed: a run takes its openings in an order of its own.
function shuffled(list, seed) {
  const rng = makeRng((Math.imul(Number(seed) >>> 0, 0x3c6ef372) ^ 0x5be0cd19) >>> 0);
  const out = list.slice();
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(rng() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

// Whether the engine's last info line before its answer gave a mate score.
function lastInfoProvesMate(engine) {
  const lines = engine.tail.list();
  for (let i = lines.length - 1; i >= 0; i--) {
    if (!lines[i].startsWith('< info ')) continue;
    return / score mate -?\d+/.test(lines[i]);
  }
  return false;
}

// The depth of the engine's last info line that gave one, before its answer (0: none).
function lastInfoDepth(engine) {
  const lines = engine.tail.list();
  for (let i = lines.length - 1; i >= 0; i--) {
    if (!lines[i].startsWith('< info ')) continue;
    const m = / depth (\d+)/.exec(lines[i]);
    if (m) return Number(m[1]);
  }
  return 0;
}

class RingBuffer {
  constructor(size) { this.size = size; this.items = []; }
  push(x) { this.items.push(x); if (this.items.length > this.size) this.items.shift(); }
  list() { return this.items.slice(); }
}

// ---------------------------------------------------------------- engine

class EngineError extends Error {
  constructor(kind, message) { super(message); this.kind = kind; }
}

const liveEngines = new Set();

class Engine {
  constructor(path, args, label, onWarning) {
    this.label = label;
    this.tail = new RingBuffer(40);
    this.exitInfo = null;
    this.quitting = false;
    this.killedByUs = false;
    this.crashReported = false;
    this.waiter = null;
    this.expectBestmove = false;
    this.buf = { out: '', err: '' };
    this.onWarning = onWarning;
    this.exited = new Promise((resolve) => { this._resolveExit = resolve; });

    this.proc = spawn(path, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    liveEngines.add(this);
    this.proc.stdin.on('error', () => {}); // EPIPE after a crash shows up as an exit instead
    this.proc.stdout.on('data', (d) => this._data('out', d, performance.now()));
    this.proc.stderr.on('data', (d) => this._data('err', d, performance.now()));
    this.proc.on('error', (e) => this._exit(null, null, e.message));
    this.proc.on('exit', (code, signal) => this._exit(code, signal, null));
  }

  _data(stream, chunk, at) {
    const text = this.buf[stream] + chunk.toString('utf8');
    const lines = text.split('\n');
    this.buf[stream] = lines.pop();
    for (let line of lines) {
      line = line.replace(/\r$/, '');
      this.tail.push(`${stream === 'out' ? '<' : '!'} ${line}`);
      if (isWarningLine(line)) this.onWarning(this, line);
      if (stream !== 'out') continue;
      if (this.waiter && this.waiter.match(line)) {
        const w = this.waiter;
        this.waiter = null;
        clearTimeout(w.timer);
        w.resolve({ line, at });
      } else if (/^\s*bestmove(\s|$)/.test(line)) {
        this.onWarning(this, `unexpected bestmove while not searching: ${line}`);
      }
    }
  }

  _exit(code, signal, errorText) {
    if (this.exitInfo) return;
    this.exitInfo = { code, signal, errorText };
    liveEngines.delete(this);
    this.tail.push(`# exited code=${code} signal=${signal}${errorText ? ' error=' + errorText : ''}`);
    if (this.waiter) {
      const w = this.waiter;
      this.waiter = null;
      clearTimeout(w.timer);
      w.reject(new EngineError('crash', `${this.label} ${this.describeExit()} while waiting for "${w.what}"`));
    }
    this._resolveExit(this.exitInfo);
  }

  describeExit() {
    const e = this.exitInfo;
    if (!e) return 'is running';
    if (e.errorText) return `failed to start (${e.errorText})`;
    if (e.signal) return `was killed by ${e.signal}`;
    return `exited with code ${e.code}`;
  }

  send(text) {
    this.tail.push(`> ${text}`);
    if (!this.exitInfo) this.proc.stdin.write(text + '\n');
  }

  // Resolves with the first stdout line satisfying match, written after now.
  waitFor(what, match, timeoutMs) {
    if (this.exitInfo) {
      return Promise.reject(new EngineError('crash', `${this.label} ${this.describeExit()} before "${what}"`));
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiter = null;
        reject(new EngineError('hang', `${this.label} gave no "${what}" within ${Math.round(timeoutMs)} ms`));
      }, timeoutMs);
      this.waiter = { what, match, resolve, reject, timer };
    });
  }

  // Gives the pending wait a fresh deadline, counted from now.
  rearm(timeoutMs) {
    const w = this.waiter;
    if (!w) return;
    clearTimeout(w.timer);
    w.timer = setTimeout(() => {
      if (this.waiter !== w) return;
      this.waiter = null;
      w.reject(new EngineError('hang', `${this.label} gave no "${w.what}" within ${Math.round(timeoutMs)} ms`));
    }, timeoutMs);
  }

  async handshake(options, timeoutMs) {
    this.send('uci');
    await this.waitFor('uciok', (l) => l.trim() === 'uciok', timeoutMs);
    for (const [name, value] of options) this.send(`setoption name ${name} value ${value}`);
    this.send('isready');
    await this.waitFor('readyok', (l) => l.trim() === 'readyok', timeoutMs);
    this.send('ucinewgame');
    this.send('isready');
    await this.waitFor('readyok', (l) => l.trim() === 'readyok', timeoutMs);
  }

  kill() {
    if (this.exitInfo) return;
    this.killedByUs = true;
    try { this.proc.kill('SIGKILL'); } catch (_) { /* already gone */ }
  }

  // Returns a problem description, or null if it left cleanly on "quit".
  async quit(graceMs) {
    if (this.killedByUs) { await this.exited; return null; }
    if (this.exitInfo) return null;
    this.quitting = true;
    this.send('quit');
    let timer;
    const timedOut = await Promise.race([
      this.exited.then(() => false),
      new Promise((r) => { timer = setTimeout(() => r(true), graceMs); }),
    ]);
    clearTimeout(timer);
    if (timedOut) {
      this.kill();
      await this.exited;
      return { kind: 'hang', message: `${this.label} did not exit within ${graceMs} ms of "quit"` };
    }
    const e = this.exitInfo;
    if (e.signal || e.code !== 0) {
      return { kind: 'crash', message: `${this.label} ${this.describeExit()} after "quit"` };
    }
    return null;
  }
}

// ---------------------------------------------------------------- game

const FAILURE_KINDS = ['illegal', 'missing', 'time', 'crash', 'hang', 'protocol'];

const isBestmoveLine = (l) => /^\s*bestmove(\s|$)/.test(l);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Which binary sits on which side. With a second engine the colours alternate
// and each pair of games shares one opening, so neither side gets the better half.
// An opening file pairs games even when one binary plays both sides.
function seating(opts, gameIndex) {
  const paired = Math.floor(gameIndex / 2);
  if (!opts.engineB) return { w: 'A', b: 'A', openingIndex: opts.openingFens ? paired : gameIndex };
  const aWhite = gameIndex % 2 === 0;
  return { w: aWhite ? 'A' : 'B', b: aWhite ? 'B' : 'A', openingIndex: paired };
}

// Each side's binary, arguments, dialect and options: the shared --protocol and
// --option, then that side's own.
function engineCommand(opts, seat) {
  const b = seat === 'B';
  return {
    path: b ? opts.engineB : opts.engine,
    args: b ? opts.engineBArgs : opts.engineArgs,
    protocol: (b ? opts.protocolB : opts.protocolA) || opts.protocol,
    options: [...opts.options, ...((b ? opts.optionsB : opts.optionsA) || [])],
  };
}

// The restated time manager a seat's plan is measured against.
function timeRules(opts, seat) {
  return (seat === 'B' ? opts.timeRulesB : opts.timeRulesA) || 'v2';
}

// The engine's Move Overhead: the one the side sets, else its default of 50 ms.
function moveOverhead(command) {
  const set = command.options.filter(([n]) => n.toLowerCase() === 'move overhead').pop();
  return set ? Number(set[1]) : 50;
}

function movesPerTc(opts) {
  return opts.movesPerTc || opts.tc.movesPerTc || 0;
}

async function playGame(opts, gameIndex, log) {
  const seats = seating(opts, gameIndex);
  // Each side's own control: B may be given another one (time odds).
  const tcOf = (side) => (seats[side] === 'B' && opts.tcB ? opts.tcB : opts.tc);
  const baseOf = (side) => tcOf(side).baseMs;
  const incOf = (side) => tcOf(side).incMs;
  const startFen = opts.openingFens ? opts.openingFens[seats.openingIndex % opts.openingFens.length] : null;
  const opening = startFen ? [] : makeOpening(opts.seed, seats.openingIndex, opts.openingPlies);
  const chess = startFen ? new Chess(startFen) : new Chess();
  for (const m of opening) chess.move(m);
  const moves = opening.slice();
  const perTc = movesPerTc(opts);
  // Its own stream, so stop and ponder traffic never changes the openings.
  const rng = makeRng((Math.imul(Number(opts.seed) >>> 0, 0x27d4eb2f) ^ Math.imul(gameIndex + 1, 0x165667b1)) >>> 0);
  const game = {
    index: gameIndex,
    opening,
    moves,
    result: '*',
    reason: '',
    failures: [],
    warnings: [],
    slowest: [],
    hardMoves: [],
    clockAt40: {},
    clockLeft: null,
    tails: null,
    startFen,
    white: seats.w,
    black: seats.b,
    traffic: { stop: 0, ponderhit: 0, pondermiss: 0 },
  };
  const clocks = { w: baseOf('w'), b: baseOf('b') };
  const made = { w: 0, b: 0 }; // moves each side has made, for the repeating control
  const commands = { w: engineCommand(opts, seats.w), b: engineCommand(opts, seats.b) };
  const strict = { w: commands.w.protocol === 'standard', b: commands.b.protocol === 'standard' };
  const onWarning = (engine, line) => {
    game.warnings.push(`${engine.label}: ${line}`);
    log(`  warning game ${gameIndex + 1} ${engine.label}: ${line}`);
  };
  const label = (side) => {
    const colour = side === 'w' ? 'white' : 'black';
    return opts.engineB ? `${colour}[${seats[side]}]` : colour;
  };
  const spawnSide = (side) => new Engine(commands[side].path, commands[side].args, label(side), onWarning);
  const engines = { w: spawnSide('w'), b: spawnSide('b') };
  const fail = (kind, message, side) => {
    game.failures.push({ kind, message, ply: moves.length + 1 });
    if (side && game.result === '*') {
      game.result = side === 'w' ? '0-1' : '1-0';
      game.reason = kind === 'time' ? 'time forfeit' : `${kind} by ${side === 'w' ? 'white' : 'black'}`;
    }
  };
  const engineFailed = (e, engine, side, ply) => {
    if (!(e instanceof EngineError)) throw e;
    // A hung engine is killed now so "quit" does not count it twice.
    if (e.kind === 'hang') engine.kill();
    if (e.kind === 'crash') engine.crashReported = true;
    fail(e.kind, `ply ${ply}: ${e.message}`, side);
  };
  // mover: the side whose move the search is for (the other one when pondering).
  const goCommand = (ponder, mover) => {
    const p = ponder ? 'ponder ' : '';
    if (opts.movetimeMs) return `go ${p}movetime ${opts.movetimeMs}`;
    const toGo = movesToGo(made[mover], perTc);
    return `go ${p}wtime ${Math.max(0, Math.floor(clocks.w))} btime ${Math.max(0, Math.floor(clocks.b))} winc ${incOf('w')} binc ${incOf('b')}` +
      (toGo ? ` movestogo ${toGo}` : '');
  };
  const positionCommand = (list) => {
    const from = startFen ? `position fen ${startFen}` : 'position startpos';
    return list.length ? `${from} moves ${list.join(' ')}` : from;
  };
  // A stopped search must answer at once, and not before it was told.
  const stoppedInTime = (got, engine, side, ply, sentAt, what) => {
    if (got.at < sentAt) {
      fail('protocol', `ply ${ply}: ${engine.label} sent "${got.line}" before ${what}`, side);
      return false;
    }
    const late = got.at - sentAt;
    if (late > opts.stopMarginMs) {
      fail('time', `ply ${ply}: ${engine.label} answered ${what} after ${late.toFixed(1)} ms (limit ${opts.stopMarginMs} ms)`, side);
      return false;
    }
    return true;
  };
  const wellFormed = (got, engine, side, ply) => {
    if (!strict[side] || isStrictBestmove(got.line)) return true;
    fail('protocol', `ply ${ply}: ${engine.label} answered "${got.line}", not "bestmove <move> [ponder <move>]"`, side);
    return false;
  };

  // Per side: that engine thinking on the reply it expects while the other moves.
  const pondering = { w: null, b: null };
  const endPondering = async (side, ply) => {
    const p = pondering[side];
    pondering[side] = null;
    game.traffic.pondermiss++;
    const sentAt = performance.now();
    p.engine.send('stop');
    p.engine.rearm(opts.stopMarginMs + opts.hangMarginMs);
    let got;
    try {
      got = await p.reply;
    } catch (e) {
      if (p.engine.crashReported) return false;
      engineFailed(e, p.engine, p.side, ply);
      return false;
    }
    if (!stoppedInTime(got, p.engine, p.side, ply, sentAt, '"stop" of a ponder search')) return false;
    if (!wellFormed(got, p.engine, p.side, ply)) return false;
    // The answer is thrown away, but it must still be a legal move there.
    const there = startFen ? new Chess(startFen) : new Chess();
    for (const m of p.moves) there.move(m);
    const parsed = parseBestmove(got.line);
    if (parsed.isNull) {
      fail('missing', `ply ${ply}: ${p.engine.label} answered "${got.line}" to a stopped ponder search`, p.side);
      return false;
    }
    if (!findLegalMove(there, parsed.move)) {
      fail('illegal', `ply ${ply}: ${p.engine.label} played "${parsed.move}" in ${there.fen()} (stopped ponder search)`, p.side);
      return false;
    }
    return true;
  };

  try {
    const started = await Promise.allSettled([
      engines.w.handshake(commands.w.options, opts.handshakeMs),
      engines.b.handshake(commands.b.options, opts.handshakeMs),
    ]);
    for (const [i, s] of started.entries()) {
      if (s.status === 'fulfilled') continue;
      if (!(s.reason instanceof EngineError)) throw s.reason;
      const engine = i === 0 ? engines.w : engines.b;
      if (s.reason.kind === 'hang') engine.kill();
      if (s.reason.kind === 'crash') engine.crashReported = true;
      fail(s.reason.kind, `during start-up: ${s.reason.message}`, null);
      game.result = 'aborted';
      game.reason = 'start-up failure';
    }

    while (game.result === '*') {
      // One move generation per ply keeps the referee's own CPU use low.
      const legalMoves = chess.moves({ verbose: true });
      if (legalMoves.length === 0) {
        if (chess.inCheck()) {
          game.result = chess.turn() === 'w' ? '0-1' : '1-0';
          game.reason = 'checkmate';
        } else {
          game.result = '1/2-1/2';
          game.reason = 'stalemate';
        }
        break;
      }
      if (chess.isInsufficientMaterial()) { game.result = '1/2-1/2'; game.reason = 'insufficient material'; break; }
      if (chess.isThreefoldRepetition()) { game.result = '1/2-1/2'; game.reason = 'threefold repetition'; break; }
      if (chess.isDrawByFiftyMoves()) { game.result = '1/2-1/2'; game.reason = 'fifty-move rule'; break; }
      if (moves.length >= opts.maxPlies) { game.result = '1/2-1/2'; game.reason = 'ply cap'; break; }

      // An idle engine that dies still breaks the game.
      for (const side of ['w', 'b']) {
        if (engines[side].exitInfo && !engines[side].crashReported && game.result === '*') {
          engines[side].crashReported = true;
          fail('crash', `${engines[side].label} ${engines[side].describeExit()} mid-game`, side);
        }
      }
      if (game.result !== '*') break;

      const side = chess.turn();
      const engine = engines[side];
      const remaining = clocks[side];
      const ply = moves.length + 1;
      const thinkMs = opts.movetimeMs || remaining;

      let reply = null;
      let t0 = 0;
      let kind = 'go';
      let stopSentAt = 0;
      let stopMovetime = false;
      if (pondering[side]) {
        if (pondering[side].ponderMove === moves[moves.length - 1]) {
          kind = 'ponderhit';
          game.traffic.ponderhit++;
          reply = pondering[side].reply;
          pondering[side] = null;
          t0 = performance.now();
          engine.send('ponderhit');
          engine.rearm(thinkMs + opts.hangMarginMs);
        } else if (!(await endPondering(side, ply))) {
          break;
        }
      }
      if (!reply) {
        const stopThisMove = opts.stopRate > 0 && rng() < opts.stopRate;
        reply = engine.waitFor('bestmove', isBestmoveLine, thinkMs + opts.hangMarginMs);
        reply.catch(() => {}); // awaited below; a crash while we sleep must not go unhandled
        engine.send(positionCommand(moves));
        t0 = performance.now();
        if (stopThisMove) {
          // A search with no end of its own, stopped after a short random while
          // that stays inside the mover's budget.
          kind = 'stop';
          game.traffic.stop++;
          const room = opts.movetimeMs || moveBudget(remaining, incOf(side), movesToGo(made[side], perTc));
          const delay = 1 + rng() * Math.max(0, Math.min(250, room - 1));
          stopMovetime = rng() >= 0.5;
          engine.send(stopMovetime ? 'go movetime 600000' : 'go infinite');
          await sleep(delay);
          stopSentAt = performance.now();
          engine.send('stop');
          engine.rearm(opts.stopMarginMs + opts.hangMarginMs);
        } else {
          engine.send(goCommand(false, side));
        }
      }
      let got;
      try {
        got = await reply;
      } catch (e) {
        engineFailed(e, engine, side, ply);
        break;
      }
      // A movetime search may end by itself once it has proven a mate or reached its
      // depth limit (in an exhausted position its depths take no time); only an
      // infinite one must wait for "stop".
      const provenEarly = kind === 'stop' && stopMovetime && got.at < stopSentAt &&
        (lastInfoProvesMate(engine) || lastInfoDepth(engine) >= opts.depthLimit);
      if (kind === 'stop' && !provenEarly && !stoppedInTime(got, engine, side, ply, stopSentAt, '"stop"')) break;
      if (kind === 'ponderhit' && got.at < t0) {
        fail('protocol', `ply ${ply}: ${engine.label} sent "${got.line}" while pondering, before "ponderhit"`, side);
        break;
      }
      const elapsed = got.at - t0;
      const toGo = movesToGo(made[side], perTc);
      const budget = opts.movetimeMs || moveBudget(remaining, incOf(side), toGo);
      game.slowest.push({ ply, side, elapsed, budget, ratio: elapsed / budget, over: elapsed - budget });
      // A standard engine's clock move against its own hard maximum (a ponderhit's
      // time counts from "go ponder", so those are left out).
      if (!opts.movetimeMs && kind === 'go' && commands[side].protocol === 'standard') {
        const { planned, hard } = standardPlanMs(remaining, incOf(side), toGo, gamePlyOf(chess.fen()),
          moveOverhead(commands[side]), timeRules(opts, seats[side]));
        game.hardMoves.push({ seat: seats[side], ply, side, elapsed, planned, hard, over: elapsed - hard });
      }

      let flagged = false;
      if (opts.movetimeMs) {
        const limit = opts.movetimeMs + opts.movetimeMarginMs;
        if (kind !== 'stop' && elapsed > limit) {
          flagged = true;
          fail('time', `ply ${ply}: ${engine.label} used ${elapsed.toFixed(1)} ms of movetime ${opts.movetimeMs} ms (limit ${limit} ms)`, side);
        }
      } else {
        // The last move of a period brings the next period's time.
        const clock = applyClock(remaining, elapsed, incOf(side), toGo === 1 ? baseOf(side) : 0);
        clocks[side] = clock.remainingMs;
        // The clock at move 40 tells whether a sudden-death game was spent too early.
        if (made[side] + 1 === 40 && !clock.flagged) game.clockAt40[seats[side]] = clock.remainingMs / baseOf(side);
        if (clock.flagged) {
          flagged = true;
          fail('time', `ply ${ply}: ${engine.label} used ${elapsed.toFixed(1)} ms with ${remaining.toFixed(1)} ms left`, side);
        }
      }
      if (!wellFormed(got, engine, side, ply)) break;
      const parsed = parseBestmove(got.line);
      if (parsed.isNull) {
        fail('missing', `ply ${ply}: ${engine.label} answered "${got.line}" with ${legalMoves.length} legal moves available`, side);
        break;
      }
      const legal = findLegalMove(chess, parsed.move, legalMoves);
      if (!legal) {
        fail('illegal', `ply ${ply}: ${engine.label} played "${parsed.move}" in ${chess.fen()}`, side);
        break;
      }
      if (flagged) break;
      chess.move({ from: legal.from, to: legal.to, promotion: legal.promotion });
      moves.push(legal.lan);
      made[side]++;

      if (parsed.ponder !== null) {
        const ponderMove = findLegalMove(chess, parsed.ponder);
        if (!ponderMove) {
          fail('illegal', `ply ${ply}: ${engine.label} gave ponder move "${parsed.ponder}" after ${legal.lan} in ${chess.fen()}`, side);
          break;
        }
        const probe = new Chess(chess.fen());
        probe.move({ from: ponderMove.from, to: ponderMove.to, promotion: ponderMove.promotion });
        if (opts.ponderRate > 0 && !probe.isGameOver() && moves.length + 1 < opts.maxPlies && rng() < opts.ponderRate) {
          const other = side === 'w' ? 'b' : 'w';
          const ponderMoves = [...moves, ponderMove.lan];
          const preply = engine.waitFor('bestmove', isBestmoveLine,
            (opts.movetimeMs || clocks[other]) + 2 * opts.hangMarginMs + opts.stopMarginMs);
          preply.catch(() => {});
          engine.send(positionCommand(ponderMoves));
          engine.send(goCommand(true, side));
          pondering[side] = { side, engine, ponderMove: ponderMove.lan, moves: ponderMoves, reply: preply };
        }
      }
    }
    // A game that ends while an engine ponders: stop it, its answer is checked and dropped.
    for (const side of ['w', 'b']) {
      if (pondering[side] && !pondering[side].engine.exitInfo) await endPondering(side, moves.length + 1);
    }
  } finally {
    for (const side of ['w', 'b']) {
      const e = engines[side];
      // Catches an engine that died right after the final move.
      if (e.exitInfo && !e.quitting && !e.killedByUs && !e.crashReported) {
        e.crashReported = true;
        fail('crash', `${e.label} ${e.describeExit()} during the game`, game.result === '*' ? side : null);
      }
    }
    const quitProblems = await Promise.all([engines.w.quit(opts.quitGraceMs), engines.b.quit(opts.quitGraceMs)]);
    for (const p of quitProblems) if (p) fail(p.kind, p.message, null);
    for (const e of [engines.w, engines.b]) { e.kill(); await e.exited; }
    game.finalFen = chess.fen();
    if (!opts.movetimeMs) game.clockLeft = { [seats.w]: clocks.w, [seats.b]: clocks.b };
    if (game.failures.length) {
      game.tails = { white: engines.w.tail.list(), black: engines.b.tail.list() };
    }
  }
  return game;
}

// ---------------------------------------------------------------- match

function formatGameLine(game, total) {
  const fails = game.failures.length
    ? ` FAIL[${game.failures.map((f) => f.kind).join(',')}]`
    : '';
  const warn = game.warnings.length ? ` warnings=${game.warnings.length}` : '';
  const seats = game.white && game.white !== game.black ? ` (white ${game.white}, black ${game.black})` : '';
  const opening = game.startFen ? `opening fen ${game.startFen}` : `opening [${game.opening.join(' ')}]`;
  return `game ${game.index + 1}/${total}${seats}: ${game.result} (${game.reason}) ${game.moves.length} plies,` +
    ` ${opening}${fails}${warn}`;
}

function formatFailureDetail(game) {
  const out = [];
  out.push(`--- failure detail, game ${game.index + 1} ---`);
  for (const f of game.failures) out.push(`  ${f.kind}: ${f.message}`);
  out.push(`  moves: ${game.moves.join(' ') || '(none)'}`);
  out.push(`  position: ${game.startFen ? `fen ${game.startFen}` : 'startpos'} moves ${game.moves.join(' ')}`);
  out.push(`  fen: ${game.finalFen}`);
  if (game.tails) {
    for (const side of ['white', 'black']) {
      out.push(`  last lines of ${side} engine (> sent, < stdout, ! stderr):`);
      for (const l of game.tails[side]) out.push(`    ${l}`);
    }
  }
  return out.join('\n');
}

function emptyTally() {
  return {
    games: 0,
    whiteWins: {},
    blackWins: {},
    draws: {},
    aborted: 0,
    failures: Object.fromEntries(FAILURE_KINDS.map((k) => [k, 0])),
    warnings: 0,
    traffic: { stop: 0, ponderhit: 0, pondermiss: 0 },
    match: { wins: 0, draws: 0, losses: 0 },
    twoEngines: false,
    worstRatio: null,
    worstOver: null,
    worstHard: {},
    clockLeft: {},
    clockReport: {},
  };
}

// A seat's clock moves of one game: how many, how many reached the hard maximum (the
// engine answers there when a depth could not finish), and the time used and planned.
function clockMovesOf(game, seat) {
  const moves = game.hardMoves.filter((m) => m.seat === seat && m.hard > 0);
  return {
    moves: moves.length,
    atHard: moves.filter((m) => m.elapsed >= m.hard).length,
    used: moves.reduce((a, m) => a + m.elapsed, 0),
    planned: moves.reduce((a, m) => a + m.planned, 0),
  };
}

function addToTally(t, game) {
  t.games++;
  const bump = (obj) => { obj[game.reason] = (obj[game.reason] || 0) + 1; };
  if (game.result === '1-0') bump(t.whiteWins);
  else if (game.result === '0-1') bump(t.blackWins);
  else if (game.result === '1/2-1/2') bump(t.draws);
  else t.aborted++;
  for (const f of game.failures) t.failures[f.kind]++;
  t.warnings += game.warnings.length;
  for (const k of Object.keys(t.traffic)) t.traffic[k] += (game.traffic && game.traffic[k]) || 0;
  // Engine A's results when two engines play.
  if (game.white && game.white !== game.black) {
    t.twoEngines = true;
    const aWhite = game.white === 'A';
    if (game.result === '1/2-1/2') t.match.draws++;
    else if (game.result === '1-0') t.match[aWhite ? 'wins' : 'losses']++;
    else if (game.result === '0-1') t.match[aWhite ? 'losses' : 'wins']++;
  }
  for (const m of game.hardMoves) {
    const w = t.worstHard[m.seat];
    if (!w || m.over > w.over) t.worstHard[m.seat] = { ...m, game: game.index + 1 };
  }
  for (const seat of new Set(game.hardMoves.map((m) => m.seat))) {
    const r = (t.clockReport[seat] = t.clockReport[seat] || { moves: 0, atHard: 0, used: 0, planned: 0, ratios: [], at40: [] });
    const g = clockMovesOf(game, seat);
    r.moves += g.moves;
    r.atHard += g.atHard;
    r.used += g.used;
    r.planned += g.planned;
    if (g.planned > 0) r.ratios.push(g.used / g.planned);
    if (game.clockAt40[seat] !== undefined) r.at40.push(game.clockAt40[seat]);
  }
  if (game.clockLeft && game.result !== 'aborted') {
    for (const [seat, ms] of Object.entries(game.clockLeft)) (t.clockLeft[seat] = t.clockLeft[seat] || []).push(ms);
  }
  for (const s of game.slowest) {
    const where = { game: game.index + 1, ply: s.ply, side: s.side, elapsed: s.elapsed, budget: s.budget };
    if (!t.worstRatio || s.ratio > t.worstRatio.ratio) t.worstRatio = { ...where, ratio: s.ratio };
    if (!t.worstOver || s.over > t.worstOver.over) t.worstOver = { ...where, over: s.over };
  }
}

function failureCount(t) {
  return FAILURE_KINDS.reduce((n, k) => n + t.failures[k], 0);
}

function formatTally(t, pairs = null) {
  const sum = (o) => Object.values(o).reduce((a, b) => a + b, 0);
  const why = (o) => {
    const parts = Object.entries(o).map(([k, v]) => `${k} ${v}`);
    return parts.length ? ` (${parts.join(', ')})` : '';
  };
  const lines = [];
  lines.push('=== tally ===');
  lines.push(`games:            ${t.games}`);
  lines.push(`white wins:       ${sum(t.whiteWins)}${why(t.whiteWins)}`);
  lines.push(`black wins:       ${sum(t.blackWins)}${why(t.blackWins)}`);
  lines.push(`draws:            ${sum(t.draws)}${why(t.draws)}`);
  if (t.aborted) lines.push(`aborted:          ${t.aborted}`);
  lines.push(`illegal moves:    ${t.failures.illegal}`);
  lines.push(`missing moves:    ${t.failures.missing}`);
  lines.push(`time losses:      ${t.failures.time}`);
  lines.push(`crashes:          ${t.failures.crash}`);
  lines.push(`hangs:            ${t.failures.hang}`);
  lines.push(`protocol errors:  ${t.failures.protocol}`);
  lines.push(`protocol warnings: ${t.warnings}`);
  const tr = t.traffic;
  if (tr.stop + tr.ponderhit + tr.pondermiss > 0) {
    lines.push(`traffic:          ${tr.stop} stop, ${tr.ponderhit} ponderhit, ${tr.pondermiss} ponder stopped`);
  }
  if (t.twoEngines) {
    const { wins, draws, losses } = t.match;
    const e = eloFromResults(wins, draws, losses);
    const fmt = (x) => (Number.isFinite(x) ? `${x >= 0 ? '+' : ''}${x.toFixed(1)}` : (x > 0 ? '+inf' : '-inf'));
    lines.push(`A vs B:           +${wins} =${draws} -${losses} (A is engine, B is engine-b)`);
    if (e) {
      const err = Number.isFinite(e.error) ? `+/- ${e.error.toFixed(1)}` : `in [${fmt(e.lo)}, ${fmt(e.hi)}]`;
      lines.push(`score of A:       ${(100 * e.score).toFixed(1)}% of ${e.games} games, Elo ${fmt(e.elo)} ${err} (95%)`);
    }
    const pe = pairs && pentanomialElo(pairs.counts);
    if (pe) {
      lines.push(`pairs of A:       ${pairs.counts.join(' ')} (0, 1/2, 1, 3/2, 2 points), ${formatEloInterval(pe)} from ${pe.pairs} pairs`);
    }
  }
  const side = (s) => (s === 'w' ? 'white' : 'black');
  if (t.worstRatio) {
    const r = t.worstRatio;
    lines.push(`slowest vs budget: ${r.ratio.toFixed(2)}x budget (${r.elapsed.toFixed(1)} ms of ${r.budget.toFixed(1)} ms)` +
      ` game ${r.game} ply ${r.ply} ${side(r.side)}`);
    const o = t.worstOver;
    lines.push(`most over budget:  ${o.over >= 0 ? '+' : ''}${o.over.toFixed(1)} ms (${o.elapsed.toFixed(1)} ms of ${o.budget.toFixed(1)} ms)` +
      ` game ${o.game} ply ${o.ply} ${side(o.side)}`);
  }
  for (const [seat, w] of Object.entries(t.worstHard).sort()) {
    lines.push(`nearest hard max:  ${seat}: ${w.elapsed.toFixed(1)} ms of its hard maximum ${w.hard} ms` +
      ` (${w.over >= 0 ? '+' : ''}${w.over.toFixed(1)} ms) game ${w.game} ply ${w.ply} ${side(w.side)}`);
  }
  for (const [seat, values] of Object.entries(t.clockLeft).sort()) {
    const s = spread(values);
    const f = (x) => `${Math.round(x)}`;
    lines.push(`clock left at end: ${seat}: min ${f(s.min)} p10 ${f(s.p10)} median ${f(s.median)} p90 ${f(s.p90)}` +
      ` max ${f(s.max)} ms over ${s.count} games`);
  }
  for (const [seat, r] of Object.entries(t.clockReport).sort()) {
    const g = spread(r.ratios.length ? r.ratios : [0]);
    lines.push(`clock report:      ${seat}: ${r.moves} clock moves, ${r.atHard} at the hard maximum` +
      ` (${(100 * r.atHard / Math.max(r.moves, 1)).toFixed(1)}%), time used ${(r.used / Math.max(r.planned, 1)).toFixed(2)}x` +
      ` the plan (per game: p10 ${g.p10.toFixed(2)} median ${g.median.toFixed(2)} p90 ${g.p90.toFixed(2)})`);
    if (r.at40.length) {
      const c = spread(r.at40);
      const pc = (x) => `${(100 * x).toFixed(0)}%`;
      lines.push(`clock at move 40:  ${seat}: min ${pc(c.min)} p10 ${pc(c.p10)} median ${pc(c.median)} of the starting time` +
        ` over ${c.count} games`);
    }
  }
  if (pairs && pairs.sprt) lines.push(formatSprtSummary(pairs));
  const n = failureCount(t);
  lines.push(n === 0 ? 'RESULT: PASS (no failures)' : `RESULT: FAIL (${n} failure${n === 1 ? '' : 's'})`);
  return lines.join('\n');
}

// Games run in separate worker processes when concurrency > 1, so one game's
// rules checking never delays the timestamp of another game's reply.
async function runMatch(given, log = console.log) {
  const opts = { ...DEFAULT_OPTS, ...given };
  if (opts.openings && !opts.openingFens) {
    opts.openingFens = shuffled(parseOpenings(fs.readFileSync(opts.openings, 'utf8'), opts.openings), opts.seed);
  }
  const tally = emptyTally();
  const games = [];
  const pairs = opts.engineB ? new PairTally(opts.sprt) : null;
  const finish = (game) => {
    games[game.index] = game;
    addToTally(tally, game);
    log(formatGameLine(game, opts.games));
    if (game.failures.length) log(formatFailureDetail(game));
    if (opts.pgn) fs.appendFileSync(opts.pgn, toPgn(game, opts) + '\n\n');
    if (pairs && pairs.add(game) && pairs.pairs() % opts.progressEvery === 0) log(formatPairProgress(pairs, tally.games));
  };
  // Once the test has decided, only the second game of a pair already started
  // is still played.
  const wanted = (index) => index < opts.games && !(pairs && pairs.decision && index % 2 === 0);
  const k = Math.max(1, Math.min(opts.concurrency, opts.games));
  if (k === 1) {
    for (let index = 0; wanted(index); index++) finish(await playGame(opts, index, log));
  } else {
    await runWorkers(opts, k, log, finish, wanted);
  }
  if (pairs && pairs.pairs() > 0 && pairs.pairs() % opts.progressEvery !== 0) log(formatPairProgress(pairs, tally.games));
  log(formatTally(tally, pairs));
  return { tally, games, pairs, ok: failureCount(tally) === 0 };
}

const workers = new Set();

function runWorkers(opts, k, log, finish, wanted) {
  let next = 0;
  let running = k;
  return new Promise((resolve, reject) => {
    for (let w = 0; w < k; w++) {
      const child = fork(__filename, ['--worker'], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
      workers.add(child);
      let current = null;
      const feed = () => {
        if (wanted(next)) {
          current = next++;
          child.send({ type: 'game', index: current });
        } else {
          current = null;
          child.send({ type: 'exit' });
        }
      };
      child.on('message', (msg) => {
        if (msg.type === 'log') log(msg.line);
        else if (msg.type === 'done') { finish(msg.game); feed(); }
      });
      child.on('exit', (code, signal) => {
        workers.delete(child);
        if (current !== null) {
          for (const other of workers) other.kill('SIGTERM');
          reject(new Error(`worker died (code ${code}, signal ${signal}) during game ${current + 1}`));
          return;
        }
        if (--running === 0) resolve();
      });
      child.send({ type: 'opts', opts });
      feed();
    }
  });
}

function workerMain() {
  let opts = null;
  let queue = Promise.resolve();
  process.on('message', (msg) => {
    if (msg.type === 'opts') opts = msg.opts;
    else if (msg.type === 'game') {
      queue = queue.then(async () => {
        const game = await playGame(opts, msg.index, (line) => process.send({ type: 'log', line }));
        process.send({ type: 'done', game });
      }).catch((e) => {
        console.error(`referee worker: internal error: ${e.stack || e}`);
        killAll();
        process.exit(3);
      });
    } else if (msg.type === 'exit') {
      queue.then(() => process.disconnect());
    }
  });
}

function killAll() {
  for (const e of liveEngines) e.kill();
  for (const w of workers) w.kill('SIGTERM');
}

function toPgn(game, opts) {
  const chess = game.startFen ? new Chess(game.startFen) : new Chess();
  for (const m of game.moves) chess.move(m);
  chess.setHeader('Event', 'kestrum referee');
  chess.setHeader('Round', String(game.index + 1));
  const name = (seat) => (seat === 'B' ? `B ${opts.engineB}` : opts.engineB ? `A ${opts.engine}` : 'engine');
  chess.setHeader('White', name(game.white));
  chess.setHeader('Black', name(game.black));
  chess.setHeader('Result', game.result === 'aborted' ? '*' : game.result);
  const perTc = movesPerTc(opts);
  chess.setHeader('TimeControl', `${perTc ? `${perTc}/` : ''}${opts.tc.baseMs / 1000}+${opts.tc.incMs / 1000}`);
  chess.setHeader('Termination', game.reason);
  return chess.pgn();
}

// ---------------------------------------------------------------- CLI

const USAGE = `usage: referee.js --engine PATH [options]
  --engine PATH         engine binary (required)
  --engine-arg ARG      extra argument for the engine (repeatable)
  --games N             number of games (default 2)
  --tc BASE_MS+INC_MS   Fischer time control (default 2000+20)
  --seed S              seed for the random openings (default 1)
  --opening-plies N     at most N random opening plies (default 6)
  --concurrency K       games in parallel (default 1)
  --max-plies N         adjudicate a draw after N plies (default 400)
  --option NAME=VALUE   send "setoption" after uciok (repeatable)
  --hang-margin MS      no bestmove within clock + MS is a hang (default 5000)
  --handshake-timeout MS  uciok/readyok timeout (default 10000)
  --quit-grace MS       wait this long after "quit" before killing (default 2000)
  --pgn FILE            append finished games to FILE
  --protocol P          default (any spacing) or standard (exact "bestmove <m> [ponder <m>]")
  --movetime MS         "go movetime MS" instead of clocks
  --movetime-margin MS  a movetime reply later than MS + this is a time loss (default 1000)
  --stop-rate P         chance per move of "go infinite"/long movetime and a "stop" soon after
  --stop-margin MS      a "stop" answered later than this is a time loss (default 1000)
  --depth-limit N       the engine's deepest depth: a "go movetime" search stopped at
                        random may answer before "stop" once it reports it, or a mate
                        (default 120, Kestrum's game search)
  --ponder-rate P       chance after a ponder move of "go ponder", then "ponderhit" or "stop"
  --engine-b PATH       second engine: A (--engine) and B alternate colours, tally with Elo
  --engine-b-arg ARG    extra argument for engine B (repeatable)

Two sides (results are A's: A is --engine, B is --engine-b):
  --engine-a PATH, --engine-a-arg ARG   same as --engine, --engine-arg
  --engine-a-protocol P, --engine-b-protocol P
                        that side's protocol (default or standard), else --protocol's
  --engine-a-option NAME=VALUE, --engine-b-option NAME=VALUE
                        "setoption" for that side only, after the shared --option ones
  --tc MOVES/BASE_MS+INC_MS
                        repeating control: BASE_MS more every MOVES moves, sent as
                        "go ... movestogo N" (e.g. 40/10000+0: 40 moves in 10 s)
  --moves-per-tc N      the same as the MOVES/ part of --tc
  --tc-b BASE_MS+INC_MS B's own control (time odds; same form as --tc)
  --time-rules-a R, --time-rules-b R
                        the standard time manager a side's plan is measured against
                        in the clock report: v2 (today's, default) or v1 (before
                        iterations were predicted), for a baseline build
  --openings FILE       start positions, one FEN (or EPD) a line, taken in an order
                        shuffled by --seed; each is played twice with colours reversed
  --progress-every N    with --engine-b, a pair/SPRT line every N pairs (default 5)

SPRT over game pairs (needs --engine-b; --games is then the maximum, default 20000):
  --sprt elo0=E0,elo1=E1[,alpha=A,beta=B]
                        H0: A is E0 Elo stronger than B, H1: E1 (logistic Elo, E1 > E0);
                        alpha, beta: false H1 / false H0 rates (default 0.05 each).
                        Stops when the log-likelihood ratio leaves
                        [ln(beta/(1-alpha)), ln((1-beta)/alpha)]
  --elo0 E0, --elo1 E1, --alpha A, --beta B
                        the same values as separate flags`;

const DEFAULT_OPTS = {
  engine: null,
  engineArgs: [],
  games: 2,
  tc: parseTc('2000+20'),
  seed: 1,
  openingPlies: 6,
  concurrency: 1,
  maxPlies: 400,
  options: [],
  hangMarginMs: 5000,
  handshakeMs: 10000,
  quitGraceMs: 2000,
  pgn: null,
  protocol: 'default',
  movetimeMs: 0,
  movetimeMarginMs: 1000,
  stopRate: 0,
  stopMarginMs: 1000,
  depthLimit: 120,
  ponderRate: 0,
  engineB: null,
  engineBArgs: [],
  protocolA: null,
  protocolB: null,
  optionsA: [],
  optionsB: [],
  movesPerTc: 0,
  openings: null,
  openingFens: null,
  sprt: null,
  progressEvery: 5,
};

const SPRT_MAX_GAMES = 20000;

function parseArgs(argv) {
  // Fresh lists: the repeatable flags push onto them.
  const opts = { ...DEFAULT_OPTS, engineArgs: [], options: [], engineBArgs: [], optionsA: [], optionsB: [] };
  const sprt = {};
  let gamesGiven = false;
  const num = (name, v) => {
    if (!/^-?\d*\.?\d+$/.test(String(v))) throw new Error(`${name} needs a number, got "${v}"`);
    return Number(v);
  };
  const protocol = (name, v) => {
    if (v !== 'default' && v !== 'standard') throw new Error(`${name} is default or standard, got "${v}"`);
    return v;
  };
  const option = (name, v) => {
    const at = v.indexOf('=');
    if (at <= 0) throw new Error(`${name} wants NAME=VALUE, got "${v}"`);
    return [v.slice(0, at), v.slice(at + 1)];
  };
  const rules = (name, v) => {
    if (v !== 'v1' && v !== 'v2') throw new Error(`${name} is v1 or v2, got "${v}"`);
    return v;
  };
  const rate = (name, v) => {
    const n = Number(v);
    if (!/^\d*\.?\d+$/.test(String(v)) || n < 0 || n > 1) throw new Error(`${name} needs a probability from 0 to 1, got "${v}"`);
    return n;
  };
  const int = (name, v, min) => {
    if (!/^\d+$/.test(String(v))) throw new Error(`${name} needs a non-negative integer, got "${v}"`);
    const n = Number(v);
    if (n < min) throw new Error(`${name} must be >= ${min}`);
    return n;
  };
  for (let i = 0; i < argv.length; i++) {
    let arg = argv[i];
    let value;
    const eq = arg.indexOf('=');
    if (arg.startsWith('--') && eq > 0) { value = arg.slice(eq + 1); arg = arg.slice(0, eq); }
    const take = () => {
      if (value !== undefined) return value;
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    switch (arg) {
      case '--engine': case '--engine-a': opts.engine = take(); break;
      case '--engine-arg': case '--engine-a-arg': opts.engineArgs.push(take()); break;
      case '--games': opts.games = int(arg, take(), 1); gamesGiven = true; break;
      case '--tc': opts.tc = parseTc(take()); break;
      case '--tc-b': opts.tcB = parseTc(take()); break;
      case '--time-rules-a': opts.timeRulesA = rules(arg, take()); break;
      case '--time-rules-b': opts.timeRulesB = rules(arg, take()); break;
      case '--seed': opts.seed = int(arg, take(), 0); break;
      case '--opening-plies': opts.openingPlies = int(arg, take(), 0); break;
      case '--concurrency': opts.concurrency = int(arg, take(), 1); break;
      case '--max-plies': opts.maxPlies = int(arg, take(), 1); break;
      case '--option': opts.options.push(option(arg, take())); break;
      case '--engine-a-option': opts.optionsA.push(option(arg, take())); break;
      case '--engine-b-option': opts.optionsB.push(option(arg, take())); break;
      case '--hang-margin': opts.hangMarginMs = int(arg, take(), 0); break;
      case '--handshake-timeout': opts.handshakeMs = int(arg, take(), 1); break;
      case '--quit-grace': opts.quitGraceMs = int(arg, take(), 0); break;
      case '--pgn': opts.pgn = take(); break;
      case '--protocol': opts.protocol = protocol(arg, take()); break;
      case '--engine-a-protocol': opts.protocolA = protocol(arg, take()); break;
      case '--engine-b-protocol': opts.protocolB = protocol(arg, take()); break;
      case '--moves-per-tc': opts.movesPerTc = int(arg, take(), 1); break;
      case '--openings': opts.openings = take(); break;
      case '--progress-every': opts.progressEvery = int(arg, take(), 1); break;
      case '--sprt': Object.assign(sprt, parseSprt(take())); break;
      case '--elo0': sprt.elo0 = num(arg, take()); break;
      case '--elo1': sprt.elo1 = num(arg, take()); break;
      case '--alpha': sprt.alpha = num(arg, take()); break;
      case '--beta': sprt.beta = num(arg, take()); break;
      case '--movetime': opts.movetimeMs = int(arg, take(), 1); break;
      case '--movetime-margin': opts.movetimeMarginMs = int(arg, take(), 0); break;
      case '--stop-rate': opts.stopRate = rate(arg, take()); break;
      case '--stop-margin': opts.stopMarginMs = int(arg, take(), 0); break;
      case '--depth-limit': opts.depthLimit = int(arg, take(), 1); break;
      case '--ponder-rate': opts.ponderRate = rate(arg, take()); break;
      case '--engine-b': opts.engineB = take(); break;
      case '--engine-b-arg': opts.engineBArgs.push(take()); break;
      case '-h': case '--help': opts.help = true; break;
      default: throw new Error(`unknown argument "${argv[i]}"`);
    }
  }
  if (!opts.help && !opts.engine) throw new Error('--engine PATH is required');
  if (Object.keys(sprt).length) {
    opts.sprt = checkSprt({ elo0: null, elo1: null, alpha: 0.05, beta: 0.05, ...sprt });
    if (!opts.help && !opts.engineB) throw new Error('the SPRT compares two sides: give --engine-b');
    if (!gamesGiven) opts.games = SPRT_MAX_GAMES;
  }
  return opts;
}

function installSignalHandlers() {
  const stop = (sig) => {
    killAll();
    process.exit(sig === 'SIGINT' ? 130 : 143);
  };
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGTERM', () => stop('SIGTERM'));
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`referee: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (opts.help) { console.log(USAGE); return; }
  if (opts.openings) {
    try {
      opts.openingFens = shuffled(parseOpenings(fs.readFileSync(opts.openings, 'utf8'), opts.openings), opts.seed);
    } catch (e) {
      console.error(`referee: ${e.message}`);
      process.exit(2);
    }
  }
  installSignalHandlers();
  const cmd = (p, a) => `${p}${a.length ? ' ' + a.join(' ') : ''}`;
  const side = (seat) => {
    const c = engineCommand(opts, seat);
    const options = c.options.map(([n, v]) => `${n}=${v}`).join(' ');
    return `${cmd(c.path, c.args)} (protocol ${c.protocol}${options ? `, options ${options}` : ''})`;
  };
  const who = opts.engineB ? `A ${side('A')} vs B ${side('B')}` : side('A');
  const perTc = movesPerTc(opts);
  const limit = opts.movetimeMs ? `movetime ${opts.movetimeMs} ms`
    : `tc ${perTc ? `${perTc} moves in ` : ''}${opts.tc.baseMs}+${opts.tc.incMs} ms${opts.tcB ? ` (B: ${opts.tcB.baseMs}+${opts.tcB.incMs} ms)` : ''}`;
  const traffic = opts.stopRate || opts.ponderRate ? ` stop rate ${opts.stopRate} ponder rate ${opts.ponderRate}` : '';
  const openings = opts.openings ? ` openings ${opts.openings}` : '';
  const test = opts.sprt ? `SPRT elo0 ${opts.sprt.elo0} elo1 ${opts.sprt.elo1} alpha ${opts.sprt.alpha} beta ${opts.sprt.beta}, at most ` : '';
  console.log(`referee: ${test}${opts.games} game(s) of ${who} ${limit}${traffic}${openings}` +
    ` seed ${opts.seed} concurrency ${opts.concurrency} max plies ${opts.maxPlies}`);
  const { ok } = await runMatch(opts);
  process.exitCode = ok ? 0 : 1;
}

if (require.main === module && process.argv[2] === '--worker' && process.send) {
  installSignalHandlers();
  workerMain();
} else if (require.main === module) {
  main().catch((e) => {
    console.error(`referee: internal error: ${e.stack || e}`);
    killAll();
    process.exit(3);
  });
}

module.exports = {
  parseTc,
  movesToGo,
  applyClock,
  moveBudget,
  standardHardMs,
  standardPlanMs,
  spread,
  parseBestmove,
  isStrictBestmove,
  eloFromResults,
  seating,
  isWarningLine,
  findLegalMove,
  makeRng,
  makeOpening,
  parseArgs,
  playGame,
  runMatch,
  formatTally,
  FAILURE_KINDS,
  logisticScore,
  logisticElo,
  pairMoments,
  pentanomialElo,
  meanConstrainedLogLik,
  sprtBounds,
  sprtLlr,
  sprtDecision,
  parseSprt,
  PairTally,
  parseOpenings,
  shuffled,
};
