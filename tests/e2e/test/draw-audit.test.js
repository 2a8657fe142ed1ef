'use strict';
// The draw audit on a small PGN, with Stockfish as the judge and the engine as the
// audited side. Needs /usr/games/stockfish (Debian's stockfish) and build/kestrum.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const AUDIT = path.join(__dirname, '..', 'draw-audit.js');
const ENGINE = process.env.KESTRUM_ENGINE || path.join(__dirname, '..', '..', '..', 'build', 'kestrum');
const STOCKFISH = '/usr/games/stockfish';

const game = (round, white, black, fen, termination, result, moves) =>
    [
        '[Event "kestrum referee"]',
        `[Round "${round}"]`,
        `[White "${white}"]`,
        `[Black "${black}"]`,
        `[Result "${result}"]`,
        ...(fen ? ['[SetUp "1"]', `[FEN "${fen}"]`] : []),
        `[Termination "${termination}"]`,
        '',
        `${moves} ${result}`,
        '',
    ].join('\n');

// 1: A, with two bishops against a bare king, lets the bishops shuffle into a
//    threefold repetition: better by far, and any other bishop move keeps that.
// 2: the knights go out and back twice from the start, A black: an even position.
// 3: a decisive game, not a draw.
const PGN = [
    game(1, 'A kestrum', 'B other', '7k/8/8/8/8/8/8/2B1KB2 w - - 0 1', 'threefold repetition', '1/2-1/2',
        '1. Bd3 Kg8 2. Bf1 Kh8 3. Bd3 Kg8 4. Bf1 Kh8'),
    game(2, 'B other', 'A kestrum', null, 'threefold repetition', '1/2-1/2',
        '1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8'),
    game(3, 'A kestrum', 'B other', null, 'checkmate', '1-0', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#'),
].join('\n');

test('draw audit: counts the repetition in a won position, not the even one, and finds the move that kept the edge', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'draw-audit-'));
    const pgn = path.join(dir, 'games.pgn');
    fs.writeFileSync(pgn, PGN);
    const r = spawnSync(process.execPath, [AUDIT, '--pgn', pgn, '--oracle', STOCKFISH, '--oracle-depth', '10',
        '--engine', ENGINE, '--engine-arg', '--standard-uci', '--engine-movetime', '300'], { encoding: 'utf8', timeout: 120000 });
    fs.rmSync(dir, { recursive: true, force: true });
    assert.equal(r.status, 0, r.stderr);
    const lines = r.stdout.trim().split('\n');
    assert.match(lines.at(-1), /^games 3, drawn by repetition or fifty moves 2, of them with the side at \+150 cp or better 1, avoidable by its own score 1$/);
    assert.equal(lines.length, 2, r.stdout);
    assert.match(lines[0], /round 1 \(threefold repetition, white\): scored \+\d+ cp .*\(avoidable\)$/);
});

test('draw audit: refuses a call without its PGN or judge', () => {
    const r = spawnSync(process.execPath, [AUDIT, '--pgn', 'x.pgn'], { encoding: 'utf8' });
    assert.equal(r.status, 2);
    assert.match(r.stderr, /--pgn and --oracle are required/);
});
