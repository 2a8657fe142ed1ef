// The page's Chess960 rules against the engine's own move generator: perft counts
// of the page's rules (chess.js plus its castling) and of `kestrum perft` (the
// WebAssembly build in npm/dist) on positions where castling is unusual.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Position, chess960Fen, readRights } from '../src/rules.js'

const here = dirname(fileURLToPath(import.meta.url))
const ENGINE = join(here, '..', '..', 'npm', 'bin', 'kestrum.js')

function perft(position, depth) {
    if (depth === 0) return 1
    let nodes = 0
    for (const move of position.moves()) nodes += depth === 1 ? 1 : perft(position.after(move), depth - 1)
    return nodes
}

function enginePerft(depth, fen) {
    const output = execFileSync('node', [ENGINE, 'perft', String(depth), fen], { encoding: 'utf8', timeout: 120000 })
    return +/Nodes searched: (\d+)/.exec(output)[1]
}

test('Chess960 start positions by number, in the standard numbering', () => {
    assert.equal(chess960Fen(518), 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1')
    assert.equal(chess960Fen(0).split(' ')[0].split('/')[7], 'BBQNNRKR')
    assert.equal(chess960Fen(959).split(' ')[0].split('/')[7], 'RKRNNQBB')
    // Every number gives a different arrangement, the king between its rooks and
    // the bishops on both colours.
    const seen = new Set()
    for (let n = 0; n < 960; n++) {
        const rank = chess960Fen(n).split(' ')[0].split('/')[7]
        seen.add(rank)
        assert.match(rank, /^[^K]*R[^R]*K[^R]*R[^K]*$/, `${n}: ${rank}`)
        const bishops = [...rank].flatMap((piece, file) => (piece === 'B' ? [file % 2] : []))
        assert.deepEqual(bishops.sort(), [0, 1], `${n}: ${rank}`)
    }
    assert.equal(seen.size, 960)
})

test('castling rights read from Shredder-FEN and X-FEN, and refused without their rook', () => {
    const cases = [
        ['rk2r3/8/8/8/8/8/8/RK2R3', 'EAea', ['w k e', 'w q a', 'b k e', 'b q a']],
        ['rk2r3/8/8/8/8/8/8/RK2R3', 'KQkq', ['w k e', 'w q a', 'b k e', 'b q a']],
        ['1r2k1r1/8/8/8/8/8/8/R3K2R', 'AHbg', ['w q a', 'w k h', 'b q b', 'b k g']],
    ]
    for (const [placement, field, wanted] of cases) {
        assert.deepEqual(readRights(placement, field).map((r) => `${r.color} ${r.side} ${r.file}`), wanted, field)
    }
    assert.throws(() => readRights('rk6/8/8/8/8/8/8/RK6', 'H'), /names no rook/)
    assert.throws(() => readRights('8/8/8/8/8/8/K7/R7', 'A'), /needs its king/)
})

test('perft of the page\'s rules equals the engine\'s on Chess960 positions', () => {
    const cases = [
        // King and rooks on their usual files, castling by rook files.
        ['r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1', 3],
        // Rooks inside, kings on b and g: a king that moves one square, or not at all.
        ['1r2k1r1/8/8/8/8/8/8/R3K2R w AHbg - 0 1', 3],
        ['rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1', 2],
        ['5rkr/8/8/8/8/8/8/5RKR w HFhf - 0 1', 3],
        // A rook of the other side attacks a square the king crosses.
        ['4k3/8/8/8/8/8/8/RK3r1R w HA - 0 1', 3],
        // Middle games from Chess960 play.
        ['bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9', 3],
        ['2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9', 2],
        [chess960Fen(763), 3],
        [chess960Fen(0), 3],
        [chess960Fen(959), 3],
    ]
    for (const [fen, depth] of cases) {
        assert.equal(perft(new Position(fen, { chess960: true }), depth), enginePerft(depth, fen), fen)
    }
})

test('a castling is written as the king taking its rook and played by either square', () => {
    const position = new Position('1r2k1r1/8/8/8/8/8/8/R3K2R w AHbg - 0 1', { chess960: true })
    const long = position.find('e1a1')
    assert.equal(long.san, 'O-O-O')
    assert.equal(long.kingTo, 'c1')
    // The king put on its castling square means the same move.
    assert.equal(position.find({ from: 'e1', to: 'c1' }).uci, 'e1a1')
    // Not O-O: Black's rook on g8 attacks g1, where the king would land.
    assert.equal(position.find('O-O'), null)
    const after = position.after(long)
    assert.equal(after.fen, '1r2k1r1/8/8/8/8/8/8/2KR3R b gb - 1 1')
    // Black's king on e8 with its rook on g8: O-O puts the king on g8, the rook on f8.
    assert.equal(after.after(after.find('O-O')).fen.split(' ')[0], '1r3rk1/8/8/8/8/8/8/2KR3R')
})
