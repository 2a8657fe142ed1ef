#!/usr/bin/env node
// Positions of finished games, each labelled with its game's result:
//   node tools/tuner/pgn-positions.js GAMES.pgn [SKIP_PLIES] > positions.txt
// One line a position: "FEN;R", R the result from White's side (1, 0.5 or 0).
// The first SKIP_PLIES plies of a game (its opening, default 8) and positions in
// check are left out; quietness is judged later by the tuner's quiescence.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');
const { Chess } = createRequire(path.join(__dirname, '../../tests/e2e/package.json'))('chess.js');

const [file, skipArg] = process.argv.slice(2);
if (!file) {
  console.error('usage: pgn-positions.js GAMES.pgn [SKIP_PLIES]');
  process.exit(2);
}
const skip = Number(skipArg ?? 8);
const labels = { '1-0': '1', '0-1': '0', '1/2-1/2': '0.5' };
const text = fs.readFileSync(file, 'utf8');
let games = 0, positions = 0;
const out = [];
for (const pgn of text.split(/\n\s*\n(?=\[Event )/)) {
  const result = /\[Result "([^"]+)"\]/.exec(pgn)?.[1];
  if (!(result in labels)) continue;  // unfinished or aborted
  const chess = new Chess();
  try {
    chess.loadPgn(pgn);
  } catch {
    continue;
  }
  games++;
  const moves = chess.history({ verbose: true });
  moves.forEach((m, ply) => {
    if (ply < skip) return;
    const fen = m.before;
    if (new Chess(fen).inCheck()) return;
    out.push(`${fen};${labels[result]}`);
    positions++;
  });
  if (out.length > 50000) process.stdout.write(out.splice(0).join('\n') + '\n');
}
if (out.length) process.stdout.write(out.join('\n') + '\n');
console.error(`${games} games, ${positions} positions`);
