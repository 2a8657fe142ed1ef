'use strict';
// The mate drill's parts, with scripted moves instead of engines: how a start is
// read and how each way a drill can end is told apart.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { parseStarts, playStart, numbered, summarize } = require('../mate-drill.js');

// Answers each side's turn from a list of moves in order, checking that the
// drill asks the side whose turn it is.
function scripted(lines) {
    let i = 0;
    return async (role, fen, moves) => {
        assert.ok(i < lines.length, `asked for move ${i + 1} of a script of ${lines.length}`);
        const [who, move] = lines[i++];
        assert.equal(role, who, `move ${i} is the ${who}'s`);
        assert.equal(moves.length, i - 1);
        return move;
    };
}

const start = (fen) => parseStarts(fen)[0];

test('mate drill: the shipped starts are 8 each of queen, rook, bishop and knight, the bishop on both colours', () => {
    const file = path.join(__dirname, '..', 'mate-drill.epd');
    const starts = parseStarts(fs.readFileSync(file, 'utf8'), file);
    const count = (label) => starts.filter((s) => s.label === label).length;
    assert.deepEqual([count('KQK'), count('KRK'), count('KBNK'), starts.length], [8, 8, 8, 24]);
    const dark = (sq) => ('abcdefgh'.indexOf(sq[0]) + Number(sq[1])) % 2 === 1;
    const colours = new Set();
    for (const s of starts.filter((x) => x.label === 'KBNK')) {
        const rows = s.fen.split(' ')[0].split('/');
        rows.forEach((row, r) => {
            let file = 0;
            for (const c of row) {
                if (/\d/.test(c)) file += Number(c);
                else {
                    if (c.toLowerCase() === 'b') colours.add(dark('abcdefgh'[file] + (8 - r)) ? 'dark' : 'light');
                    file++;
                }
            }
        });
    }
    assert.deepEqual([...colours].sort(), ['dark', 'light']);
    assert.ok(new Set(starts.map((s) => s.id)).size === starts.length, 'every start has an id of its own');
});

test('mate drill: a start is read with its id, its attacker and its material', () => {
    const s = parseStarts('# comment\n\n8/8/8/3K4/8/8/8/2b1kn2 b - - id "Black mates";\n8/8/8/3k4/8/8/8/R3K3 w - -\n');
    assert.deepEqual(
        s.map((x) => [x.id, x.attacker, x.label, x.fen]),
        [
            ['Black mates', 'b', 'KBNK', '8/8/8/3K4/8/8/8/2b1kn2 b - - 0 1'],
            ['start 2', 'w', 'KRK', '8/8/8/3k4/8/8/8/R3K3 w - - 0 1'],
        ],
    );
});

test('mate drill: starts that are no drill are refused with their line', () => {
    const cases = [
        ['8/8/8/3k4/8/8/8/R3K2r w - -', /starts:1: one side must have a bare king/],
        ['# first\n8/8/8/3k4/8/8/8/R3K3 w - -\nnot a fen', /starts:3: bad position "not a fen"/],
        ['k7/2Q5/1K6/8/8/8/8/8 b - -', /starts:1: the game is already over/],
        ['# nothing\n', /starts: no starts/],
    ];
    for (const [text, error] of cases) assert.throws(() => parseStarts(text), error, text);
});

test('mate drill: each way a start ends', async () => {
    const cases = [
        // Queen to h8 with the king on b6: mate at once.
        ['k7/8/1K6/8/8/8/8/7Q w - -', [['engine', 'h1h8']], true, 'mate', 1],
        // Black mates after the defender moves first: one move of the engine's.
        ['K7/8/8/8/8/8/8/3qk3 b - -', [['engine', 'd1d7'], ['defender', 'a8b8'], ['engine', 'e1e2'], ['defender', 'b8a8'], ['engine', 'e2e3'], ['defender', 'a8b8'], ['engine', 'e3e4'], ['defender', 'b8a8'], ['engine', 'e4d5'], ['defender', 'a8b8'], ['engine', 'd5c6'], ['defender', 'b8a8'], ['engine', 'd7b7']], true, 'mate', 7],
        ['k7/8/1K6/8/8/8/8/2Q5 w - -', [['engine', 'c1c7']], false, 'stalemate', 1],
        ['k7/8/8/8/8/8/8/1R5K b - -', [['defender', 'a8a7'], ['engine', 'b1b7'], ['defender', 'a7b7']], false, 'the bare king took the rook', 1],
        ['7k/8/8/8/8/8/8/R6K w - -', [['engine', 'a1a2'], ['defender', 'h8g8'], ['engine', 'a2a1'], ['defender', 'g8h8'], ['engine', 'a1a2'], ['defender', 'h8g8'], ['engine', 'a2a1'], ['defender', 'g8h8']], false, 'threefold repetition', 4],
        ['7k/8/8/8/8/8/8/R6K w - -', [['engine', 'a1a2'], ['defender', 'h8g8'], ['engine', 'a2a3'], ['defender', 'g8h8']], false, 'no mate in 2 moves', 2, 2],
        ['7k/8/8/8/8/8/8/R6K w - -', [['engine', 'e2e4']], false, 'the engine played "e2e4", not a legal move', 0],
        ['7k/8/8/8/8/8/8/R6K w - -', [['engine', 'a1a8'], ['defender', 'h8h8']], false, 'the defender played "h8h8", not a legal move', 1],
    ];
    for (const [fen, script, mated, reason, engineMoves, limit = 50] of cases) {
        const r = await playStart(start(fen), scripted(script), limit);
        assert.deepEqual([r.mated, r.reason, r.engineMoves], [mated, reason, engineMoves], fen);
        assert.equal(r.moves.length, script.length - (r.reason.includes('not a legal move') ? 1 : 0), fen);
    }
});

test('mate drill: moves are numbered from the side that starts', () => {
    assert.equal(numbered('k7/8/1K6/8/8/8/8/7Q w - - 0 1', ['Qh8#']), '1. Qh8#');
    assert.equal(numbered('K7/8/8/8/8/8/8/3qk3 b - - 0 1', ['Qd7', 'Kb8', 'Ke2']), '1... Qd7 2. Kb8 Ke2');
});

test('mate drill: the summary counts each material and names the starts not mated', () => {
    const entry = (label, id, mated, engineMoves) => ({ start: { label, id }, result: { mated, engineMoves } });
    assert.deepEqual(
        summarize([entry('KQK', 'q1', true, 6), entry('KQK', 'q2', true, 9), entry('KBNK', 'bn1', false, 50)]),
        ['KQK: 2 of 2 mated, moves 6..9 (mean 7.5)', 'KBNK: 0 of 1 mated', 'mated 2 of 3; not mated: bn1'],
    );
});
