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

let moves = [];
let buffer = '';

const out = (line) => process.stdout.write(line + '\n');

function legalMoves() {
  const chess = new Chess();
  for (const m of moves) chess.move(m);
  return { chess, list: chess.moves({ verbose: true }).map((m) => m.lan).sort() };
}

// Deterministic but varied so games do not repeat at once.
function pickMove() {
  const { list } = legalMoves();
  return list[(moves.length * 7 + 3) % list.length];
}

function go(tokens) {
  const ply = moves.length + 1;
  const white = moves.length % 2 === 0;
  const clock = Number(tokens[tokens.indexOf(white ? 'wtime' : 'btime') + 1]);
  out(`info depth 1 score cp 0 nodes 1 pv ${pickMove()}`);
  const bad = ply === at ? mode : 'good';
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
      if (mode === 'warn' && moves.length + 1 === at) out('error: pretend complaint');
      break;
    }
    case 'go': go(tokens); break;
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
