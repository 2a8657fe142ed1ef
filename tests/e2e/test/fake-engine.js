#!/usr/bin/env node
'use strict';
// Scripted UCI engine for the referee's self-tests. It plays legal moves
// until ply --at, where it misbehaves as --mode says.
//   good       always legal, answers in the two-space "bestmove  e2e4" form
//   illegal    plays a well-formed but illegal move
//   nopromo    plays a promotion without its letter (needs a promotion to exist)
//   null       answers "bestmove 0000"
//   empty      answers a bare "bestmove"
//   slow       sleeps past its own clock, then plays a legal move
//   hang       never answers
//   exit       exits with code 0 instead of answering
//   segv       kills itself with SIGSEGV instead of answering
//   exitafter  answers, then exits while the other side thinks
//   warn       also prints "Unknown command: ..." and "error ..." lines
//   double     answers twice
//   noquit     ignores "quit"
//   badquit    exits with code 3 on "quit"
// With --dialect standard it answers "bestmove e2e4 ponder e7e5" (one space),
// keeps "go infinite", "go ponder" and "go movetime" of 100 s or more running
// until "stop" or "ponderhit", and --ponder-guess right|wrong|mixed says whether
// the ponder move is the reply this same program will play. Further modes:
//   twospace    answers "bestmove  e2e4" at ply --at
//   badponder   gives an illegal ponder move at ply --at
//   earlyponder answers "go ponder" at once instead of waiting
//   ignorestop  never answers "stop"
//   slowstop    answers "stop" only after 800 ms
//   exhausted   answers a long "go movetime" at once, from depth 120 (every ply)
//   earlymate   answers a long "go movetime" at once with a mate score (every ply)
//   earlydepth  answers a long "go movetime" at once from depth 7 (every ply)
// Whatever the dialect:
//   loses       plays an illegal move at its first move from ply --at on, so it
//               loses every game that lasts that long, with either colour
// --log FILE appends every command received to FILE.

const { Chess } = require('chess.js');

const args = process.argv.slice(2);
// "node --test test/" also loads this file; without --mode it is not an engine.
if (!args.includes('--mode')) process.exit(0);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
};
const mode = opt('--mode', 'good');
const at = Number(opt('--at', '1'));
const standard = opt('--dialect', 'default') === 'standard';
const ponderGuess = opt('--ponder-guess', 'mixed');
const logFile = opt('--log', null);

let moves = [];
let startFen = null; // "position fen": moves are played from here
let buffer = '';

const out = (line) => process.stdout.write(line + '\n');

// The game only grows between "position" commands, so the board is kept and
// only the new moves are played: replaying every move each ply makes long games
// slow enough on a loaded machine to lose on time.
let board = { chess: new Chess(), played: [], fen: null };
function legalMoves() {
  const same = board.fen === startFen && board.played.length <= moves.length && board.played.every((m, i) => m === moves[i]);
  if (!same) board = { chess: startFen ? new Chess(startFen) : new Chess(), played: [], fen: startFen };
  for (const m of moves.slice(board.played.length)) {
    board.chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    board.played.push(m);
  }
  const chess = board.chess;
  return { chess, list: chess.moves({ verbose: true }).map((m) => m.lan).sort() };
}

// Deterministic but varied so games do not repeat at once.
function pickMove() {
  const { list } = legalMoves();
  return list[(moves.length * 7 + 3) % list.length];
}

// The reply this program will choose after move, or another legal one.
function ponderFor(move, ply) {
  const { chess } = legalMoves();
  const after = new Chess(chess.fen());
  after.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
  const list = after.moves({ verbose: true }).map((m) => m.lan).sort();
  if (list.length === 0) return null;
  const mine = list[((moves.length + 1) * 7 + 3) % list.length];
  const right = ponderGuess === 'right' || (ponderGuess === 'mixed' && ply % 4 < 2);
  if (right || list.length === 1) return mine;
  return list.find((m) => m !== mine);
}

let pending = null; // the answer of a search that waits for "stop" or "ponderhit"

// Long movetime searches that end by themselves: the last info line before the answer.
const EARLY = {
  exhausted: { depth: 120, score: 'cp 0' },
  earlymate: { depth: 3, score: 'mate 2' },
  earlydepth: { depth: 7, score: 'cp 15' },
};

// Faults that do not depend on the dialect are played the default way.
const SHARED_FAULTS = ['illegal', 'nopromo', 'empty', 'exit', 'segv', 'exitafter', 'double'];

// The fault for this ply, or 'good'.
function faultNow() {
  const ply = moves.length + 1;
  if (mode === 'loses') return ply >= at ? 'illegal' : 'good';
  return ply === at ? mode : 'good';
}

function goStandard(tokens) {
  const ply = moves.length + 1;
  const bad = faultNow();
  if (SHARED_FAULTS.includes(bad)) { goDefault(tokens); return; }
  const value = (key) => Number(tokens[tokens.indexOf(key) + 1]);
  const move = pickMove();
  out(`info depth 1 seldepth 1 score cp 0 nodes 1 nps 1 time 0 pv ${move}`);
  let ponder = ponderFor(move, ply);
  if (bad === 'badponder') ponder = move; // its from-square is empty after the move
  const sep = bad === 'twospace' ? '  ' : ' ';
  const line = bad === 'null' ? 'bestmove 0000' : `bestmove${sep}${move}${ponder ? ` ponder ${ponder}` : ''}`;
  if (tokens.includes('ponder')) {
    if (mode === 'earlyponder') out(line);
    else pending = line;
    return;
  }
  const movetime = tokens.includes('movetime') ? value('movetime') : null;
  if (movetime >= 100000 && EARLY[mode]) {
    out(`info depth ${EARLY[mode].depth} seldepth 3 score ${EARLY[mode].score} nodes 9 nps 9000 time 1 pv ${move}`);
    out(line);
    return;
  }
  if (tokens.includes('infinite') || movetime >= 100000) { pending = line; return; }
  const clock = value(legalMoves().chess.turn() === 'w' ? 'wtime' : 'btime');
  if (bad === 'slow') { setTimeout(() => out(line), (movetime || clock) + 300); return; }
  if (bad === 'hang') return;
  if (movetime !== null) setTimeout(() => out(line), Math.min(movetime, 20));
  else out(line);
}

function stop() {
  if (!pending) return;
  const line = pending;
  pending = null;
  if (mode === 'ignorestop') return;
  if (mode === 'slowstop') setTimeout(() => out(line), 800);
  else out(line);
}

function ponderhit() {
  if (!pending) return;
  const line = pending;
  pending = null;
  setTimeout(() => out(line), 5);
}

function go(tokens) {
  if (standard) goStandard(tokens);
  else goDefault(tokens);
}

function goDefault(tokens) {
  const white = legalMoves().chess.turn() === 'w';
  const clock = Number(tokens[tokens.indexOf(white ? 'wtime' : 'btime') + 1]);
  out(`info depth 1 score cp 0 nodes 1 pv ${pickMove()}`);
  const bad = faultNow();
  switch (bad) {
    case 'illegal': {
      // A move of the side not to move: well-formed and certainly illegal.
      const { chess } = legalMoves();
      const fen = chess.fen().split(' ');
      fen[1] = fen[1] === 'w' ? 'b' : 'w';
      fen[3] = '-';
      const other = new Chess(fen.join(' '), { skipValidation: true });
      out(`bestmove ${other.moves({ verbose: true })[0].lan}`);
      return;
    }
    case 'nopromo': {
      const { list } = legalMoves();
      const promo = list.find((m) => m.length === 5);
      out(`bestmove ${promo ? promo.slice(0, 4) : 'a1a1'}`);
      return;
    }
    case 'null': out('bestmove 0000'); return;
    case 'empty': out('bestmove'); return;
    case 'slow': {
      const move = pickMove();
      setTimeout(() => out(`bestmove  ${move}`), clock + 300);
      return;
    }
    case 'hang': return;
    case 'exit': process.exit(0); return;
    case 'segv': process.kill(process.pid, 'SIGSEGV'); return;
    case 'exitafter':
      process.stdout.write(`bestmove  ${pickMove()}\n`, () => process.exit(0));
      return;
    case 'double': {
      const move = pickMove();
      out(`bestmove  ${move}`);
      out(`bestmove  ${move}`);
      return;
    }
    default:
      out(`bestmove  ${pickMove()}`);
  }
}

function handle(line) {
  if (logFile) require('node:fs').appendFileSync(logFile, line.trim() + '\n');
  const tokens = line.trim().split(/\s+/);
  switch (tokens[0]) {
    case 'uci':
      out('id name FakeEngine');
      out('id author referee tests');
      out('option name Hash type spin default 1 min 1 max 16');
      out('uciok');
      break;
    case 'isready': out('readyok'); break;
    case 'ucinewgame':
      if (mode === 'warn') out('Unknown command: ucinewgame (pretend)');
      break;
    case 'setoption': break;
    case 'position': {
      const i = tokens.indexOf('moves');
      moves = i >= 0 ? tokens.slice(i + 1) : [];
      startFen = tokens[1] === 'fen' ? tokens.slice(2, i >= 0 ? i : undefined).join(' ') : null;
      if (mode === 'warn' && moves.length + 1 === at) out('error: pretend complaint');
      break;
    }
    case 'go': go(tokens); break;
    case 'stop': if (standard) stop(); break;
    case 'ponderhit': if (standard) { ponderhit(); break; } out(`Unknown command: ${line}`); break;
    case 'quit':
      if (mode === 'noquit') break;
      process.exit(mode === 'badquit' ? 3 : 0);
      break;
    default:
      out(`Unknown command: ${line}`);
  }
}

process.stdin.on('data', (d) => {
  buffer += d.toString('utf8');
  const lines = buffer.split('\n');
  buffer = lines.pop();
  for (const l of lines) if (l.trim()) handle(l);
});
process.stdin.on('end', () => { if (mode !== 'noquit') process.exit(0); });
