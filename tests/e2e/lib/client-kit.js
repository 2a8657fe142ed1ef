'use strict';
// Shared pieces of the client tests: where the engine is, how to start it in
// each dialect, promise guards, and move checks with chess.js.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Chess } = require('chess.js');
const { findLegalMove } = require('../referee.js');

// The binary under test. The standard dialect is the same binary with extra
// arguments (KESTRUM_STANDARD_ARGS, default "--standard-uci"), so another UCI
// engine can stand in when checking the tests themselves.
function enginePath() {
  const p = process.env.KESTRUM_ENGINE;
  if (!p) throw new Error('set KESTRUM_ENGINE to the engine binary (e.g. build/kestrum)');
  const abs = path.resolve(process.env.INIT_CWD || process.cwd(), p);
  if (!fs.existsSync(abs)) throw new Error(`KESTRUM_ENGINE not found: ${abs}`);
  return abs;
}

function standardArgs() {
  const raw = process.env.KESTRUM_STANDARD_ARGS;
  if (raw === undefined) return ['--standard-uci'];
  return raw.split(/\s+/).filter(Boolean);
}

function dialects() {
  const raw = process.env.KESTRUM_DIALECTS || 'default,standard';
  return raw.split(',').map((s) => s.trim()).filter(Boolean);
}

function shellQuote(s) {
  return `'${String(s).replace(/'/g, `'\\''`)}'`;
}

// Clients that can only run a bare executable (node-uci spawns its path with no
// arguments) get a two-line launcher, the way a user would wire one up.
let launcherDir = null;
function launcher(dialect) {
  const exe = enginePath();
  if (dialect === 'default') return exe;
  if (!launcherDir) launcherDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrum-clients-'));
  const file = path.join(launcherDir, `engine-${dialect}.sh`);
  const args = standardArgs().map(shellQuote).join(' ');
  fs.writeFileSync(file, `#!/bin/sh\nexec ${shellQuote(exe)} ${args} "$@"\n`, { mode: 0o755 });
  return file;
}

// Waits at most ms for a promise. Never rejects on time-out: the caller asserts.
async function settle(promise, ms) {
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve({ timedOut: true }), ms); });
  try {
    return await Promise.race([
      promise.then((value) => ({ timedOut: false, value }), (error) => ({ timedOut: false, error })),
      timeout,
    ]);
  } finally {
    clearTimeout(timer);
  }
}

// Like settle, but a time-out or a rejection is a test failure naming what hung.
async function within(promise, ms, what) {
  const r = await settle(promise, ms);
  if (r.timedOut) throw new Error(`${what}: no answer within ${ms} ms`);
  if (r.error) throw r.error;
  return r.value;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Replays moves that were already checked (or are fixtures) without the full
// legal-move generation per ply, which long games cannot afford per info line.
function chessAt(fen, moves = []) {
  const chess = fen === 'startpos' || !fen ? new Chess() : new Chess(fen);
  for (const m of moves) {
    try {
      chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    } catch (e) {
      throw new Error(`move ${m} is illegal in ${chess.fen()}`);
    }
  }
  return chess;
}

// Plays a list of long-algebraic moves from a position; returns the first one
// that is not legal (with where), or null when the whole line is legal.
function firstIllegal(fen, moves, line) {
  const chess = new Chess(chessAt(fen, moves).fen());
  for (const [i, m] of line.entries()) {
    const legal = findLegalMove(chess, m);
    if (!legal) return { index: i, move: m, fen: chess.fen() };
    chess.move({ from: legal.from, to: legal.to, promotion: legal.promotion });
  }
  return null;
}

function isLegal(fen, moves, move) {
  return Boolean(findLegalMove(chessAt(fen, moves), move));
}

// Collects an engine's stdout as whole lines, in order, from now on.
function lineTap(stream) {
  const tap = { lines: [], rest: '' };
  stream.on('data', (chunk) => {
    const text = tap.rest + chunk.toString();
    const parts = text.split('\n');
    tap.rest = parts.pop();
    for (const l of parts) tap.lines.push(l.replace(/\r$/, ''));
  });
  return tap;
}

// Every client process a test starts, so a test that times out cannot leave one
// running and keep the test file's process alive.
const live = new Set();
function track(proc) {
  live.add(proc);
  proc.on('exit', () => live.delete(proc));
  return proc;
}
function killAll() {
  for (const p of live) { try { p.kill('SIGKILL'); } catch (_) { /* gone */ } }
  live.clear();
}

module.exports = {
  track, killAll,
  enginePath, standardArgs, dialects, launcher, settle, within, sleep,
  chessAt, firstIllegal, isLegal, lineTap, shellQuote,
};
